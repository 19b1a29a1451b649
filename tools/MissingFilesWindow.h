#pragma once

#include "tools/MissingFilesPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KovraAudioProcessor;

/** The missing-file search window, built afresh at every opening. Closing it asks a
    running search to stop without waiting for it and hides the window. */
class MissingFilesWindow : public juce::DocumentWindow
{
public:
    explicit MissingFilesWindow (KovraAudioProcessor&);

    void closeButtonPressed() override;

    MissingFilesPanel& getPanel() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MissingFilesWindow)
};
