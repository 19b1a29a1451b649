#include "tools/OrbitWindow.h"

#include "editor/parts/Palette.h"
#include "tools/OrbitPanel.h"

OrbitWindow::OrbitWindow (KovraAudioProcessor& processor)
    : juce::DocumentWindow ("Kovra / Ringtracer", juce::Colour (kovra::palette::tools::background), juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new OrbitPanel (processor), true);
    // Focus given to the window goes on to the panel, which handles and forwards the keys.
    setWantsKeyboardFocus (false);
    setResizable (true, true);
    setResizeLimits (312, 408, 1400, 1400);
    setSize (312, 408);
}

void OrbitWindow::closeButtonPressed()
{
    getPanel().stopRecording();
    setVisible (false);
}

OrbitPanel& OrbitWindow::getPanel() const
{
    return *static_cast<OrbitPanel*> (getContentComponent());
}
