/*
 * Tests the frame of the editor's tool windows by pressing each opener button through a WindowRig
 * and reaching the window through EditorTestAccess. The pad, circle and About windows are checked
 * for title, native title bar, close-only buttons, theme, centring and size limits, and for being
 * reused on a second press at the place and size the user left them. The missing-files window is
 * instead rebuilt at each press. Further tests close the editor while a pad capture, a circle
 * recording and a folder search are under way, and check that keys in the tool windows move the
 * start offset and that a tool window's tooltip reaches the main window's status line.
 */
#include "engine/CaptureWords.h"
#include "tests/support/PlayRig.h"
#include "tests/support/WindowRig.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/MpcGeometry.h"
#include "tools/OrbitGeometry.h"
#include "tests/support/ProcessorProbe.h"

#include <gtest/gtest.h>

using kovra::test::pumpMessages;
using Access = EditorTestAccess;

namespace
{
// One row of the first test's table: the opener's component ID, the expected title, the content
// panel's component ID, the panel's bounds at first opening, whether the frame resizes, and an
// accessor for the editor's window.
struct WindowCase
{
    const char* button;
    const char* title;
    const char* panelId;
    juce::Rectangle<int> size;
    bool resizable;
    std::function<juce::DocumentWindow* (const KovraAudioProcessorEditor&)> window;
};

// The sizes are client areas; for the resizable windows they are also the smallest sizes the
// limits test expects, so these windows open at their minimum.
const WindowCase keptWindows[] = {
    { "open_mpc", "Kovra / MPC", "mpc_panel", { 384, 368 }, true, [] (const auto& e) { return Access::mpcWindow (e); } },
    { "open_ringtracer", "Kovra / Ringtracer", "ringtracer_panel", { 312, 408 }, true, [] (const auto& e) { return Access::ringtracerWindow (e); } },
    { "about", "About Kovra", "about_panel", { 560, 420 }, false, [] (const auto& e) { return Access::aboutWindow (e); } },
};

// ASSERT_NE returns only from this helper, so a missing button fails the test but the caller goes
// on. The 20 message rounds let anything the click posts run before the caller checks.
void press (kovra::test::WindowRig& rig, const juce::String& buttonId)
{
    auto* button = rig.findAs<juce::Button> (buttonId);
    ASSERT_NE (button, nullptr) << buttonId;
    button->triggerClick();
    pumpMessages (20);
}
} // namespace

TEST (ToolWindowFrame, EachOpenerCreatesItsWindowOnceCentredThenShowsItWhereItWasLeft)
{
    kovra::test::WindowRig rig;
    rig.show();

    for (const auto& c : keptWindows)
    {
        press (rig, c.button);
        auto* window = c.window (*rig.editor);
        ASSERT_NE (window, nullptr) << c.button;

        EXPECT_EQ (window->getName(), c.title);
        EXPECT_TRUE (window->isUsingNativeTitleBar());
        EXPECT_EQ (window->getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasCloseButton, juce::ComponentPeer::windowHasCloseButton);
        // Both minimise and maximise must be absent, so the masked flags must be exactly 0.
        EXPECT_EQ (window->getDesktopWindowStyleFlags() & (juce::ComponentPeer::windowHasMinimiseButton | juce::ComponentPeer::windowHasMaximiseButton), 0);
        EXPECT_TRUE (window->isOnDesktop());
        EXPECT_FALSE (window->isAlwaysOnTop());
        EXPECT_TRUE (window->isVisible());
        EXPECT_EQ (&window->getLookAndFeel(), &Access::theme (*rig.editor));
        EXPECT_EQ (window->isResizable(), c.resizable);
        EXPECT_EQ (window->getContentComponent()->getComponentID(), c.panelId);
        EXPECT_EQ (window->getContentComponent()->getBounds(), c.size) << c.button; // fills the client area
        // The first opening centres the window on the editor to within one pixel; the second
        // opening must not centre it again.
        EXPECT_LE (window->getScreenBounds().getCentre().getDistanceFrom (rig.editor->getScreenBounds().getCentre()), 1)
            << c.button;

        // Moves the window by (50, 30), and grows a resizable one to 500x450 around its new
        // centre, so the later check covers both place and size.
        const auto moved = window->getBounds().translated (50, 30).withSizeKeepingCentre (c.resizable ? 500 : c.size.getWidth(),
                                                                                          c.resizable ? 450 : c.size.getHeight());
        window->setBounds (moved);
        // Closing hides the window without deleting it, which the second press proves by returning
        // the same pointer.
        window->closeButtonPressed();
        EXPECT_FALSE (window->isVisible());

        press (rig, c.button);
        EXPECT_EQ (c.window (*rig.editor), window) << c.button;
        EXPECT_EQ (window->getBounds(), moved) << c.button;
        EXPECT_TRUE (window->isVisible());
        // After the resize, the content must still cover the whole window.
        EXPECT_EQ (window->getContentComponent()->getLocalBounds(), window->getLocalBounds()) << c.button;
    }
}

TEST (ToolWindowFrame, ResizableWindowsKeepTheirLimits)
{
    kovra::test::WindowRig rig;
    rig.show();
    press (rig, "open_mpc");
    press (rig, "open_ringtracer");

    struct Limits { juce::DocumentWindow* window; juce::Rectangle<int> smallest, largest; };
    const Limits cases[] = {
        { Access::mpcWindow (*rig.editor), { 384, 368 }, { 1600, 1400 } },
        { Access::ringtracerWindow (*rig.editor), { 312, 408 }, { 1400, 1400 } },
    };

    for (const auto& c : cases)
    {
        // setBoundsConstrained clamps to the constrainer; for the MPC window 100x100 rises to
        // 384x368 and 3000x3000 falls to 1600x1400. withZeroOrigin compares sizes only.
        c.window->setBoundsConstrained ({ 0, 0, 100, 100 });
        EXPECT_EQ (c.window->getBounds().withZeroOrigin(), c.smallest);
        c.window->setBoundsConstrained ({ 0, 0, 3000, 3000 });
        EXPECT_EQ (c.window->getBounds().withZeroOrigin(), c.largest);
    }
}

TEST (ToolWindowFrame, FindMissingBuildsAFreshWindowEachTime)
{
    kovra::test::WindowRig rig;
    rig.show();

    press (rig, "find_missing_files");
    auto* first = Access::missingFilesWindow (*rig.editor);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getName(), "Kovra / Find missing files");
    EXPECT_EQ (first->getContentComponent()->getBounds(), juce::Rectangle<int> (0, 0, 700, 440));
    EXPECT_TRUE (first->isResizable());
    EXPECT_EQ (first->getConstrainer()->getMinimumWidth(), 580);
    EXPECT_EQ (first->getConstrainer()->getMaximumHeight(), 900);

    press (rig, "find_missing_files");
    // first is only compared by address here, never dereferenced after the second press.
    EXPECT_NE (Access::missingFilesWindow (*rig.editor), first);
    EXPECT_TRUE (Access::missingFilesWindow (*rig.editor)->isVisible());
}

TEST (ToolWindowFrame, ClosingTheEditorMidGestureDeletesEveryWindowAndLeavesEverythingIdle)
{
    kovra::test::TempFolder folder;
    // The processor is built before the rig and moved into it, so p keeps referring to the one the
    // editor drives.
    auto processor = std::make_unique<KovraAudioProcessor> (false);
    auto& p = *processor;
    ASSERT_TRUE (p.loadSlot (0, kovra::test::writeRampWav (folder.file ("loop.wav"), 48000), false).wasOk());
    ASSERT_TRUE (p.activateSlot (0).wasOk());
    p.playing.store (true);

    kovra::test::WindowRig rig (std::move (processor));
    rig.show();
    for (const auto* id : { "open_mpc", "open_ringtracer", "about", "find_missing_files" })
        press (rig, id);

    // A search of a large folder is running, a pad capture and a circle recording are held.
    auto& missing = Access::missingFilesWindow (*rig.editor)->getPanel();
    missing.searchFolder (juce::File ("/usr"));

    // Only the window in front receives the pointer.
    Access::mpcWindow (*rig.editor)->toFront (false);
    auto& mpc = Access::mpcWindow (*rig.editor)->getPanel();
    kovra::test::PeerMouse padMouse (mpc);
    const auto mpcLayout = kovra::mpc::layoutFor (mpc.getWidth(), mpc.getHeight());
    // The press goes through the window's peer, so it reaches the pad only because the MPC window
    // was brought to the front.
    padMouse.down (kovra::mpc::padBounds (mpcLayout.pads, 2, 4).getCentre());
    ASSERT_EQ (p.captureCommand.load(), kovra::capture::sliceOnly (2));

    // One pointer holds the pads; the circle press is handed to the panel directly (no timer
    // tick runs before the editor closes, so nothing ends it early).
    auto& ring = Access::ringtracerWindow (*rig.editor)->getPanel();
    const auto circle = kovra::orbit::layoutFor ((float) ring.getWidth(), (float) ring.getHeight()).circle;
    const auto now = juce::Time::getCurrentTime();
    ring.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), circle.getCentre(),
                                      juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &ring, &ring,
                                      now, circle.getCentre(), now, 1, false));
    ASSERT_EQ (p.ringtracerCursorFile.load(), 0);
    // The pad capture and the circle recording hold the two open transactions that the close must
    // unwind to 0.
    ASSERT_EQ (ProcessorProbe::transactionDepth (p), 2);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    rig.close();
    // Bounds the close to 2000 ms while the search of /usr is still running.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0);

    EXPECT_EQ (ProcessorProbe::transactionDepth (p), 0);
    // Idle is -1 for the command, cursor and file indices, and a negative decay value.
    EXPECT_EQ (p.captureCommand.load(), -1);
    EXPECT_FALSE (p.captureActive.load());
    EXPECT_EQ (p.ringtracerCursorFile.load(), -1);
    EXPECT_EQ (p.fileCaptureIndex.load(), -1);
    EXPECT_LT (p.decayCaptureValue.load(), 0.0f);
    // No DocumentWindow may remain on the desktop once the editor is gone.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        EXPECT_EQ (dynamic_cast<juce::DocumentWindow*> (juce::Desktop::getInstance().getComponent (i)), nullptr);
}

TEST (ToolWindowFrame, KeysInThePadAndCircleWindowsMoveTheStartOffsetAsInTheMainWindow)
{
    kovra::test::WindowRig rig;
    rig.show();
    press (rig, "open_mpc");
    press (rig, "open_ringtracer");
    // Starting from 0 makes the wrap below predictable: right gives 1, and two lefts give 0 and
    // then wrap to total - 1, e.g. 63 with 4 bars of 16 steps.
    rig.processor.startOffset.store (0);

    // Opening a window gives its panel the focus, not the window or a button.
    auto& ringPanel = Access::ringtracerWindow (*rig.editor)->getPanel();
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &ringPanel);

    // Pressing the opener of a window that is already open brings it forward and gives its panel
    // the focus again.
    press (rig, "open_mpc");
    auto& mpcPanel = Access::mpcWindow (*rig.editor)->getPanel();
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &mpcPanel);
    auto* mpcPeer = Access::mpcWindow (*rig.editor)->getPeer();
    // The key is delivered through the window's peer, as the system would deliver it, and must be
    // reported handled.
    EXPECT_TRUE (mpcPeer->handleKeyPress (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (rig.processor.startOffset.load(), 1);

    press (rig, "open_ringtracer");
    auto* ringPeer = Access::ringtracerWindow (*rig.editor)->getPeer();
    EXPECT_TRUE (ringPeer->handleKeyPress (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_TRUE (ringPeer->handleKeyPress (juce::KeyPress (juce::KeyPress::leftKey)));
    const int total = 16 * rig.processor.workspaceBars.load();
    EXPECT_EQ (rig.processor.startOffset.load(), total - 1);

    // Return reaches neither "Clear" nor the lane: the panel has the focus, not a button.
    rig.processor.setFileStep (0, 3);
    // File 0's step stays 3 only if Return reaches no control of the panel.
    ringPeer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (20);
    EXPECT_EQ (rig.processor.fileSteps[0].load(), 3);

    // With the main window gone, a forwarded key is not handled.
    const auto forward = mpcPanel.onKeyPress;
    rig.close();
    EXPECT_FALSE (forward (juce::KeyPress (juce::KeyPress::rightKey)));
}

TEST (ToolWindowFrame, AToolWindowsTooltipAppearsInTheMainWindowsStatusLine)
{
    kovra::test::WindowRig rig;
    rig.show();
    press (rig, "open_mpc");
    press (rig, "about");

    Access::mpcWindow (*rig.editor)->toFront (false);
    auto& mpc = Access::mpcWindow (*rig.editor)->getPanel();
    kovra::test::PeerMouse (mpc).move ({ 5, mpc.getHeight() - 5 });
    // The hover hint is read after a tick, not straight after the move.
    rig.tick();
    EXPECT_EQ (Access::hoverHint (*rig.editor), mpc.getTooltip());

    Access::aboutWindow (*rig.editor)->toFront (false);
    auto& about = Access::aboutWindow (*rig.editor)->getPanel();
    kovra::test::PeerMouse (about).move ({ 300, 285 });
    rig.tick();
    // The point (300, 285) in the About panel is expected to carry this fixed hint rather than the
    // panel's own tooltip.
    EXPECT_EQ (Access::hoverHint (*rig.editor), "Open the Velq user area for downloads and updates.");
}
