// The X headers come with the framework's own window-system declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/parts/ServerEventWake.h"
#include "editor/parts/XLibraryCall.h"

// The framework's entry to the handler it registered for a descriptor, as its plug-in wrapper
// uses when a host's run loop reports the descriptor ready.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <X11/Xproto.h>

#include <array>
#include <atomic>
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
/** The descriptor of the wake that is held now, or -1: the event loop may still run a wake's
    callback in the pass in which the last holder went, so the callback asks this, not the
    object, whether there is anything to do. */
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

/** The event loop's callback for a wake's descriptor. It holds nothing that can go before it
    runs: once its wake has gone it finds another descriptor, or none, and does nothing. */
void handleQueuedEvents (int file)
{
    if (file != wakeFile.load())
        return;

    uint64_t count = 0;
    [[maybe_unused]] const auto wasRead = read (file, &count, sizeof count);
    wakeSignalled = false;

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return;

    auto* x = juce::X11Symbols::getInstance();
    const auto waiting = [&]
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        return x->xEventsQueued (display, QueuedAlready) != 0;
    }();

    if (waiting)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x->xConnectionNumber (display));
}
} // namespace

struct ServerEventWake::Hooks
{
    ::Display* display = nullptr;
    int file = -1;
    SetWireToEvent setWireToEvent = nullptr;
};

ServerEventWake::ServerEventWake()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto setWireToEvent = xLibraryCall<SetWireToEvent> ("XESetWireToEvent");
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

    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        for (int number = firstEventNumber; number < eventNumbers; ++number)
            originals[(size_t) number] = setWireToEvent (display, number, queued);
    }

    juce::LinuxEventLoop::registerFdCallback (file, handleQueuedEvents);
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
    }

    wakeFile = -1;
    close (hooks->file);
}
} // namespace kovra
