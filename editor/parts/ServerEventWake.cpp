// The X headers come with the framework's own window-system declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/parts/ServerEventWake.h"

#include <X11/Xproto.h>

#include <array>
#include <atomic>
#include <dlfcn.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kovra
{
namespace
{
/** What turns an event off the wire into a queued one, per event number: Xlib calls it for
    every event it reads, whoever made the read. */
using WireToEvent = Bool (*) (::Display*, XEvent*, xEvent*);
using SetWireToEvent = WireToEvent (*) (::Display*, int, WireToEvent);

/** Event numbers go up to 127 (the top bit marks an event sent by a client); the core's start
    at 2 and the extensions' follow. */
constexpr int firstEventNumber = 2;
constexpr int eventNumbers = 128;

std::array<WireToEvent, eventNumbers> originals {};
std::atomic<int> wakeFile { -1 };
std::atomic<bool> wakeSignalled { false };

Bool queued (::Display* display, XEvent* event, xEvent* wire)
{
    const auto result = originals[(size_t) (wire->u.u.type & 0x7f)] (display, event, wire);

    // Only a flag and a write here: Xlib is in the middle of a read and holds the display.
    if (result != False && ! wakeSignalled.exchange (true))
    {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = write (wakeFile.load(), &one, sizeof one);
    }

    return result;
}

SetWireToEvent setWireToEventCall()
{
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    return x11 != nullptr ? reinterpret_cast<SetWireToEvent> (dlsym (x11, "XESetWireToEvent")) : nullptr;
}
} // namespace

struct ServerEventWake::Hooks
{
    ::Display* display = nullptr;
    ::Window probe = 0;
    int file = -1;
    SetWireToEvent setWireToEvent = nullptr;
};

ServerEventWake::ServerEventWake()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto setWireToEvent = setWireToEventCall();
    const int file = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);

    if (display == nullptr || setWireToEvent == nullptr || file < 0)
    {
        if (file >= 0)
            close (file);
        return;
    }

    hooks = std::make_unique<Hooks>();
    hooks->display = display;
    hooks->file = file;
    hooks->setWireToEvent = setWireToEvent;
    // A wake signalled for an earlier holder's file was never read from this one.
    wakeSignalled = false;
    wakeFile = file;

    auto* x = juce::X11Symbols::getInstance();
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        // A window of its own that nobody sees: the server sends what is addressed to it back
        // to the program, and the framework passes over an event for a window it does not know.
        XSetWindowAttributes attributes {};
        hooks->probe = x->xCreateWindow (display, x->xRootWindow (display, x->xDefaultScreen (display)), 0, 0, 1, 1, 0, 0,
                                         InputOnly, nullptr, 0, &attributes);

        for (int number = firstEventNumber; number < eventNumbers; ++number)
            originals[(size_t) number] = setWireToEvent (display, number, queued);
    }

    juce::LinuxEventLoop::registerFdCallback (file, [this] (int) { wakeIfEventsWait(); });
}

ServerEventWake::~ServerEventWake()
{
    if (hooks == nullptr)
        return;

    juce::LinuxEventLoop::unregisterFdCallback (hooks->file);

    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        // The module that holds the hook may be unloaded after this: Xlib must not call it again.
        for (int number = firstEventNumber; number < eventNumbers; ++number)
        {
            const auto current = hooks->setWireToEvent (hooks->display, number, originals[(size_t) number]);
            if (current != queued)
                hooks->setWireToEvent (hooks->display, number, current);
        }

        auto* x = juce::X11Symbols::getInstance();
        x->xDestroyWindow (hooks->display, hooks->probe);
        x->xFlush (hooks->display);
    }

    wakeFile = -1;
    close (hooks->file);
}

void ServerEventWake::wakeIfEventsWait()
{
    if (hooks == nullptr)
        return;

    uint64_t count = 0;
    [[maybe_unused]] const auto wasRead = read (hooks->file, &count, sizeof count);
    wakeSignalled = false;

    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    if (x->xEventsQueued (hooks->display, QueuedAlready) == 0)
        return;

    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = hooks->probe;
    wake.xclient.message_type = XA_WM_COMMAND;
    wake.xclient.format = 32;
    x->xSendEvent (hooks->display, hooks->probe, False, NoEventMask, &wake);
    x->xFlush (hooks->display);
}
} // namespace kovra
