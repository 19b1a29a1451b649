/*
 * Hosts a missing-file search panel in a tool window; the panel's close runs the window's own
 * close path, and stopBeforeHiding asks the search to stop.
 */
#include "tools/MissingFilesWindow.h"

#include "editor/parts/Palette.h"

MissingFilesWindow::MissingFilesWindow (KovraAudioProcessor& processor)
    : ToolWindow ("Kovra / Find missing files", juce::Colour (kovra::palette::tools::background), new MissingFilesPanel (processor))
{
    getPanel().onClose = [this] { closeButtonPressed(); };
    setSizeLimits ({ 580, 300 }, { 1200, 900 }, false);
}

void MissingFilesWindow::stopBeforeHiding()
{
    getPanel().requestSearchStop();
}
