// The click that closes a list, into any window of the program and whichever way it comes,
// presses no control under it. The X headers come with the framework's window-system
// declarations: input sent through the server goes on the framework's own connection, in order
// with its own requests. The test framework comes first: the X headers' macros would break its
// declarations.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "tests/editor/PopupDismissRig.h"
#include "tests/support/WindowManager.h"
#include "tools/MpcGeometry.h"
#include "tools/MpcPanel.h"
#include "tools/OrbitGeometry.h"
#include "tools/OrbitPanel.h"

#include <X11/extensions/XTest.h>
#include <sstream>

using namespace kovra::test;
using namespace kovra::test::dismiss;
using Access = EditorTestAccess;

namespace
{
/** A list or menu shows: the topmost modal component is no call-out box. */
bool menuShown()
{
    auto* top = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    return top != nullptr && dynamic_cast<juce::CallOutBox*> (top) == nullptr;
}

/** What the tool windows did outside the program: links opened, folder choosers shown. */
struct Outside
{
    int links = 0, choosers = 0;
};

Outside outside;

/** The call-out boxes inside c. */
int callOutsIn (juce::Component& c)
{
    int count = dynamic_cast<juce::CallOutBox*> (&c) != nullptr ? 1 : 0;
    for (auto* child : c.getChildren())
        count += callOutsIn (*child);
    return count;
}

/** What a click on the targets below changes, but for opening a list: the session, the undo
    history, the slot being edited, a capture of the pad recorder, the file sequence, the tool
    windows shown and their places, call-outs shown, and what went outside the program. */
juce::String userVisibleState (BankRig& r)
{
    auto& p = r.processor();
    juce::String state = everything (r) + " undo " + juce::String ((int) p.hasUndoStep()) + " slot " + juce::String (p.editedSlot.load())
                       + " capture " + juce::String (p.captureCommand.load()) + " sequence " + juce::String ((int) p.fileSequenceEnabled.load());

    for (const auto step : r.fileSteps())
        state << " " << step;

    int callOuts = callOutsIn (r.editor());
    for (auto* window : Access::shownToolWindows (r.editor()))
    {
        state << " " << window->getName() << " " << window->getBounds().toString();
        callOuts += callOutsIn (*window);
    }

    return state + " call-outs " + juce::String (callOuts) + " links " + juce::String (outside.links) + " choosers "
         + juce::String (outside.choosers);
}

juce::Point<int> centreOfComponent (juce::Component& c)
{
    return c.getLocalBounds().getCentre();
}

/** A fifth of the way along a slider's track: a press there moves its value. */
juce::Point<int> nearTrackStart (juce::Component& slider)
{
    return trackArea (dynamic_cast<juce::Slider&> (slider)).getRelativePoint (0.2f, 0.5f);
}

/** A press at p of target, held while the windows go on working (whileHeld runs then), dragged
    by `drag` and released, all through target's window peer. */
void pressThroughPeer (juce::Component& target, juce::Point<int> p, juce::Point<int> drag, juce::ModifierKeys button,
                       const std::function<void()>& whileHeld)
{
    auto* peer = target.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto send = [&] (juce::Point<int> at, juce::ModifierKeys mods)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->getComponent().getLocalPoint (&target, at).toFloat(),
                                mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };
    send (p, {});
    send (p, button);
    pumpMessages (60);
    whileHeld();
    if (! drag.isOrigin())
        send (p + drag, button);
    send (p + drag, {});
}

/** Stands in for a window manager that raises a window at a click into it: it holds the press
    with a grab of the window's buttons, raises the window (the server sends the window a
    configure event, which the framework takes for a drag of the window's title bar and so closes
    an open list), then lets the press go on to the window. It speaks to the server on a
    connection of its own, as a window manager does. */
class RaisingWindowManager
{
public:
    explicit RaisingWindowManager (::Window windowToRaise) : connection (XOpenDisplay (nullptr)), window (windowToRaise)
    {
        XGrabButton (connection, AnyButton, AnyModifier, window, False, ButtonPressMask, GrabModeSync, GrabModeAsync, None, None);
        XSync (connection, False);
    }

    ~RaisingWindowManager()
    {
        XUngrabButton (connection, AnyButton, AnyModifier, window);
        XCloseDisplay (connection);
    }

    void raiseAtThePress()
    {
        XEvent press {};
        // The server forwards the press at once on a quiet machine; only a loaded one is slow.
        const auto end = juce::Time::getMillisecondCounter() + 20000;
        while (! XCheckWindowEvent (connection, window, ButtonPressMask, &press))
        {
            ASSERT_LT (juce::Time::getMillisecondCounter(), end) << "the press reached the window manager: " << whereThePressWent();
            juce::Thread::sleep (1);
        }

        XWindowAttributes attributes {};
        XGetWindowAttributes (connection, window, &attributes);
        XEvent configure {};
        configure.xconfigure.type = ConfigureNotify;
        configure.xconfigure.event = window;
        configure.xconfigure.window = window;
        configure.xconfigure.x = attributes.x;
        configure.xconfigure.y = attributes.y;
        configure.xconfigure.width = attributes.width;
        configure.xconfigure.height = attributes.height;
        XSendEvent (connection, window, False, StructureNotifyMask, &configure);
        XAllowEvents (connection, ReplayPointer, CurrentTime);
        XSync (connection, False);
    }

private:
    /** Where the pointer is, the window under it there and where the window to raise stands. */
    std::string whereThePressWent() const
    {
        ::Window root = 0, under = 0, child = 0;
        int x = 0, y = 0, inX = 0, inY = 0, left = 0, top = 0;
        unsigned int buttons = 0;
        XQueryPointer (connection, DefaultRootWindow (connection), &root, &under, &x, &y, &inX, &inY, &buttons);
        XWindowAttributes attributes {};
        XGetWindowAttributes (connection, window, &attributes);
        XTranslateCoordinates (connection, window, DefaultRootWindow (connection), 0, 0, &left, &top, &child);
        std::ostringstream out;
        out << "the pointer at " << x << "," << y << " is over window " << under << "; the window " << window << " stands at "
            << left << "," << top << " " << attributes.width << "x" << attributes.height
            << (attributes.map_state == IsViewable ? "" : ", not viewable");
        return out.str();
    }

    ::Display* connection;
    ::Window window;
    JUCE_DECLARE_NON_COPYABLE (RaisingWindowManager)
};

/** A hand's click where the pointer is over target, as it comes through a window manager that
    raises the window it lands in. */
void clickIntoARaisedWindow (juce::Component& target, juce::ModifierKeys button, const std::function<void()>& whileHeld)
{
    RaisingWindowManager windowManager ((::Window) kovra::test::wm::windowOf (target));
    clickThroughTheServer (button, 60, [&windowManager] { windowManager.raiseAtThePress(); }, whileHeld);
}

/** A quick click where the pointer is over target, through a window manager that raises the
    window it lands in, that the program reads only once it is over. */
void quickClickIntoARaisedWindow (juce::Component& target, juce::ModifierKeys button)
{
    RaisingWindowManager windowManager ((::Window) kovra::test::wm::windowOf (target));
    quickClickThroughTheServer (button, [&windowManager] { windowManager.raiseAtThePress(); });
}

/** Opens a tool window by its button in the main window. */
template <typename Window>
Window& openTool (BankRig& r, const char* opener, Window* (*windowOf) (const KovraAudioProcessorEditor&))
{
    r.rig.findAs<juce::Button> (opener)->triggerClick();
    const auto shown = [&r, windowOf]
    {
        auto* window = windowOf (r.editor());
        return window != nullptr && window->isShowing();
    };
    EXPECT_TRUE (pumpMessagesUntil (shown)) << opener;
    settleShownWindow (*windowOf (r.editor()));
    return *windowOf (r.editor());
}

OrbitPanel& openCircleRecorder (BankRig& r)
{
    return openTool (r, "open_ringtracer", &Access::ringtracerWindow).getPanel();
}

/** The circle recorder open over a file lane of steps on the second file. */
void circleRecorderOverSteps (BankRig& r)
{
    for (auto& step : r.processor().fileSteps)
        step.store (1);
    openCircleRecorder (r);
}

/** The pad recorder open while the transport plays: it captures only then. */
void padRecorderPlaying (BankRig& r)
{
    r.processor().playing.store (true);
    openTool (r, "open_mpc", &Access::mpcWindow);
}

void aboutWindow (BankRig& r)
{
    openTool (r, "about", &Access::aboutWindow).getPanel().openAddress = [] (const juce::String&) { ++outside.links; };
}

/** The window of a session whose second file went missing. */
void missingFilesWindow (BankRig& r)
{
    r.folder.file ("l1.wav").deleteFile();
    r.rig.tick();
    auto& panel = openTool (r, "find_missing_files", &Access::missingFilesWindow).getPanel();
    panel.folderChooserLauncher = [] (juce::FileChooser&, const juce::File&, std::function<void (const juce::File&)>) { ++outside.choosers; };
}

juce::Component& circlePanel (BankRig& r)
{
    return Access::ringtracerWindow (r.editor())->getPanel();
}

juce::Component& padPanel (BankRig& r)
{
    return Access::mpcWindow (r.editor())->getPanel();
}

juce::Component& missingFilesPanel (BankRig& r)
{
    return Access::missingFilesWindow (r.editor())->getPanel();
}

kovra::orbit::Layout circleLayout (juce::Component& panel)
{
    return kovra::orbit::layoutFor ((float) panel.getWidth(), (float) panel.getHeight());
}

kovra::mpc::Layout padLayout (juce::Component& panel)
{
    return kovra::mpc::layoutFor (panel.getWidth(), panel.getHeight());
}
} // namespace

// The framework hands the press that closes a list on to whatever lies under it: buttons,
// sliders, rows and other lists' boxes acted on a click meant only to close a list, in the
// window of the list and in the others. "clear" even emptied the undo history.
TEST (PopupDismiss, TheClickThatClosesAListPressesNoControl)
{
    enum class Way
    {
        throughPeer,
        intoARaisedWindow,
        quickIntoARaisedWindow
    };
    constexpr auto raised = Way::intoARaisedWindow;

    struct Target
    {
        const char* what;
        std::function<void (BankRig&)> prepare;
        std::function<juce::Component& (BankRig&)> target;
        std::function<juce::Point<int> (juce::Component&)> point;
        juce::Point<int> drag {};
        /** How the click comes: through the window's peer, or through the X server into a window
            that a window manager raises at the click, as every click in a tool window comes while
            a list of the main window shows; a quick one there is read only once it is over. */
        Way way = Way::throughPeer;
        juce::ModifierKeys button { juce::ModifierKeys::leftButtonModifier };
        std::function<void (BankRig&)> openList = openMainList;
    };

    const auto nothing = [] (BankRig&) {};
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier), right (juce::ModifierKeys::rightButtonModifier);
    const auto gridPoint = [] (juce::Component& panel) { return circleLayout (panel).grid.getRelativePoint (0.3f, 0.8f).roundToInt(); };
    const auto circlePoint = [] (juce::Component& panel) { return circleLayout (panel).circle.getRelativePoint (0.3f, 0.5f).roundToInt(); };
    const auto padPoint = [] (juce::Component& panel) { return padLayout (panel).pads.getCentre(); };
    const auto stripPoint = [] (juce::Component& panel) { return padLayout (panel).strip.getCentre(); };
    const auto button = [] (juce::Component& (*panel) (BankRig&), const char* text)
    {
        return [panel, text] (BankRig& r) -> juce::Component& { return buttonCalled (panel (r), text); };
    };

    const Target targets[] = {
        { "a lane's \"random\"", nothing, [] (BankRig& r) -> juce::Component& { return Access::sliceOrderRandomButton (r.editor()); },
          centreOfComponent },
        { "the file list's \"clear\"", [] (BankRig& r) { r.list().selectRow (1); },
          [] (BankRig& r) -> juce::Component& { return Access::fileClearButton (r.editor()); }, centreOfComponent },
        { "a file row", nothing, [] (BankRig& r) -> juce::Component& { return r.list(); },
          [] (juce::Component& list) { return dynamic_cast<juce::ListBox&> (list).getRowPosition (1, true).getCentre(); } },
        { "another list's box", nothing, [] (BankRig& r) -> juce::Component& { return *r.rig.find ("launch_mode"); }, centreOfComponent },
        { "a slider in a popup",
          [] (BankRig& r) { ASSERT_NE (openPopup<FilePopup> (r, [] (KovraAudioProcessorEditor& e) { Access::openFilePopup (e, 1); }), nullptr); },
          [] (BankRig& r) -> juce::Component& { return *findById<juce::Slider> (r.editor(), "popup_file_pitch"); }, nearTrackStart,
          { 40, 0 }, // the popups' sliders move by dragging only
          Way::throughPeer, left,
          [] (BankRig& r)
          {
              auto& list = *findById<juce::ComboBox> (r.editor(), "popup_loop_bars");
              clickThroughPeer (list, list.getLocalBounds().getCentre());
          } },

        // The tool windows, every control that takes a press.
        { "a step of the circle recorder's grid", circleRecorderOverSteps, circlePanel, gridPoint, {}, raised },
        // Its press and release both wait in the queue behind the configure that closes the list.
        { "a step of the circle recorder's grid, a quick click", circleRecorderOverSteps, circlePanel, gridPoint, {}, Way::quickIntoARaisedWindow },
        { "the circle recorder's grid, right button", circleRecorderOverSteps, circlePanel, gridPoint, {}, raised, right },
        { "the circle recorder's circle", circleRecorderOverSteps, circlePanel, circlePoint, {}, raised },
        { "the circle recorder's \"Clear\"", circleRecorderOverSteps, button (circlePanel, "Clear"), centreOfComponent, {}, raised },
        { "the circle recorder's \"Setup\"", circleRecorderOverSteps, button (circlePanel, "Setup"), centreOfComponent, {}, raised },
        // A list of the main window shown over the setup of the circle recorder, which stays open.
        { "a slider in the circle recorder's setup",
          [] (BankRig& r)
          {
              openCircleRecorder (r).showSetup();
              pumpMessages (settleMilliseconds);
          },
          [] (BankRig& r) -> juce::Component& { return nthSlider (*findInside<juce::CallOutBox> (circlePanel (r))->getChildComponent (0), 1); },
          nearTrackStart, {}, raised, left, [] (BankRig& r) { r.rig.findAs<juce::ComboBox> ("workspace_bars")->showPopup(); } },
        { "a pad of the pad recorder", padRecorderPlaying, padPanel, padPoint, {}, raised },
        { "the pad recorder's repeat strip", padRecorderPlaying, padPanel, stripPoint, {}, raised },
        { "the pad recorder's repeat strip, right button", padRecorderPlaying, padPanel, stripPoint, {}, raised, right },
        { "the pad recorder's \"Close\"", padRecorderPlaying, button (padPanel, "Close"), centreOfComponent, {}, raised },
        { "the about window's link", aboutWindow,
          [] (BankRig& r) -> juce::Component& { return *findById<juce::Button> (Access::aboutWindow (r.editor())->getPanel(), "about_downloads"); },
          centreOfComponent, {}, raised },
        { "the missing-files window's \"Choose folder...\"", missingFilesWindow, button (missingFilesPanel, "Choose folder..."),
          centreOfComponent, {}, raised },
        { "the missing-files window's \"Continue / Close\"", missingFilesWindow, button (missingFilesPanel, "Continue / Close"),
          centreOfComponent, {}, raised },
        { "a list box of the missing-files window", missingFilesWindow,
          [] (BankRig& r) -> juce::Component& { return Access::missingFilesWindow (r.editor())->getPanel().getMatchBox (0); },
          centreOfComponent, {}, raised },
    };

    for (const auto& t : targets)
    {
        SCOPED_TRACE (t.what);
        outside = {};
        auto r = standaloneBank();
        // An edit the user can still undo.
        r->processor().beginEditTransaction();
        r->processor().startOffset.store (r->processor().startOffset.load() + 3);
        r->processor().endEditTransaction();

        t.prepare (*r);
        auto& target = t.target (*r);
        const auto point = t.point (target);

        // A list that closed by itself before the click (on a loaded machine the server's late
        // answer to a tool window's showing closes it) is opened again, as a user would.
        for (int attempt = 0; attempt == 0 || (attempt < 3 && ! menuShown()); ++attempt)
        {
            t.openList (*r);
            ASSERT_TRUE (pumpMessagesUntil (menuShown)) << "the list opened";
            movePointerTo (target.localPointToGlobal (point));
        }
        ASSERT_TRUE (menuShown()) << "the list is open at the click";
        expectBesideTheList (target, point);
        const auto before = userVisibleState (*r);

        bool changedWhileHeld = false;
        const auto watchWhileHeld = [&] { changedWhileHeld = changedWhileHeld || userVisibleState (*r) != before; };
        const auto press = [&]
        {
            if (t.way == Way::intoARaisedWindow)
                clickIntoARaisedWindow (target, t.button, watchWhileHeld);
            else if (t.way == Way::quickIntoARaisedWindow)
                quickClickIntoARaisedWindow (target, t.button);
            else
                pressThroughPeer (target, point, t.drag, t.button, watchWhileHeld);
        };

        press();
        EXPECT_TRUE (pumpMessagesUntil ([] { return ! menuShown(); })) << "the click closed the list";
        EXPECT_TRUE (pumpMessagesUntil ([] { return ! shieldsUp(); })) << "the shields went";
        r->rig.tick();
        EXPECT_FALSE (changedWhileHeld) << "the press that closed the list pressed the control";
        EXPECT_TRUE (userVisibleState (*r) == before) << "the click that closed the list pressed the control";
        EXPECT_FALSE (menuShown()) << "the click that closed the list opened another";

        // The next click is the user's own. Sooner, at the same place, it would make a double
        // click with the press that closed the list, as the framework counts clicks.
        pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 50);
        press();
        pumpMessages (20);
        r->rig.tick();
        EXPECT_TRUE (changedWhileHeld || userVisibleState (*r) != before || menuShown()) << "the next click did nothing";
        closePopups();
        parkThePointer();
        ASSERT_TRUE (pumpMessagesUntil ([] { return ! listOpen(); })) << "nothing modal is left for the next row";
    }
}
