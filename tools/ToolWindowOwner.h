#pragma once

namespace juce
{
class Component;
}

namespace kovra
{
/** Makes a tool window a transient of the window that holds owner (the standalone's window, or
    the host's window around the plug-in), so the window manager keeps it above that window, as
    it keeps a tool palette, while a click in the main window still gives the main window focus. */
void stayAboveOwner (juce::Component& toolWindow, juce::Component& owner);
} // namespace kovra
