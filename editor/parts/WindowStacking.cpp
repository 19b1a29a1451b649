// The X headers come with the framework's own window-system declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/parts/WindowStacking.h"

#include <dlfcn.h>

namespace kovra
{
namespace
{
int openDialogs = 0;

/** XReconfigureWMWindow from the X library the framework has loaded (its own table of X calls
    lacks it); null when no X library is loaded. It asks the window manager, when there is one,
    to restack a window relative to another, as the desktop standards say a program must. */
using Reconfigure = int (*) (::Display*, ::Window, int, unsigned int, XWindowChanges*);

Reconfigure reconfigureCall()
{
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    return x11 != nullptr ? reinterpret_cast<Reconfigure> (dlsym (x11, "XReconfigureWMWindow")) : nullptr;
}

::Window nativeWindowOf (juce::Component& c)
{
    auto* peer = c.getPeer();
    return peer != nullptr ? (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

/** The window the window manager manages for a native window: the window itself when it is
    one of its own, or the nearest ancestor the manager has marked (a host's window around an
    embedded editor). Without a manager, the ancestor just under the root. */
::Window managedWindowOf (::Display* display, ::Window window)
{
    auto* x = juce::X11Symbols::getInstance();
    const auto wmState = x->xInternAtom (display, "WM_STATE", False);

    for (;;)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        x->xGetWindowProperty (display, window, wmState, 0, 0, False, AnyPropertyType, &type, &format, &items, &after, &data);
        if (data != nullptr)
            x->xFree (data);
        if (type != None)
            return window;

        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (x->xQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return window;
        if (children != nullptr)
            x->xFree (children);
        if (parent == root || parent == 0)
            return window;
        window = parent;
    }
}

/** Makes a tool window a transient of the main window's group: window managers keep such a
    window above every window of its group, so the click that raises the main window raises the
    tools with it, and nothing of the program has to move while the list that click opens shows.
    It has no owner of its own, so minimising it minimises nothing else. */
void joinGroup (juce::Component& tool, juce::Component& mainWindow)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto handle = nativeWindowOf (tool), mainHandle = nativeWindowOf (mainWindow);

    if (display == nullptr || handle == 0 || mainHandle == 0)
        return;

    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    const auto leader = managedWindowOf (display, mainHandle);
    const bool ownMainWindow = leader == mainHandle;

    // The group is the main window's own; an editor in a host joins the host's group, if it has one.
    ::Window group = ownMainWindow ? leader : 0;
    if (auto* leaderHints = x->xGetWMHints (display, leader))
    {
        if ((leaderHints->flags & WindowGroupHint) != 0)
            group = leaderHints->window_group;
        x->xFree (leaderHints);
    }

    if (group == 0)
        return;

    const auto setGroup = [&] (::Window window)
    {
        auto* hints = x->xGetWMHints (display, window);
        if (hints == nullptr)
            hints = x->xAllocWMHints();
        if (hints == nullptr)
            return;
        hints->flags |= WindowGroupHint;
        hints->window_group = group;
        x->xSetWMHints (display, window, hints);
        x->xFree (hints);
    };

    if (ownMainWindow)
        setGroup (leader);
    setGroup (handle);

    auto root = x->xRootWindow (display, x->xDefaultScreen (display));
    x->xChangeProperty (display, handle, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*> (&root), 1);
    x->xFlush (display);
}

/** Makes a tool window a window of its own again, which the main window's raise leaves where it is. */
void leaveGroup (juce::Component& tool)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto handle = nativeWindowOf (tool);

    if (display == nullptr || handle == 0)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    juce::X11Symbols::getInstance()->xDeleteProperty (display, handle, XA_WM_TRANSIENT_FOR);
    juce::X11Symbols::getInstance()->xFlush (display);
}

/** The stacking position among the root's children (higher is in front) of the window that
    holds c's native window on the desktop, or -1. */
int depthOf (::Display* display, juce::Component& c, const ::Window* order, unsigned int count)
{
    auto* x = juce::X11Symbols::getInstance();
    auto window = nativeWindowOf (c);

    while (window != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
            if (order[i] == window)
                return (int) i;

        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (x->xQueryTree (display, window, &root, &parent, &children, &n) == 0)
            return -1;
        if (children != nullptr)
            x->xFree (children);
        window = parent == root ? 0 : parent;
    }

    return -1;
}

/** Each window stands in front of the one before it on the desktop. */
bool inOrder (const std::vector<juce::Component*>& windows)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return true;

    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    ::Window root = 0, parent = 0, *order = nullptr;
    unsigned int count = 0;
    if (x->xQueryTree (display, x->xRootWindow (display, x->xDefaultScreen (display)), &root, &parent, &order, &count) == 0)
        return false;

    bool ordered = true;
    int previous = -1;
    for (auto* window : windows)
    {
        const int depth = depthOf (display, *window, order, count);
        ordered = ordered && depth > previous;
        previous = depth;
    }

    if (order != nullptr)
        x->xFree (order);
    return ordered;
}

/** Puts window directly above sibling, without giving it the focus. */
void place (juce::Component& window, juce::Component& sibling)
{
    static const auto reconfigure = reconfigureCall();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto handle = nativeWindowOf (window), siblingHandle = nativeWindowOf (sibling);

    if (reconfigure == nullptr || display == nullptr || handle == 0 || siblingHandle == 0 || handle == siblingHandle)
        return;

    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    XWindowChanges changes {};
    changes.sibling = siblingHandle;
    changes.stack_mode = Above;
    reconfigure (display, handle, x->xDefaultScreen (display), CWSibling | CWStackMode, &changes);
    x->xFlush (display);
}

/** The topmost modal window of the program's own on the desktop that is a dialog, or null.
    An open list or menu is modal on the desktop too, but it is no dialog: it lives in a
    temporary window, which the window manager does not stack. */
juce::Component* ownDialog()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* c = modal.getModalComponent (i); c != nullptr && c->isOnDesktop())
            if (auto* peer = c->getPeer(); peer != nullptr && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0)
                return c;

    return nullptr;
}
} // namespace

WindowStacking::WindowStacking (juce::Component& mainWindow, std::function<std::vector<juce::Component*>()> shownTools)
    : main (mainWindow), tools (std::move (shownTools))
{
    juce::Desktop::getInstance().addGlobalMouseListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    watchMainWindow();
}

WindowStacking::~WindowStacking()
{
    if (watchedWindow != nullptr)
        watchedWindow->removeComponentListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

WindowStacking::DialogToken WindowStacking::dialogOpened()
{
    ++openDialogs;
    return { nullptr, [] (const void*) { --openDialogs; } };
}

bool WindowStacking::isDialogUp()
{
    return openDialogs > 0 || ownDialog() != nullptr;
}

void WindowStacking::update()
{
    const bool up = isDialogUp();

    // A dialog comes up in front of everything by itself. While it shows, the tools leave the
    // main window's group, or a click in the main window would raise them over the dialog;
    // once it has gone, the tools asked for meanwhile show and all rejoin the group above the
    // main window.
    if (up && ! dialogWasUp)
        for (auto* window : tools())
            leaveGroup (*window);

    if (dialogWasUp && ! up)
    {
        for (auto& tool : waiting)
            if (tool != nullptr)
                tool->setVisible (true);
        waiting.clear();
        for (auto* window : tools())
            joinGroup (*window, *main.getTopLevelComponent());
        restack();
    }

    dialogWasUp = up;
}

void WindowStacking::restackNow()
{
    watchMainWindow();
    dialogWasUp = isDialogUp();
    for (auto* window : tools())
        if (dialogWasUp)
            leaveGroup (*window);
        else
            joinGroup (*window, *main.getTopLevelComponent());
    restack();

    // The main window's new native window came up above the dialog.
    if (auto* dialog = ownDialog())
        dialog->toFront (true);
}

void WindowStacking::present (juce::Component& tool)
{
    // Showing a window activates it, which would take the front and the keys from the dialog.
    if (isDialogUp())
        return waiting.push_back (&tool);

    joinGroup (tool, *main.getTopLevelComponent());
    tool.setVisible (true);
    restack();
    tool.toFront (true);
}

void WindowStacking::watchMainWindow()
{
    auto* window = main.getTopLevelComponent();
    if (window == watchedWindow.getComponent())
        return;

    if (watchedWindow != nullptr)
        watchedWindow->removeComponentListener (this);
    watchedWindow = window;
    window->addComponentListener (this);
}

bool WindowStacking::isInMainWindow (const juce::Component* c) const
{
    return c != nullptr && c->getTopLevelComponent() == main.getTopLevelComponent();
}

void WindowStacking::mouseDown (const juce::MouseEvent& e)
{
    // A press that a modal dialog blocks still reaches this listener: the dialog stays above.
    if (isInMainWindow (e.eventComponent) && ! isDialogUp())
        restack();
}

void WindowStacking::globalFocusChanged (juce::Component* focused)
{
    const bool inMain = isInMainWindow (focused);

    if (inMain && ! focusWasInMain && ! isDialogUp())
        restack();

    focusWasInMain = inMain;
}

void WindowStacking::componentBroughtToFront (juce::Component&)
{
    if (! isDialogUp())
        restack();
}

void WindowStacking::restack()
{
    // Each stands above the one before, the first above the main window, and a dialog of the
    // program's own above them all. Only ever "above": a window manager may take "below" as
    // "to the bottom of the desktop". The framework closes an open list whenever a window of
    // the program moves on the desktop, a restack that changes nothing included, so nothing
    // moves while the order holds.
    std::vector<juce::Component*> wanted { main.getTopLevelComponent() };
    for (auto* window : tools())
        wanted.push_back (window);
    if (auto* dialog = ownDialog())
        wanted.push_back (dialog);
    if (inOrder (wanted))
        return;

    auto* below = main.getTopLevelComponent();
    for (auto* window : tools())
    {
        place (*window, *below);
        below = window;
    }

    if (auto* dialog = ownDialog())
        place (*dialog, *below);
}

std::unique_ptr<juce::FileChooser> makeChooser (const juce::String& title, const juce::File& start, const juce::String& pattern)
{
    return std::make_unique<juce::FileChooser> (title, start, pattern, true, false, nullptr);
}
} // namespace kovra
