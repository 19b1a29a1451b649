#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kovra
{
/** Lets no event from the X server wait unseen.

    The framework handles the server's events when its connection becomes readable. Any round
    trip made outside that handler (the framework's menus read the buttons that way, and so do
    the program's own look-ups of the window stack or the pointer) reads the events that arrived
    meanwhile into the connection's queue, after which the connection is no longer readable:
    those events wait until the next one comes in. A click sent while a list shows could
    wait there until the pointer moved.

    While one of these is held, every event read into the queue wakes the program's event loop;
    when events still wait there, the loop runs the framework's own handler for the connection,
    which takes everything queued. Hold one through a juce::SharedResourcePointer for as long as
    any window of the program shows. */
class ServerEventWake
{
public:
    ServerEventWake();
    ~ServerEventWake();

private:
    struct Hooks;
    std::unique_ptr<Hooks> hooks;

    JUCE_DECLARE_NON_COPYABLE (ServerEventWake)
};
} // namespace kovra
