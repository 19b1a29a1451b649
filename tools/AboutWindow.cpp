/*
 * Wraps a new AboutPanel in a ToolWindow with the window background colour and fixed size.
 */
#include "tools/AboutWindow.h"

#include "editor/parts/Palette.h"

AboutWindow::AboutWindow (KovraAudioProcessor& processor)
    : ToolWindow ("About Kovra", juce::Colour (kovra::palette::window::background), new AboutPanel (processor))
{
    setResizable (false, false);
}
