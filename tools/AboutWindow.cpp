#include "tools/AboutWindow.h"

#include "tools/AboutPanel.h"

AboutWindow::AboutWindow (KovraAudioProcessor& processor)
    : juce::DocumentWindow ("About Kovra", juce::Colour (0xff101a27), juce::DocumentWindow::closeButton, true)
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
