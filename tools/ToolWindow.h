#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The frame the tool windows share: a native title bar with a close button only, one
    background colour, and a close that only hides the window, so a tool keeps its state and
    its place on the screen until the editor shows it again. A tool window says what differs:
    its title and colour, its panel, its size limits and what a close must end first.

    A shown tool window paints one pixel every two seconds. The framework frees a window's
    back-buffer after three seconds without a paint, and the next paint, making it anew, sends
    the window's bounds to the server again; the window manager answers with a configure event,
    on which the framework closes any open list. Without that pixel, the first thing to change
    an idle tool window (the transport starting, a preset switched by MIDI) would close a list
    the user has open in the main window. */
class ToolWindow : public juce::DocumentWindow,
                   private juce::Timer
{
public:
    void closeButtonPressed() override;
    void visibilityChanged() override;

protected:
    /** Owns panel, whose size is the window's first size. */
    ToolWindow (const juce::String& title, juce::Colour background, juce::Component* panel);

    /** Lets the window's border resize it between smallest and largest, and with a corner a
        handle at its bottom right as well. */
    void setSizeLimits (juce::Point<int> smallest, juce::Point<int> largest, bool withCorner);

    /** Ends what must not go on while the window is hidden; a close calls it first. */
    virtual void stopBeforeHiding() {}

    template <class Panel>
    Panel& panelAs() const
    {
        return *static_cast<Panel*> (getContentComponent());
    }

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolWindow)
};
