#include "tools/ToolWindow.h"

#include "editor/parts/MenuDismissal.h"

ToolWindow::ToolWindow (const juce::String& title, juce::Colour background, juce::Component* panel)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);
    setContentOwned (panel, true);
    // A tool window may sit idle for long while lists of the main window open and close.
    kovra::hangMenuShield (*this);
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
