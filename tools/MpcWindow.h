#pragma once

#include "tools/MpcPanel.h"
#include "tools/ToolWindow.h"

class KovraAudioProcessor;

/** The pad recorder's own top-level window; a close, from its title bar or its panel, ends
    the capture and hides it. */
class MpcWindow : public ToolWindow
{
public:
    explicit MpcWindow (KovraAudioProcessor&);

    MpcPanel& getPanel() const { return panelAs<MpcPanel>(); }

private:
    void stopBeforeHiding() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MpcWindow)
};
