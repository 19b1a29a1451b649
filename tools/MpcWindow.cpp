#include "tools/MpcWindow.h"

#include "editor/parts/Palette.h"

MpcWindow::MpcWindow (KovraAudioProcessor& processor)
    : ToolWindow ("Kovra / MPC", juce::Colour (kovra::palette::tools::background), new MpcPanel (processor))
{
    getPanel().onClose = [this] { closeButtonPressed(); };
    // Focus given to the window goes on to the panel, which handles and forwards the keys.
    setWantsKeyboardFocus (false);
    setSizeLimits ({ 384, 368 }, { 1600, 1400 }, true);
    setSize (384, 368);
}

void MpcWindow::stopBeforeHiding()
{
    getPanel().stopCapture();
}
