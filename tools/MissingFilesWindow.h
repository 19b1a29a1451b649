#pragma once

#include "tools/MissingFilesPanel.h"
#include "tools/ToolWindow.h"

class KovraAudioProcessor;

/** The missing-file search window, built afresh at every opening. A close, from its title
    bar or its panel, asks a running search to stop without waiting for it and hides the
    window. */
class MissingFilesWindow : public ToolWindow
{
public:
    explicit MissingFilesWindow (KovraAudioProcessor&);

    MissingFilesPanel& getPanel() const { return panelAs<MissingFilesPanel>(); }

private:
    void stopBeforeHiding() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MissingFilesWindow)
};
