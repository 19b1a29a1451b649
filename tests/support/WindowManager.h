#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The desktop as a window manager keeps it, for tests that run on a display with one
    (scripts/with-window-manager.sh): the stacking order it publishes, and input sent through
    the X server, so that the window manager sees a click or a key as it sees a user's. The
    helper that waits for the server's answers serves on a display without one as well. */
namespace kovra::test::wm
{
/** A window manager that follows the desktop standards manages the display. */
bool isRunning();

/** The managed windows, bottom to top (the window manager's own list). */
std::vector<unsigned long> stacking();

/** Where the window of c stands in stacking(), or -1 when the window manager does not list it. */
int positionOf (juce::Component& c);

/** Where a window stands in stacking(), or -1 when the window manager does not list it. */
int positionOf (unsigned long window);

/** upper's window stands above lower's. */
bool isAbove (juce::Component& upper, juce::Component& lower);
bool isAbove (unsigned long upper, unsigned long lower);

/** The window that holds the keyboard focus, as the server says. */
unsigned long focusedWindow();

/** The native window of c's top-level component. */
unsigned long windowOf (juce::Component& c);

/** The program has the place the server has for c's window. A window manager frames and
    places a window after the program showed it, and the program learns where from the events
    the server sends it: until it has handled them, a point it gives on the screen is off. */
bool knowsWhereItIs (juce::Component& c);

/** A press and release of the left button at a point of the screen, with the messages of a
    hand's click between them. */
void click (juce::Point<int> screenPosition);

/** Dispatches messages until the program has handled every event the server had for it when
    this was called: the answers to all it had asked of the server until then. No window
    manager needed. */
void handleWhatTheServerSent();

/** Dispatches messages until done() holds, or for at most timeoutMilliseconds (or just for
    that long). */
bool dispatchUntil (const std::function<bool()>& done, int timeoutMilliseconds = 3000);
void dispatchFor (int milliseconds);

/** A press and release of a key, by its X key name ("Escape"). */
void pressKey (const char* keyName);

/** A window of another program, on a connection to the server of its own: a desktop file
    chooser, given the window it belongs to, marks itself as a dialog of that window; a host's
    window may name the window group it belongs to (GTK's and Qt's do, the framework's do not). */
class ForeignWindow
{
public:
    ForeignWindow (juce::Rectangle<int> bounds, unsigned long dialogOf = 0, unsigned long group = 0);

    /** Raises the window as its program would, on its own connection. */
    void raise();

    /** As group: the window leads a group of its own. */
    static constexpr unsigned long groupOfItsOwn = ~0ul;
    ~ForeignWindow();

    unsigned long window() const { return handle; }

private:
    void* connection = nullptr;
    unsigned long handle = 0;
};

/** Dispatches messages until the window manager and the program have answered what was sent
    (a round trip to the server, then what came back). */
void settle();
} // namespace kovra::test::wm
