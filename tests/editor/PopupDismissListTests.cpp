// The lists of the main window: the click that closes one edits nothing under it, in the main
// window or a tool window, and the shields it raised go when it closes.
#include "tests/editor/PopupDismissRig.h"

#include "tools/OrbitGeometry.h"
#include "tools/OrbitPanel.h"
#include "tools/MpcGeometry.h"
#include "tools/MpcPanel.h"

#include <gtest/gtest.h>

using namespace kovra::test;
using namespace kovra::test::dismiss;
using Access = EditorTestAccess;

namespace
{
/** A point of area, at the first of a few places in it (fractions of its width and height)
    that the open list does not cover. */
juce::Point<int> pointBesideMenu (BankRig& r, juce::Rectangle<int> area, std::initializer_list<juce::Point<float>> places)
{
    auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    const auto menuArea = menu != nullptr ? r.editor().getLocalArea (nullptr, menu->getScreenBounds()) : juce::Rectangle<int>();

    for (const auto f : places)
    {
        const auto p = area.getRelativePoint (f.x, f.y);
        if (! menuArea.contains (p))
            return p;
    }

    ADD_FAILURE() << "the list covers " << area.toString();
    return {};
}

void expectSpaceStartsPlayback (BankRig& r)
{
    r.rig.pressKey (juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_TRUE (r.processor().playing.load()) << "the window's keys work after the list closed";
    r.processor().playing.store (false);
}
} // namespace

// The framework closes a list on a press outside it and hands the press on: a click meant to
// close the list toggled a REVERSE step or set a matrix cell as well.
TEST (PopupDismiss, TheClickThatClosesAListEditsNothingUnderIt)
{
    struct Target
    {
        const char* what;
        juce::Rectangle<int> (*area) (const kovra::gesture::Areas&);
        std::initializer_list<juce::Point<float>> places;
    };

    // The matrix cells are off its diagonals, where a new session's cells already are.
    const Target targets[] = {
        { "a REVERSE step", [] (const kovra::gesture::Areas& a) { return a.reverseLane; }, { { 0.1f, 0.5f }, { 0.5f, 0.5f }, { 0.9f, 0.5f } } },
        { "a matrix cell", [] (const kovra::gesture::Areas& a) { return a.matrix; }, { { 0.5f, 0.1f }, { 0.1f, 0.5f }, { 0.9f, 0.5f } } },
    };

    for (const char* list : { "matrix_slices", "mouse_quantize", "workspace_bars", "launch_mode", "file_loop_bars", "file_portion" })
    {
        for (const auto& target : targets)
        {
            SCOPED_TRACE (juce::String (list) + " closed by a click on " + target.what);
            auto r = standaloneBank();
            // A loop longer than the matrix offers sections to choose from.
            r->processor().setSlotLoopBars (0, 4);
            r->rig.tick();
            r->processor().clearEditHistory();
            const auto before = everything (*r);

            r->rig.click (r->centreOf (list));
            ASSERT_TRUE (pumpMessagesUntil (listOpen)) << "the list opened";
            const auto point = pointBesideMenu (*r, target.area (r->areas()), target.places);

            r->rig.mouseDown (point);
            pumpMessages (60);
            EXPECT_EQ (Access::gestureCode (r->editor()), kovra::gesture::Code::none) << "the click started a gesture";
            r->rig.mouseUp (point);
            ASSERT_TRUE (pumpMessagesUntil ([] { return ! listOpen(); }));
            r->rig.tick();

            EXPECT_TRUE (everything (*r) == before) << "the click edited what lay under the list";

            // The next press is the user's own again.
            r->rig.mouseDown (point);
            EXPECT_NE (Access::gestureCode (r->editor()), kovra::gesture::Code::none);
            r->rig.mouseUp (point);
            expectSpaceStartsPlayback (*r);
        }
    }
}

// A local preset button recalls on its release: the press that closed a list must not arm it.
TEST (PopupDismiss, TheClickThatClosesAListRecallsNoLocalPreset)
{
    auto r = standaloneBank();
    auto& preset = Access::presetButton (r->editor(), 3);
    const juce::String recalled ("Local preset 3 empty.");

    r->rig.click (r->centreOf ("workspace_bars"));
    ASSERT_TRUE (pumpMessagesUntil (listOpen)) << "the list opened";
    const auto point = pointBesideMenu (*r, r->editor().getLocalArea (&preset, preset.getLocalBounds()), { { 0.5f, 0.5f } });
    r->rig.mouseDown (point);
    pumpMessages (60);
    r->rig.mouseUp (point);
    ASSERT_TRUE (pumpMessagesUntil ([] { return ! listOpen(); }));
    EXPECT_NE (r->status(), recalled) << "the click that closed the list reached the preset";

    r->rig.click (point);
    EXPECT_EQ (r->status(), recalled) << "the next click is the user's own";
}

// The lists are modal for every window of the program: a click in a tool window that closes
// a list of the main window goes on to the tool window as well.
TEST (PopupDismiss, TheClickThatClosesAListEditsNothingInAToolWindow)
{
    struct Target
    {
        const char* what;
        const char* opener;
        std::function<juce::Component& (KovraAudioProcessorEditor&)> panel;
        std::function<juce::Point<int> (juce::Component&)> point;
        juce::ModifierKeys button;
    };

    const Target targets[] = {
        { "a step of the circle recorder's grid", "open_ringtracer",
          [] (KovraAudioProcessorEditor& e) -> juce::Component& { return Access::ringtracerWindow (e)->getPanel(); },
          [] (juce::Component& panel)
          {
              const auto grid = kovra::orbit::layoutFor ((float) panel.getWidth(), (float) panel.getHeight()).grid;
              return grid.getRelativePoint (0.3f, 0.8f).roundToInt();
          },
          juce::ModifierKeys::leftButtonModifier },
        { "the pad recorder's repeat strip, right button", "open_mpc",
          [] (KovraAudioProcessorEditor& e) -> juce::Component& { return Access::mpcWindow (e)->getPanel(); },
          [] (juce::Component& panel) { return kovra::mpc::layoutFor (panel.getWidth(), panel.getHeight()).strip.getCentre(); },
          juce::ModifierKeys::rightButtonModifier },
    };

    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.what);
        auto r = standaloneBank();
        r->rig.findAs<juce::Button> (target.opener)->triggerClick();
        pumpMessages (20);
        auto& panel = target.panel (r->editor());
        ASSERT_TRUE (pumpMessagesUntil ([&panel] { return panel.isShowing(); }));
        settleShownWindow (*panel.getTopLevelComponent());
        const auto before = everything (*r);

        r->rig.click (r->centreOf ("workspace_bars"));
        ASSERT_TRUE (pumpMessagesUntil (listOpen)) << "the list opened";
        clickThroughPeer (panel, target.point (panel), 60, target.button);
        ASSERT_TRUE (pumpMessagesUntil ([] { return ! listOpen(); }));
        r->rig.tick();

        EXPECT_TRUE (everything (*r) == before) << "the click edited the tool window's lane";

        // The next click is the user's own again.
        clickThroughPeer (panel, target.point (panel), 60, target.button);
        r->rig.tick();
        EXPECT_FALSE (everything (*r) == before);
    }
}

// A shield left behind would swallow the user's next click: each way of closing a list takes
// them all away.
TEST (PopupDismiss, TheShieldsGoHoweverAListCloses)
{
    const auto toMenu = [] (const juce::KeyPress& key)
    {
        auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        ASSERT_NE (menu, nullptr);
        menu->getPeer()->handleKeyPress (key);
    };

    struct Way
    {
        const char* what;
        std::function<void (BankRig&)> close;
    };

    const Way ways[] = {
        { "Escape", [toMenu] (BankRig&) { toMenu (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "picking an item", [toMenu] (BankRig&)
          {
              toMenu (juce::KeyPress (juce::KeyPress::downKey));
              toMenu (juce::KeyPress (juce::KeyPress::returnKey));
          } },
        { "a click on its own box", [] (BankRig& r) { clickThroughPeer (*r.rig.find ("workspace_bars"), r.rig.find ("workspace_bars")->getLocalBounds().getCentre(), 60); } },
        { "its window closing", [] (BankRig& r) { r.rig.close(); } },
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.what);
        auto r = standaloneBank();
        openMainList (*r);
        ASSERT_TRUE (pumpMessagesUntil (listOpen)) << "the list opened";
        ASSERT_TRUE (shieldsUp());
        // A list closes itself once no window of the program has the focus: the shields take none.
        pumpMessages (100);
        ASSERT_TRUE (listOpen()) << "the list stays open under the shields";

        way.close (*r);
        EXPECT_TRUE (pumpMessagesUntil ([] { return ! listOpen(); })) << "the list closed";
        EXPECT_TRUE (pumpMessagesUntil ([] { return ! shieldsUp(); })) << "the shields went";
        pumpMessages (100);
        EXPECT_FALSE (listOpen()) << "the list did not open again";
    }
}

// While the press that closed a list is held, another pointer (a tablet's pen, a touch) may
// press: until that first press is let go the shields stay, and its presses reach nothing.
TEST (PopupDismiss, TheShieldsStayUntilTheClosingPressIsLetGo)
{
    auto r = standaloneBank();
    openMainList (*r);
    ASSERT_TRUE (pumpMessagesUntil (listOpen)) << "the list opened";
    const auto closing = pointBesideMenu (*r, r->areas().reverseLane, { { 0.1f, 0.5f }, { 0.5f, 0.5f }, { 0.9f, 0.5f } });
    const auto random = r->centreOf (Access::sliceOrderRandomButton (r->editor()));
    const auto before = everything (*r);

    r->rig.mouseDown (closing);
    ASSERT_TRUE (pumpMessagesUntil ([] { return ! listOpen(); })) << "the press closed the list";
    for (int click = 0; click < 2; ++click)
    {
        secondPointerClick (r->editor(), random);
        pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 50);
    }
    r->rig.tick();
    EXPECT_TRUE (everything (*r) == before) << "the pen's click reached the window while the closing press was held";
    EXPECT_TRUE (shieldsUp());

    r->rig.mouseUp (closing);
    EXPECT_TRUE (pumpMessagesUntil ([] { return ! shieldsUp(); })) << "the shields went with the release";
    secondPointerClick (r->editor(), random);
    r->rig.tick();
    EXPECT_FALSE (everything (*r) == before) << "the pen's next click is the user's own";
}
