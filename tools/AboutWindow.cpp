#include "tools/AboutWindow.h"

AboutWindow::AboutWindow (KovraAudioProcessor& processor)
    : ToolWindow ("About Kovra", juce::Colour (0xff101a27), new AboutPanel (processor))
{
    setResizable (false, false);
}
