#include "tools/AboutWindow.h"

#include "editor/parts/Palette.h"
#include "tools/AboutPanel.h"

AboutWindow::AboutWindow (KovraAudioProcessor& processor)
    : juce::DocumentWindow ("About Kovra", juce::Colour (kovra::palette::window::background), juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new AboutPanel (processor), true);
    setResizable (false, false);
}

void AboutWindow::closeButtonPressed()
{
    setVisible (false);
}

AboutPanel& AboutWindow::getPanel() const
{
    return *static_cast<AboutPanel*> (getContentComponent());
}
