#pragma once

#include "tools/OrbitPanel.h"
#include "tools/ToolWindow.h"

class KovraAudioProcessor;

/** The Ringtracer's own top-level window; closing it ends a recording and hides it. */
class OrbitWindow : public ToolWindow
{
public:
    explicit OrbitWindow (KovraAudioProcessor&);

    OrbitPanel& getPanel() const { return panelAs<OrbitPanel>(); }

private:
    void stopBeforeHiding() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbitWindow)
};
