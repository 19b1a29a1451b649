// The X headers come with the framework's own window-system declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "tools/ToolWindowOwner.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kovra
{
namespace
{
/** The child of the root window that contains window: the frame a window manager stacks. A
    plug-in's window is a child of the host's, which is the one to stay above. */
::Window topLevelWindowOf (::Display* display, ::Window window)
{
    auto* x = juce::X11Symbols::getInstance();

    for (;;)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (x->xQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return window;
        if (children != nullptr)
            x->xFree (children);
        if (parent == 0 || parent == root)
            return window;

        window = parent;
    }
}
} // namespace

void stayAboveOwner (juce::Component& toolWindow, juce::Component& owner)
{
    auto* toolPeer = toolWindow.getPeer();
    auto* ownerPeer = owner.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (toolPeer == nullptr || ownerPeer == nullptr || display == nullptr)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x = juce::X11Symbols::getInstance();
    const auto tool = (::Window) (juce::pointer_sized_uint) toolPeer->getNativeHandle();
    const long ownerWindow = (long) topLevelWindowOf (display, (::Window) (juce::pointer_sized_uint) ownerPeer->getNativeHandle());

    x->xChangeProperty (display, tool, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*> (&ownerWindow), 1);
    x->xFlush (display);
}
} // namespace kovra
