// The X headers come with the framework's own window-system declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/parts/WindowStacking.h"
#include "editor/parts/XLibraryCall.h"

namespace kovra
{
namespace
{
int openDialogs = 0;

/** XReconfigureWMWindow (the framework's table of X calls lacks it) asks the window manager,
    when there is one, to restack a window relative to another, as the desktop standards say a
    program must. */
using Reconfigure = int (*) (::Display*, ::Window, int, unsigned int, XWindowChanges*);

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

/** The window on the desktop that holds the main window: the main window's own, or the host's
    window around an embedded editor. */
::Window holderOf (::Display* display, juce::Component& mainWindow)
{
    const auto handle = nativeWindowOf (mainWindow);
    return handle != 0 ? managedWindowOf (display, handle) : 0;
}

/** Ties a tool window to the window that holds the main window, so that window managers keep
    it above that window: the click that raises the holder raises the tools with it before the
    press arrives, and nothing of the program has to move while the list that press opens shows.

    Where the holder is the main window's own, the tools are transients of its window group
    and of no window: they stay above the main window, and minimising one minimises it alone.
    Where it is a host's window, the tools are transients of that window: a host's group may
    hold all its windows (its mixer, its other editors), above which the tools have no place. */
void attach (juce::Component& tool, juce::Component& mainWindow)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto handle = nativeWindowOf (tool), mainHandle = nativeWindowOf (mainWindow);

    if (display == nullptr || handle == 0 || mainHandle == 0)
        return;

    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto holder = managedWindowOf (display, mainHandle);
    auto owner = holder;

    if (holder == mainHandle)
    {
        const auto setGroup = [&] (::Window window)
        {
            auto* hints = x->xGetWMHints (display, window);
            if (hints == nullptr)
                hints = x->xAllocWMHints();
            if (hints == nullptr)
                return;
            hints->flags |= WindowGroupHint;
            hints->window_group = holder;
            x->xSetWMHints (display, window, hints);
            x->xFree (hints);
        };
        setGroup (holder);
        setGroup (handle);
        owner = x->xRootWindow (display, x->xDefaultScreen (display));
    }

    x->xChangeProperty (display, handle, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*> (&owner), 1);
    x->xFlush (display);
}

/** Makes a tool window a window of its own again, which a raise of the holder leaves where it is. */
void detach (juce::Component& tool)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto handle = nativeWindowOf (tool);

    if (display == nullptr || handle == 0)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    juce::X11Symbols::getInstance()->xDeleteProperty (display, handle, XA_WM_TRANSIENT_FOR);
    juce::X11Symbols::getInstance()->xFlush (display);
}

/** Marks a tool window's place as the user's own, which a window manager keeps when the window
    shows again instead of placing it by its own rules. The framework writes the window's size
    hints anew, its size limits alone, whenever the window moves, and that drops the mark: a
    tool window closed and opened again came back wherever the window manager chose. The hints
    are read and written whole, so the limits stay. */
void keepUsersPlace (juce::Component& tool)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto handle = nativeWindowOf (tool);

    if (display == nullptr || handle == 0)
        return;

    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    // The size hints' fields, in the order the property holds them; the first is the flags.
    std::array<long, 18> hints {};
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    x->xGetWindowProperty (display, handle, XA_WM_NORMAL_HINTS, 0, (long) hints.size(), False, XA_WM_SIZE_HINTS, &type,
                           &format, &items, &after, &data);
    if (data != nullptr)
    {
        if (format == 32)
            std::copy_n (reinterpret_cast<const long*> (data), std::min (items, (unsigned long) hints.size()), hints.begin());
        x->xFree (data);
    }

    hints[0] |= USPosition;
    x->xChangeProperty (display, handle, XA_WM_NORMAL_HINTS, XA_WM_SIZE_HINTS, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*> (hints.data()), (int) hints.size());
}

/** Puts a hidden tool window where a window manager, framing it again as the desktop standards
    say (the frame's corner where the window stands), puts its client area at place. Closing
    it made the window manager let go of it, which leaves the window at the frame's corner or
    at the client area's, as the window manager chooses; the framework takes either for the
    window's place. */
void placeForFraming (juce::Component& tool, juce::Rectangle<int> place)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* peer = tool.getPeer();
    const auto handle = nativeWindowOf (tool);

    if (display == nullptr || peer == nullptr || handle == 0)
        return;

    const auto knownFrame = peer->getFrameSizeIfPresent();
    const auto frame = knownFrame ? *knownFrame : juce::BorderSize<int>();
    const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (place);
    const auto scale = peer->getPlatformScaleFactor();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    juce::X11Symbols::getInstance()->xMoveResizeWindow (display, handle, physical.getX() - juce::roundToInt (frame.getLeft() * scale),
                                                        physical.getY() - juce::roundToInt (frame.getTop() * scale),
                                                        (unsigned int) physical.getWidth(), (unsigned int) physical.getHeight());
}

/** Paints a window on the desktop that is about to show while it is still hidden, so that it
    shows with a picture made. At the first paint of a window without one the framework asks for
    the window's bounds once more, as the component holds them; a window manager framing the
    window just shown puts the frame at the screen's corner before it places it, and on a loaded
    machine the framework may have read that passing place by then, which the request would
    make the window's own. */
void paintWhileHidden (juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr || window.isVisible())
        return;

    peer->repaint (window.getLocalBounds());
    peer->performAnyPendingRepaintsNow();
}

/** Has the framework read a window's place on the screen again when it holds another than
    the server's. A window manager puts a window it frames into a frame at the screen's corner
    before it places the frame, and the framework, reading the place as the window is
    reparented, may read that corner; a window manager that then finds the window where it
    asked to be may send no configure event, and the framework would later ask to put the
    window back where it read it. The event it missed is sent to it. */
void correctKnownPlace (juce::Component& window)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* peer = window.getPeer();
    const auto handle = nativeWindowOf (window);

    if (display == nullptr || peer == nullptr || handle == 0)
        return;

    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    // Only a window the window manager frames itself (an editor inside a host's window stands
    // where the host puts it), and only once it has mapped it: before, the window manager may
    // not yet have carried out the place the framework asked for, and the server's would be
    // the stale one.
    XWindowAttributes attributes {};
    if (managedWindowOf (display, handle) != handle || x->xGetWindowAttributes (display, handle, &attributes) == 0
        || attributes.map_state != IsViewable)
        return;

    const auto root = x->xRootWindow (display, x->xDefaultScreen (display));
    int left = 0, top = 0;
    ::Window child = 0;
    if (x->xTranslateCoordinates (display, handle, root, 0, 0, &left, &top, &child) == 0
        || juce::Desktop::getInstance().getDisplays().physicalToLogical (juce::Point<int> (left, top)) == peer->getBounds().getPosition())
        return;

    XEvent configured {};
    configured.xconfigure.type = ConfigureNotify;
    configured.xconfigure.display = display;
    configured.xconfigure.event = handle;
    configured.xconfigure.window = handle;
    configured.xconfigure.x = left;
    configured.xconfigure.y = top;
    x->xSendEvent (display, handle, False, StructureNotifyMask, &configured);
    x->xFlush (display);
}

/** Where a tool window that has just been hidden stood on the screen, read from the server
    while the window manager still frames it: the framework's own bounds lag behind a move by
    the window manager on a loaded machine. Once the window manager has let go of it, the
    framework's bounds. */
juce::Rectangle<int> placeOnScreen (juce::Component& tool)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto handle = nativeWindowOf (tool);

    if (display == nullptr || handle == 0)
        return tool.getBounds();

    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    ::Window root = 0, parent = 0, *children = nullptr, child = 0;
    unsigned int count = 0;
    if (x->xQueryTree (display, handle, &root, &parent, &children, &count) == 0)
        return tool.getBounds();
    if (children != nullptr)
        x->xFree (children);

    int left = 0, top = 0;
    if (parent == root || x->xTranslateCoordinates (display, handle, root, 0, 0, &left, &top, &child) == 0)
        return tool.getBounds();
    return tool.getBounds().withPosition (juce::Desktop::getInstance().getDisplays().physicalToLogical (juce::Point<int> (left, top)));
}

/** Tells the window manager that a window the program has hidden has left the desktop, as the
    desktop standards say a program must when it withdraws a window. A minimised window is
    unmapped already, so hiding it asks the window manager nothing: it would keep the window
    in the task bar, and bring it back with the main window. */
void withdraw (juce::Component& tool)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto handle = nativeWindowOf (tool);

    if (display == nullptr || handle == 0)
        return;

    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    const auto root = x->xRootWindow (display, x->xDefaultScreen (display));
    XEvent unmapped {};
    unmapped.xunmap.type = UnmapNotify;
    unmapped.xunmap.display = display;
    unmapped.xunmap.event = root;
    unmapped.xunmap.window = handle;
    unmapped.xunmap.from_configure = False;
    x->xSendEvent (display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &unmapped);
    x->xFlush (display);
}

/** The stacking position among the root's children (higher is in front) of the one that holds
    window on the desktop, or -1. */
int depthOf (::Display* display, ::Window window, const ::Window* order, unsigned int count)
{
    auto* x = juce::X11Symbols::getInstance();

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

/** Puts window directly above sibling, without giving it the focus. */
void placeAbove (::Display* display, ::Window window, ::Window sibling)
{
    static const auto reconfigure = xLibraryCall<Reconfigure> ("XReconfigureWMWindow");
    if (reconfigure == nullptr || window == 0 || sibling == 0 || window == sibling)
        return;

    XWindowChanges changes {};
    changes.sibling = sibling;
    changes.stack_mode = Above;
    reconfigure (display, window, juce::X11Symbols::getInstance()->xDefaultScreen (display), CWSibling | CWStackMode, &changes);
}

/** Puts each tool window found below the holder directly above it, and a dialog found below a
    tool window above the topmost one, moving nothing else: the framework closes an open list
    whenever a window of the program moves on the desktop, a restack that changes nothing
    included. The order among the tool windows is the window manager's (or the user's): one
    imposed here would be undone by the window manager's next raise of the holder, and every
    such move closes the list that raise came with. Only ever "above": a window manager may
    take "below" as "to the bottom of the desktop". */
void keepAbove (::Display* display, ::Window holder, const std::vector<::Window>& tools, ::Window dialog)
{
    auto* x = juce::X11Symbols::getInstance();
    ::Window root = 0, parent = 0, *order = nullptr;
    unsigned int count = 0;
    if (x->xQueryTree (display, x->xRootWindow (display, x->xDefaultScreen (display)), &root, &parent, &order, &count) == 0)
        return;

    // A window put directly above the holder stands between it and whatever stood above it:
    // half a place up.
    const auto holderDepth = (double) depthOf (display, holder, order, count);
    auto topmost = holder;
    auto topDepth = holderDepth;
    bool moved = false;

    for (auto tool : tools)
    {
        auto depth = (double) depthOf (display, tool, order, count);
        if (depth < holderDepth)
        {
            placeAbove (display, tool, holder);
            depth = holderDepth + 0.5;
            moved = true;
        }
        if (depth > topDepth)
        {
            topmost = tool;
            topDepth = depth;
        }
    }

    if (dialog != 0 && (double) depthOf (display, dialog, order, count) < topDepth)
    {
        placeAbove (display, dialog, topmost);
        moved = true;
    }

    if (order != nullptr)
        x->xFree (order);
    if (moved)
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
    for (auto& [window, place] : leftAt)
        if (window != nullptr)
            window->removeComponentListener (this);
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
    followMinimising();
    const bool up = isDialogUp();

    // A dialog comes up in front of everything by itself. While it shows, the tools are no
    // transients of the main window's holder, or a click in the main window would raise them
    // over the dialog; once it has gone, the tools asked for meanwhile show and all are its
    // transients above it again.
    if (up && ! dialogWasUp)
        for (auto* window : tools())
            detach (*window);

    if (dialogWasUp && ! up)
    {
        for (auto& tool : waiting)
            if (tool != nullptr)
                show (*tool);
        waiting.clear();
        for (auto* window : tools())
            attach (*window, *main.getTopLevelComponent());
        restack();
    }

    dialogWasUp = up;
}

void WindowStacking::followMinimising()
{
    // A host's window takes its transients along when it is minimised; the main window's own
    // has the tools only in its group, so it takes them along itself, and brings them back.
    // Reading the state asks the server, so only while there is a tool to take or bring.
    auto* peer = main.getTopLevelComponent()->getPeer();
    if (peer == nullptr || (minimisedWithMain.empty() && tools().empty()))
        return;

    const bool minimised = peer->isMinimised();
    if (minimised == mainWasMinimised)
        return;

    mainWasMinimised = minimised;
    if (minimised)
    {
        for (auto* window : tools())
            if (auto* framed = dynamic_cast<juce::ResizableWindow*> (window); framed != nullptr && ! framed->isMinimised())
            {
                framed->setMinimised (true);
                minimisedWithMain.emplace_back (framed);
            }
        return;
    }

    // Only what was showing when the main window went: one closed since has left the list.
    for (auto& window : minimisedWithMain)
        if (window != nullptr)
            window->setMinimised (false);
    minimisedWithMain.clear();
    restack();
}

void WindowStacking::restackNow()
{
    watchMainWindow();
    paintWhileHidden (*main.getTopLevelComponent());
    dialogWasUp = isDialogUp();
    for (auto* window : tools())
        if (dialogWasUp)
            detach (*window);
        else
            attach (*window, *main.getTopLevelComponent());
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

    show (tool);
    restack();
    tool.toFront (true);
}

void WindowStacking::show (juce::Component& tool)
{
    if (! tool.isOnDesktop())
        if (auto* framed = dynamic_cast<juce::ResizableWindow*> (&tool))
            framed->addToDesktop();

    attach (tool, *main.getTopLevelComponent());

    leftAt.erase (std::remove_if (leftAt.begin(), leftAt.end(), [] (const auto& known) { return known.first == nullptr; }),
                  leftAt.end());
    const auto known = std::find_if (leftAt.begin(), leftAt.end(), [&tool] (const auto& k) { return k.first == &tool; });
    if (known == leftAt.end())
    {
        tool.addComponentListener (this);
        leftAt.emplace_back (&tool, juce::Rectangle<int>());
    }
    else if (! tool.isVisible() && ! known->second.isEmpty())
    {
        // The component's bounds too, which the framework asks for at the first paint.
        tool.setBounds (known->second);
        placeForFraming (tool, known->second);
    }

    paintWhileHidden (tool);
    keepUsersPlace (tool);
    tool.setVisible (true);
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

void WindowStacking::componentBroughtToFront (juce::Component& window)
{
    // A window the window manager has just framed and shown comes to the front too.
    correctKnownPlace (window);
    if (! isDialogUp())
        restack();
}

void WindowStacking::componentVisibilityChanged (juce::Component& component)
{
    const auto known = std::find_if (leftAt.begin(), leftAt.end(), [&component] (const auto& k) { return k.first == &component; });
    if (known == leftAt.end() || component.isVisible())
        return;

    // Where the user left it, read before the window manager lets go of it and moves it.
    known->second = placeOnScreen (component);

    // A tool window closed while it was minimised with the main window (from a task bar or a
    // pager) stays closed when the main window comes back. Bringing it back would map it while
    // its component says hidden, where its close button could not hide it again.
    const auto closed = std::find_if (minimisedWithMain.begin(), minimisedWithMain.end(),
                                      [&component] (const auto& window) { return window == &component; });
    if (closed != minimisedWithMain.end())
    {
        withdraw (component);
        minimisedWithMain.erase (closed);
    }
}

void WindowStacking::restack()
{
    // The tools above the window that holds the main window, and a dialog of the program's own
    // above them all.
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    const auto holder = holderOf (display, *main.getTopLevelComponent());
    if (holder == 0)
        return;

    std::vector<::Window> shown;
    for (auto* window : tools())
        shown.push_back (nativeWindowOf (*window));
    auto* dialog = ownDialog();
    keepAbove (display, holder, shown, dialog != nullptr ? nativeWindowOf (*dialog) : 0);
}

std::unique_ptr<juce::FileChooser> makeChooser (const juce::String& title, const juce::File& start, const juce::String& pattern)
{
    return std::make_unique<juce::FileChooser> (title, start, pattern, true, false, nullptr);
}
} // namespace kovra
