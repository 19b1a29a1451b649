// The test framework comes first: the X headers define macros (Bool, None) that it uses as names.
#include <gtest/gtest.h>

// The X headers come with the framework's window-system declarations: the test speaks to the
// server on the framework's own connection, as the program's own look-ups do.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/parts/ServerEventWake.h"
#include "tests/support/WindowRig.h"

#include <X11/extensions/XTest.h>

namespace
{
/** A click through the server on a point of the screen, followed at once by a round trip made
    outside the framework's event handler, as the program's look at the window stack or the
    framework's look at the pointer make: the round trip reads the click into the queue. */
void clickThenRoundTrip (juce::Point<int> screenPosition)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    XTestFakeMotionEvent (display, -1, screenPosition.x, screenPosition.y, CurrentTime);
    XTestFakeButtonEvent (display, Button1, True, CurrentTime);
    XTestFakeButtonEvent (display, Button1, False, CurrentTime);
    XSync (display, False);
}
} // namespace

// Nothing else happens on the display after the click: without a wake, the click would wait in
// the queue until the next event came in (on a desktop, the next move of the mouse). The wake
// is held by every editor: a host closes the editor and opens a new one, which wakes as well.
TEST (ServerEventWake, AClickReadByARoundTripOutsideTheEventHandlerIsHandledAtOnce)
{
    for (const auto* editor : { "the first editor", "an editor opened after the first closed" })
    {
        SCOPED_TRACE (editor);
        const juce::SharedResourcePointer<kovra::ServerEventWake> wake;

        juce::Component window;
        juce::TextButton button ("press");
        int clicks = 0;
        button.onClick = [&clicks] { ++clicks; };
        window.setSize (200, 100);
        button.setBounds (20, 20, 160, 60);
        window.addAndMakeVisible (button);
        window.addToDesktop (0);
        window.setVisible (true);
        kovra::test::pumpMessages (100);

        clickThenRoundTrip (button.getScreenBounds().getCentre());
        EXPECT_TRUE (kovra::test::pumpMessagesUntil ([&clicks] { return clicks == 1; }, 1500)) << "the click waited in the queue";

        // The editor closes straight after, with the wake for the window's last events unread.
        window.removeFromDesktop();
    }
}

// The standalone's "Reset to default state" deletes the last editor from a message callback.
// The event loop gathers every ready callback of a pass before it calls any, so the wake's own
// callback, woken by an event read into the queue in the same pass, runs after its wake has gone.
TEST (ServerEventWake, TheLastWakeDroppedByAMessageOfTheSamePassLeavesNothingToRun)
{
    auto wake = std::make_unique<juce::SharedResourcePointer<kovra::ServerEventWake>>();

    juce::Component window;
    window.setSize (200, 100);
    window.addToDesktop (0);
    window.setVisible (true);
    kovra::test::pumpMessages (100);

    bool dropped = false;
    juce::MessageManager::callAsync ([&] { wake.reset(); dropped = true; });
    // The click is read into the queue, which wakes the loop: both are ready for its next pass.
    clickThenRoundTrip (window.getScreenBounds().getCentre());
    ASSERT_TRUE (kovra::test::pumpMessagesUntil ([&dropped] { return dropped; }, 1500));
    kovra::test::pumpMessages (50);

    // A wake held afterwards works as the first did.
    const juce::SharedResourcePointer<kovra::ServerEventWake> next;
    int presses = 0;
    struct Counter final : juce::MouseListener
    {
        explicit Counter (int& n) : count (n) {}
        void mouseDown (const juce::MouseEvent&) override { ++count; }
        int& count;
    } counter { presses };
    window.addMouseListener (&counter, true);
    clickThenRoundTrip (window.getScreenBounds().getCentre());
    EXPECT_TRUE (kovra::test::pumpMessagesUntil ([&presses] { return presses >= 1; }, 1500)) << "the click waited in the queue";
    window.removeMouseListener (&counter);
    window.removeFromDesktop();
}
