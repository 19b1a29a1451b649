#include "tools/OrbitWindow.h"

#include "editor/parts/Palette.h"

OrbitWindow::OrbitWindow (KovraAudioProcessor& processor)
    : ToolWindow ("Kovra / Ringtracer", juce::Colour (kovra::palette::tools::background), new OrbitPanel (processor))
{
    // Focus given to the window goes on to the panel, which handles and forwards the keys.
    setWantsKeyboardFocus (false);
    setSizeLimits ({ 312, 408 }, { 1400, 1400 }, true);
    setSize (312, 408);
}

void OrbitWindow::stopBeforeHiding()
{
    getPanel().stopRecording();
}
