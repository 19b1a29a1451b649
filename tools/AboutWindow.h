#pragma once

#include "tools/AboutPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KovraAudioProcessor;

/** The fixed-size About window; closing it only hides it. */
class AboutWindow : public juce::DocumentWindow
{
public:
    explicit AboutWindow (KovraAudioProcessor&);

    void closeButtonPressed() override;

    AboutPanel& getPanel() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutWindow)
};
