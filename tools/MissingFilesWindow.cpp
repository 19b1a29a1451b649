#include "tools/MissingFilesWindow.h"

#include "editor/parts/Palette.h"
#include "tools/MissingFilesPanel.h"

MissingFilesWindow::MissingFilesWindow (KovraAudioProcessor& processor)
    : juce::DocumentWindow ("Kovra / Find missing files", juce::Colour (kovra::palette::tools::background), juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);
    auto* panel = new MissingFilesPanel (processor);
    panel->onClose = [this]
    {
        getPanel().requestSearchStop();
        setVisible (false);
    };
    setContentOwned (panel, true);
    setResizable (true, false);
    setResizeLimits (580, 300, 1200, 900);
}

void MissingFilesWindow::closeButtonPressed()
{
    getPanel().requestSearchStop();
    setVisible (false);
}

MissingFilesPanel& MissingFilesWindow::getPanel() const
{
    return *static_cast<MissingFilesPanel*> (getContentComponent());
}
