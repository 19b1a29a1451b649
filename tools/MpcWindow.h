#pragma once

#include "tools/MpcPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KovraAudioProcessor;

/** The pad recorder's own top-level window; closing it only hides it. */
class MpcWindow : public juce::DocumentWindow
{
public:
    explicit MpcWindow (KovraAudioProcessor&);

    void closeButtonPressed() override;

    MpcPanel& getPanel() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MpcWindow)
};

/** A new pad-recorder window whose panel's Close ends the capture and hides the window. */
std::unique_ptr<MpcWindow> createMpcWindow (KovraAudioProcessor&);
