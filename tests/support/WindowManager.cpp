// The X headers come with the framework's window-system declarations: these helpers speak to
// the server on the framework's own connection, so their requests and its own stay in order.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "tests/support/WindowManager.h"

#include "tests/support/UserPlacement.h"
#include "tests/support/WindowRig.h"

#include <X11/extensions/XTest.h>

namespace kovra::test::wm
{
namespace
{
::Display* display()
{
    // Every helper here except ForeignWindow speaks through this one connection.
    return juce::XWindowSystem::getInstance()->getDisplay();
}

::Window root()
{
    return DefaultRootWindow (display());
}

Atom atom (const char* name)
{
    // With only_if_exists False the server creates the atom if it is not yet known, so the name
    // always maps to an atom.
    return XInternAtom (display(), name, False);
}

/** The 32-bit items of a window's property. */
std::vector<unsigned long> property (::Window window, const char* name, Atom type)
{
    // The lock keeps other users of the shared connection out while the request and its reply are
    // in flight.
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;

    // An absent property, or one of another type, leaves no 32-bit items, so the result is empty;
    // callers read that as not set.
    if (XGetWindowProperty (display(), window, atom (name), 0, 4096, False, type, &actualType, &format, &count, &after, &data) == Success
        && data != nullptr)
    {
        // Xlib hands back format-32 data as an array of long whatever the platform's word size,
        // hence unsigned long items.
        if (format == 32)
            items.assign (reinterpret_cast<unsigned long*> (data), reinterpret_cast<unsigned long*> (data) + count);
        XFree (data);
    }

    return items;
}

/** Asks the window manager for the frame sizes of a window of ours and waits for its answer:
    it handles requests in order, so everything sent before has been handled too. */
void roundTripThroughWindowManager()
{
    ::Window probe = 0;
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        // A 1x1 window that is never mapped, made only to carry the request and its answer.
        probe = XCreateSimpleWindow (display(), root(), 0, 0, 1, 1, 0, 0, 0);
        XEvent request {};
        request.xclient.type = ClientMessage;
        request.xclient.window = probe;
        request.xclient.message_type = atom ("_NET_REQUEST_FRAME_EXTENTS");
        request.xclient.format = 32;
        // Sent to the root with these masks, as window-manager requests are, so the manager
        // receives it.
        XSendEvent (display(), root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
        XFlush (display());
    }

    // Waits up to 10 seconds; the result is not checked, so a manager that never answers only
    // costs the wait.
    dispatchUntil ([probe] { return ! property (probe, "_NET_FRAME_EXTENTS", XA_CARDINAL).empty(); }, 10000);

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    XDestroyWindow (display(), probe);
    XFlush (display());
}
} // namespace

bool isRunning()
{
    // The property is present on the root only while a window manager that follows the extended
    // hints is running.
    return ! property (root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

std::vector<unsigned long> stacking()
{
    // Listed bottom to top, so a larger index means higher in the stack.
    return property (root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

unsigned long windowOf (juce::Component& c)
{
    auto* peer = c.getTopLevelComponent()->getPeer();
    // 0 when the component has no window on screen.
    return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

bool knowsWhereItIs (juce::Component& c)
{
    auto* peer = c.getTopLevelComponent()->getPeer();
    if (peer == nullptr)
        return false;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    int x = 0, y = 0;
    ::Window child = 0;
    // The server's view of the window's origin in root coordinates, compared with where the
    // framework's peer believes it is.
    XTranslateCoordinates (display(), (::Window) windowOf (c), root(), 0, 0, &x, &y, &child);
    return peer->getBounds().getPosition() == juce::Point<int> (x, y);
}

int positionOf (unsigned long window)
{
    const auto order = stacking();
    const auto found = std::find (order.begin(), order.end(), window);
    // -1 when the window is not in the manager's list, such as a window of 0.
    return found != order.end() ? (int) (found - order.begin()) : -1;
}

int positionOf (juce::Component& c)
{
    return positionOf (windowOf (c));
}

bool isAbove (unsigned long upper, unsigned long lower)
{
    const auto up = positionOf (upper), low = positionOf (lower);
    return up >= 0 && low >= 0 && up > low;
}

bool isAbove (juce::Component& upper, juce::Component& lower)
{
    return isAbove (windowOf (upper), windowOf (lower));
}

ForeignWindow::ForeignWindow (juce::Rectangle<int> bounds, unsigned long dialogOf, unsigned long group)
{
    // Its own connection makes the window belong to another client; without a display the object
    // stays empty, and raise and the destructor do nothing.
    auto* other = XOpenDisplay (nullptr);
    connection = other;
    if (other == nullptr)
        return;

    handle = XCreateSimpleWindow (other, DefaultRootWindow (other), bounds.getX(), bounds.getY(), (unsigned int) bounds.getWidth(),
                                  (unsigned int) bounds.getHeight(), 0, 0, WhitePixel (other, DefaultScreen (other)));
    XStoreName (other, handle, dialogOf != 0 ? "chooser" : "another program");

    XWMHints hints {};
    hints.flags = InputHint;
    hints.input = True;
    if (group != 0)
    {
        hints.flags |= WindowGroupHint;
        // groupOfItsOwn makes the window its own group leader.
        hints.window_group = group == groupOfItsOwn ? handle : (::Window) group;
    }
    XSetWMHints (other, handle, &hints);

    placeAsTheUserChose (other, handle, bounds);

    if (dialogOf != 0)
    {
        // Transient for dialogOf and typed as a dialog, so the manager treats it as that window's
        // dialog.
        XSetTransientForHint (other, handle, (::Window) dialogOf);
        Atom dialogType = XInternAtom (other, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        XChangeProperty (other, handle, XInternAtom (other, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                         reinterpret_cast<unsigned char*> (&dialogType), 1);
    }

    XMapWindow (other, handle);
    XFlush (other);
}

void ForeignWindow::raise()
{
    if (auto* other = static_cast<::Display*> (connection))
    {
        XRaiseWindow (other, handle);
        // XSync, not just a flush, so the server has acted on the raise when this returns.
        XSync (other, False);
    }
}

ForeignWindow::~ForeignWindow()
{
    if (auto* other = static_cast<::Display*> (connection))
    {
        XDestroyWindow (other, handle);
        XCloseDisplay (other);
    }
}

unsigned long focusedWindow()
{
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    ::Window focused = 0;
    int revert = 0;
    XGetInputFocus (display(), &focused, &revert);
    return focused;
}


bool dispatchUntil (const std::function<bool()>& done, int timeoutMilliseconds)
{
    return pumpMessagesUntil (done, timeoutMilliseconds);
}

void dispatchFor (int milliseconds)
{
    // The condition never holds, so this dispatches for the whole time.
    dispatchUntil ([] { return false; }, milliseconds);
}

void handleWhatTheServerSent()
{
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        // The sync makes the server answer everything sent so far, so all resulting events are in
        // the queue before it is drained.
        XSync (display(), False);
    }

    // The program itself wakes its event loop for what a round trip left in the queue.
    pumpMessagesUntil ([]
                       {
                           const juce::XWindowSystemUtilities::ScopedXLock xLock;
                           return XEventsQueued (display(), QueuedAlready) == 0;
                       });
}

void click (juce::Point<int> screenPosition)
{
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        // Screen -1 means the pointer's current screen; moving first and settling lets the program
        // handle the enter before the press.
        XTestFakeMotionEvent (display(), -1, screenPosition.x, screenPosition.y, CurrentTime);
        XFlush (display());
    }
    settle();

    // A hand's click: the release follows the press closely. A button held past a quarter of
    // a second over an open list picks the item under it when it is let go.
    for (const bool down : { true, false })
    {
        {
            const juce::XWindowSystemUtilities::ScopedXLock xLock;
            XTestFakeButtonEvent (display(), Button1, down ? True : False, CurrentTime);
            XFlush (display());
        }
        // 60 ms stays well under the quarter second.
        dispatchFor (60);
    }
    settle();
}

void pressKey (const char* keyName)
{
    for (const bool down : { true, false })
    {
        {
            const juce::XWindowSystemUtilities::ScopedXLock xLock;
            // keyName is a keysym name; press and release each settle before the next.
            XTestFakeKeyEvent (display(), XKeysymToKeycode (display(), XStringToKeysym (keyName)), down ? True : False, CurrentTime);
            XFlush (display());
        }
        settle();
    }
}

void settle()
{
    // What the program does with the window manager's answer can ask it for more: twice.
    for (int i = 0; i < 2; ++i)
    {
        // Each round trip also waits out what the manager did with everything sent before it.
        dispatchFor (30);
        roundTripThroughWindowManager();
    }
    dispatchFor (30);
}
} // namespace kovra::test::wm
