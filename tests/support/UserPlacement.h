#pragma once

#include <juce_graphics/juce_graphics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kovra::test
{
/** Tells the window manager that the window's place and size are the user's own choice, which it
    keeps instead of placing the window by its own rules. */
inline void placeAsTheUserChose (::Display* display, ::Window window, juce::Rectangle<int> bounds)
{
    XSizeHints placed {};
    placed.flags = USPosition | USSize;
    placed.x = bounds.getX();
    placed.y = bounds.getY();
    placed.width = bounds.getWidth();
    placed.height = bounds.getHeight();
    XSetWMNormalHints (display, window, &placed);
}
} // namespace kovra::test
