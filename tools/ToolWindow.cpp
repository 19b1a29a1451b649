#include "tools/ToolWindow.h"

ToolWindow::ToolWindow (const juce::String& title, juce::Colour background, juce::Component* panel)
    // Off the desktop until it shows: the framework maps a window's native window whenever it
    // makes one anew (a title bar or a border set on it), shown or not, which would put a tool
    // window asked for during a dialog on the screen over the dialog.
    : juce::DocumentWindow (title, background, juce::DocumentWindow::closeButton, false)
{
    setUsingNativeTitleBar (true);
    setContentOwned (panel, true);
}

void ToolWindow::setSizeLimits (juce::Point<int> smallest, juce::Point<int> largest, bool withCorner)
{
    setResizable (true, withCorner);
    setResizeLimits (smallest.x, smallest.y, largest.x, largest.y);
}

void ToolWindow::closeButtonPressed()
{
    stopBeforeHiding();
    setVisible (false);
}

void ToolWindow::visibilityChanged()
{
    juce::DocumentWindow::visibilityChanged();

    // Within the framework's three seconds, with a second to spare for a late timer.
    if (isVisible())
        startTimer (2000);
    else
        stopTimer();
}

void ToolWindow::timerCallback()
{
    repaint (0, 0, 1, 1);
}
