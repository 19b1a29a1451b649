#pragma once

#include "tools/AboutPanel.h"
#include "tools/ToolWindow.h"

class KovraAudioProcessor;

/** The fixed-size About window; closing it only hides it. */
class AboutWindow : public ToolWindow
{
public:
    explicit AboutWindow (KovraAudioProcessor&);

    AboutPanel& getPanel() const { return panelAs<AboutPanel>(); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutWindow)
};
