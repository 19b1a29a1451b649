#pragma once

#include "tools/OrbitPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KovraAudioProcessor;

/** The Ringtracer's own top-level window; closing it only hides it. */
class OrbitWindow : public juce::DocumentWindow
{
public:
    explicit OrbitWindow (KovraAudioProcessor&);

    void closeButtonPressed() override;

    OrbitPanel& getPanel() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbitWindow)
};
