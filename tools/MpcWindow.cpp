#include "tools/MpcWindow.h"

#include "editor/parts/Palette.h"
#include "tools/MpcPanel.h"

MpcWindow::MpcWindow (KovraAudioProcessor& processor)
    : juce::DocumentWindow ("Kovra / MPC", juce::Colour (kovra::palette::tools::background), juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new MpcPanel (processor), true);
    // Focus given to the window goes on to the panel, which handles and forwards the keys.
    setWantsKeyboardFocus (false);
    setResizable (true, true);
    setResizeLimits (384, 368, 1600, 1400);
    setSize (384, 368);
}

void MpcWindow::closeButtonPressed()
{
    getPanel().stopCapture();
    setVisible (false);
}

MpcPanel& MpcWindow::getPanel() const
{
    return *static_cast<MpcPanel*> (getContentComponent());
}

std::unique_ptr<MpcWindow> createMpcWindow (KovraAudioProcessor& processor)
{
    auto window = std::make_unique<MpcWindow> (processor);
    auto& panel = window->getPanel();
    panel.onClose = [&panel, w = window.get()]
    {
        panel.stopCapture();
        w->setVisible (false);
    };
    return window;
}
