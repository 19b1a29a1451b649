#include "tools/MissingFilesWindow.h"

MissingFilesWindow::MissingFilesWindow (KovraAudioProcessor& processor)
    : ToolWindow ("Kovra / Find missing files", juce::Colour (0xff10151c), new MissingFilesPanel (processor))
{
    getPanel().onClose = [this] { closeButtonPressed(); };
    setSizeLimits ({ 580, 300 }, { 1200, 900 }, false);
}

void MissingFilesWindow::stopBeforeHiding()
{
    getPanel().requestSearchStop();
}
