// The X headers come with the framework's window-system declarations: input sent through the
// server goes on the framework's own connection, in order with its own requests. The test
// framework comes first: the X headers' macros would break its declarations.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/logic/SessionFiles.h"
#include "tests/editor/PopupRig.h"
#include "tests/support/WindowManager.h"
#include "tools/MpcGeometry.h"
#include "tools/MpcPanel.h"
#include "tools/OrbitGeometry.h"
#include "tools/OrbitPanel.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <X11/extensions/XTest.h>

using namespace kovra::test;
using Access = EditorTestAccess;

namespace
{
const juce::KeyPress escapeKey (juce::KeyPress::escapeKey);

// A call-out box ignores a dismissal in its first 200 ms, so that the click that opened it
// cannot close it again.
constexpr int settleMilliseconds = 260;

template <typename T>
T* openPopup (BankRig& r, const std::function<void (KovraAudioProcessorEditor&)>& show)
{
    show (r.editor());
    pumpMessages (settleMilliseconds);
    return findInside<T> (r.editor());
}

juce::Component* popupOf (juce::Component& c)
{
    return c.findParentComponentOfClass<juce::CallOutBox>();
}

bool popupGone (BankRig& r)
{
    return findInside<juce::CallOutBox> (r.editor()) == nullptr;
}

/** Waits until the server's answers to showing a tool window have been handled. A window's
    first paint sends its bounds to the server once more; the answer (a window with a title bar
    configured), like the answers to showing it and to what the program does as the focus moves
    to it, closes a list of the program's that is open by then. The paint is made now rather
    than waited for, so that a loaded machine changes nothing. */
void settleShownWindow (juce::Component& window)
{
    window.getPeer()->performAnyPendingRepaintsNow();
    pumpMessages (settleMilliseconds);
    kovra::test::wm::handleWhatTheServerSent();
    // And the answers to what the program asked while it handled those.
    kovra::test::wm::handleWhatTheServerSent();
}

/** A click of a second pointer (a tablet's pen) while the mouse is held. */
void secondPointerClick (KovraAudioProcessorEditor& editor, juce::Point<int> position)
{
    const auto send = [&] (juce::ModifierKeys mods)
    {
        editor.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::pen, position.toFloat(), mods,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };
    send ({});
    send (juce::ModifierKeys::leftButtonModifier);
    pumpMessages();
    send ({});
}

/** A point of the repeat lane (a press there sets a step) that the popup does not cover. */
juce::Point<int> uncoveredLanePoint (BankRig& r, juce::Component& popup)
{
    const auto lane = r.areas().repeatLane;
    const auto box = r.editor().getLocalArea (popupOf (popup), popupOf (popup)->getLocalBounds());

    for (const float f : { 0.1f, 0.5f, 0.9f })
    {
        const juce::Point<int> p (lane.getX() + juce::roundToInt ((float) lane.getWidth() * f), lane.getY() + lane.getHeight() / 4);
        if (! box.contains (p))
            return p;
    }

    ADD_FAILURE() << "the popup covers the repeat lane";
    return {};
}

juce::String sessionDocument (BankRig& r)
{
    return kovra::session::sessionDocumentText (r.processor());
}

juce::String fileSlotState (KovraAudioProcessor& p)
{
    const auto s = p.getSlotSettings (1);
    return juce::String (s.volume) + " " + juce::String (s.pitch) + " " + p.getSamplePaths()[1];
}

juce::String kickState (KovraAudioProcessor& p)
{
    const auto k = p.getKickInfo().settings;
    return juce::String (k.volume) + " " + juce::String (k.in) + " " + juce::String (k.out) + " " + juce::String (k.pitch);
}

juce::String envelopeState (KovraAudioProcessor& p)
{
    const auto d = p.getDecaySettings();
    return juce::String (d.attackMs) + " " + juce::String (d.releaseMs) + " " + juce::String (d.sustain) + " "
         + juce::String (d.minMs) + " " + juce::String (d.maxMs);
}

juce::String metronomeState (KovraAudioProcessor& p)
{
    return juce::String (p.metronomeVolume.load());
}

juce::Slider& nthSlider (juce::Component& popup, int n)
{
    for (auto* child : popup.getChildren())
        if (auto* s = dynamic_cast<juce::Slider*> (child); s != nullptr && n-- == 0)
            return *s;
    ADD_FAILURE() << "no slider " << n;
    static juce::Slider none;
    return none;
}

juce::Button& buttonCalled (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return *button;
    ADD_FAILURE() << "no button " << text;
    static juce::TextButton none;
    return none;
}
} // namespace

// Undo died for the session: the drag's transaction opened at the press and waited for a
// release that a closed popup never reports.
TEST (PopupDismiss, ClosingAPopupMidDragClosesTheDragsTransaction)
{
    enum class Close { escape, outsideClick, selfClose };

    struct Row
    {
        const char* slider;
        std::function<juce::Component* (BankRig&)> open;
        std::function<juce::Slider& (juce::Component&)> find;
        std::function<juce::String (KovraAudioProcessor&)> state;
        int direction;
        bool undoable;
        bool selfCloses;
    };

    const auto filePopup = [] (BankRig& r) -> juce::Component*
    { return openPopup<FilePopup> (r, [] (KovraAudioProcessorEditor& e) { Access::openFilePopup (e, 1); }); };
    const auto kickPopup = [] (BankRig& r) -> juce::Component*
    { return openPopup<KickPopup> (r, [] (KovraAudioProcessorEditor& e) { Access::showKickPopup (e); }); };
    const auto envelopePopup = [] (BankRig& r) -> juce::Component*
    { return openPopup<EnvelopePopup> (r, [] (KovraAudioProcessorEditor& e) { Access::showEnvelopePopup (e); }); };
    const auto metronomePopup = [] (BankRig& r) -> juce::Component*
    { return openPopup<VolumePopup> (r, [] (KovraAudioProcessorEditor& e) { Access::showMetronomePopup (e); }); };

    const auto byId = [] (const char* id)
    {
        return [id] (juce::Component& c) -> juce::Slider&
        {
            auto* s = findById<juce::Slider> (c, id);
            EXPECT_NE (s, nullptr) << id;
            return *s;
        };
    };
    const auto nth = [] (int n) { return [n] (juce::Component& c) -> juce::Slider& { return nthSlider (c, n); }; };

    const Row rows[] = {
        { "file volume", filePopup, nth (0), fileSlotState, -1, true, true },
        { "file pitch", filePopup, byId ("popup_file_pitch"), fileSlotState, 1, true, true },
        { "kick volume", kickPopup, byId ("kick_volume"), kickState, -1, true, false },
        { "kick in", kickPopup, byId ("kick_in"), kickState, 1, true, false },
        { "kick out", kickPopup, byId ("kick_out"), kickState, -1, true, false },
        { "kick pitch", kickPopup, byId ("kick_pitch"), kickState, 1, true, false },
        { "attack", envelopePopup, nth (0), envelopeState, 1, true, false },
        { "release", envelopePopup, nth (1), envelopeState, 1, true, false },
        { "sustain", envelopePopup, nth (2), envelopeState, 1, true, false },
        { "min decay", envelopePopup, nth (3), envelopeState, 1, true, false },
        { "max decay", envelopePopup, nth (4), envelopeState, 1, true, false },
        { "metronome volume", metronomePopup, byId ("metronome_volume"), metronomeState, -1, false, false },
    };

    for (const auto& row : rows)
    {
        for (const auto close : { Close::escape, Close::outsideClick, Close::selfClose })
        {
            if (close == Close::selfClose && ! row.selfCloses)
                continue;

            const auto what = juce::String (row.slider) + (close == Close::escape ? " / Escape"
                                                            : close == Close::outsideClick ? " / outside click" : " / self-close");
            SCOPED_TRACE (what);

            BankRig r (2);
            auto* popup = row.open (r);
            ASSERT_NE (popup, nullptr);
            auto& slider = row.find (*popup);
            const auto before = row.state (r.processor());
            const auto press = r.editor().getLocalPoint (&slider, trackPoint (slider));
            const auto outside = uncoveredLanePoint (r, *popup);

            r.rig.mouseDown (press);
            r.rig.mouseDrag (press + juce::Point<int> (40 * row.direction, -40 * row.direction));
            ASSERT_NE (row.state (r.processor()), before);

            if (close == Close::escape)
                r.rig.pressKey (escapeKey);
            else if (close == Close::outsideClick)
                secondPointerClick (r.editor(), outside);
            else // another file in the popup's slot, as a local preset switched by a MIDI note brings
                ASSERT_TRUE (r.processor().loadSlot (1, r.wav ("other.wav"), false).wasOk());

            ASSERT_TRUE (pumpMessagesUntil ([&r] { return popupGone (r); }));
            r.rig.mouseUp (press);
            r.rig.tick();

            EXPECT_EQ (r.rig.findAs<juce::Button> ("undo_edit")->isEnabled(), row.undoable);
            EXPECT_EQ (r.processor().hasUndoStep(), row.undoable);

            // Undo lives on: the drag's step undoes the drag, and the next edit is a step of its own.
            if (row.undoable)
            {
                ASSERT_TRUE (r.processor().undoLastEdit());
                EXPECT_EQ (row.state (r.processor()), before);
            }

            r.processor().beginEditTransaction();
            r.processor().startOffset.store (r.processor().startOffset.load() + 3);
            r.processor().endEditTransaction();
            EXPECT_TRUE (r.processor().hasUndoStep());

            closePopups();
        }
    }
}

TEST (PopupDismiss, TheClickThatClosesAPopupEditsNothingUnderIt)
{
    struct Case
    {
        const char* popup;
        std::function<juce::Component* (BankRig&)> open;
    };

    const Case cases[] = {
        { "file", [] (BankRig& r) -> juce::Component*
          { return openPopup<FilePopup> (r, [] (KovraAudioProcessorEditor& e) { Access::openFilePopup (e, 1); }); } },
        { "kick", [] (BankRig& r) -> juce::Component*
          { return openPopup<KickPopup> (r, [] (KovraAudioProcessorEditor& e) { Access::showKickPopup (e); }); } },
        { "envelope", [] (BankRig& r) -> juce::Component*
          { return openPopup<EnvelopePopup> (r, [] (KovraAudioProcessorEditor& e) { Access::showEnvelopePopup (e); }); } },
        { "metronome", [] (BankRig& r) -> juce::Component*
          { return openPopup<VolumePopup> (r, [] (KovraAudioProcessorEditor& e) { Access::showMetronomePopup (e); }); } },
        { "local preset settings", [] (BankRig& r) -> juce::Component*
          {
              r.rig.click (r.centreOf (Access::presetButton (r.editor(), 2)), juce::ModifierKeys::rightButtonModifier);
              pumpMessages (settleMilliseconds);
              return findInside<LocalPresetSettings> (r.editor());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.popup);
        BankRig r (2);
        auto* popup = c.open (r);
        ASSERT_NE (popup, nullptr);
        const auto point = uncoveredLanePoint (r, *popup);
        const auto before = sessionDocument (r);

        // A click as a hand makes it: the button stays down while the window goes on working.
        r.rig.mouseDown (point);
        pumpMessages (60);
        r.rig.mouseUp (point);

        EXPECT_TRUE (pumpMessagesUntil ([&r] { return popupGone (r); }));
        r.rig.tick();
        EXPECT_TRUE (sessionDocument (r) == before) << "the click edited what lay under it";
        closePopups();
    }
}

TEST (PopupDismiss, KeysReachTheMainWindowOnceThePresetSettingsClosed)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    BankRig r (2);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    r.rig.click (r.centreOf (Access::presetButton (r.editor(), 2)), juce::ModifierKeys::rightButtonModifier);
    pumpMessages (settleMilliseconds);
    auto* popup = findInside<LocalPresetSettings> (r.editor());
    ASSERT_NE (popup, nullptr);
    auto& name = *findInside<juce::TextEditor> (*popup);
    r.rig.click (r.centreOf (name));
    ASSERT_TRUE (name.hasKeyboardFocus (false));

    for (const auto c : juce::String ("a b"))
        r.rig.pressKey (juce::KeyPress ((int) c, {}, c));

    EXPECT_EQ (name.getText(), "a b");
    EXPECT_FALSE (r.processor().playing.load()) << "the space belongs to the name";

    const auto point = uncoveredLanePoint (r, *popup);
    r.rig.mouseDown (point);
    pumpMessages (60);
    r.rig.mouseUp (point);
    ASSERT_TRUE (pumpMessagesUntil ([&r] { return popupGone (r); }));

    r.rig.pressKey (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_EQ (r.processor().startOffset.load(), 1);
    r.rig.pressKey (juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_TRUE (r.processor().playing.load());
    r.processor().playing.store (false);
}

TEST (PopupDismiss, EscapeClosesThePresetSettingsFromItsNameField)
{
    BankRig r (1);
    const auto info = r.processor().getLocalPresetInfo (2);
    r.rig.click (r.centreOf (Access::presetButton (r.editor(), 2)), juce::ModifierKeys::rightButtonModifier);
    pumpMessages (settleMilliseconds);
    auto* popup = findInside<LocalPresetSettings> (r.editor());
    ASSERT_NE (popup, nullptr);
    auto& name = *findInside<juce::TextEditor> (*popup);
    r.rig.click (r.centreOf (name));
    ASSERT_TRUE (name.hasKeyboardFocus (false));
    r.rig.pressKey (juce::KeyPress ((int) 'x', {}, 'x'));

    r.rig.pressKey (escapeKey);

    EXPECT_TRUE (pumpMessagesUntil ([&r] { return popupGone (r); }));
    EXPECT_EQ (r.processor().getLocalPresetInfo (2), info) << "Escape applies nothing";
    closePopups();
}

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

/** A list is open: the framework's menus are modal while they show. */
bool listOpen()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
}

/** Every lane (matrix cells included) and setting of the session. */
juce::String everything (BankRig& r)
{
    juce::String cells;
    for (const auto cell : r.cells())
        cells << cell << " ";
    return sessionDocument (r) + cells;
}

std::unique_ptr<BankRig> standaloneBank()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto r = std::make_unique<BankRig> (2);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return r;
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

// One click on "Clear" beside the circle recorder's setup closed the setup and cleared the
// whole file lane.
TEST (PopupDismiss, TheClickThatClosesTheCircleRecordersSetupClearsNothing)
{
    auto r = standaloneBank();
    for (size_t i = 0; i < 8; ++i)
        r->processor().fileSteps[i].store ((int) (i % 2));
    r->processor().clearEditHistory();

    r->rig.findAs<juce::Button> ("open_ringtracer")->triggerClick();
    pumpMessages (20);
    auto& panel = Access::ringtracerWindow (r->editor())->getPanel();
    panel.showSetup();
    pumpMessages (settleMilliseconds);
    ASSERT_NE (findInside<juce::CallOutBox> (panel), nullptr);
    // The setup stores its shown values once after it opens; what it stored is the start.
    const auto opened = sessionDocument (*r);
    const auto steps = r->fileSteps();

    clickThroughPeer (panel, buttonCalled (panel, "Clear").getBounds().getCentre(), 60);
    EXPECT_TRUE (pumpMessagesUntil ([&panel] { return findInside<juce::CallOutBox> (panel) == nullptr; }));

    EXPECT_EQ (r->fileSteps(), steps);
    EXPECT_TRUE (sessionDocument (*r) == opened) << "the click edited what lay under the setup";

    // The recorder's window hands the main window's keys on.
    panel.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_TRUE (r->processor().playing.load());
    r->processor().playing.store (false);
}

namespace
{
/** A shield inside c stands in the pointer's way. */
bool shieldUpIn (juce::Component& c)
{
    for (auto* child : c.getChildren())
        if ((child->getComponentID() == "menu_shield" && child->hitTest (0, 0)) || shieldUpIn (*child))
            return true;
    return false;
}

/** A clear shield covers one of the program's windows (they wear one while a list shows). */
bool shieldsUp()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (shieldUpIn (*desktop.getComponent (i)))
            return true;
    return false;
}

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

/** The open list does not cover p (in target's coordinates) on the screen. */
void expectBesideTheList (juce::Component& target, juce::Point<int> p)
{
    auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (menu, nullptr);
    EXPECT_FALSE (menu->getScreenBounds().contains (target.localPointToGlobal (p))) << "the list covers the target";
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

/** The pointer itself goes to a point of the screen: the framework reads it when a list closes.
    The server reports the move as a motion with no button down, which would let go of a press
    sent meanwhile: it is handled before the press. */
void movePointerTo (juce::Point<int> screenPosition)
{
    juce::Desktop::setMousePosition (screenPosition);
    kovra::test::wm::handleWhatTheServerSent();
}

/** The pointer goes out of the way of the windows the next cases open: a list that opens under
    it would take it for a pointer over the list. */
void parkThePointer()
{
    movePointerTo (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea.getBottomRight() - juce::Point<int> (1, 1));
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

::Display* xDisplay()
{
    return juce::XWindowSystem::getInstance()->getDisplay();
}

/** A hand's click through the X server, as a user's comes, where the pointer is: the press, the
    button held for holdMilliseconds while the program goes on working (whileHeld runs then), the
    pointer drifting a pixel, the release. pressSent runs once the press is on its way. */
void clickThroughTheServer (juce::ModifierKeys button, int holdMilliseconds,
                            const std::function<void()>& pressSent, const std::function<void()>& whileHeld)
{
    const auto xButton = button.isRightButtonDown() ? Button3 : Button1;
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        XTestFakeButtonEvent (xDisplay(), xButton, True, CurrentTime);
        XFlush (xDisplay());
    }
    pressSent();
    kovra::test::wm::handleWhatTheServerSent();
    kovra::test::wm::dispatchFor (holdMilliseconds);
    whileHeld();
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        XTestFakeRelativeMotionEvent (xDisplay(), 1, 0, CurrentTime);
        XTestFakeButtonEvent (xDisplay(), xButton, False, CurrentTime);
        XFlush (xDisplay());
    }
    kovra::test::wm::handleWhatTheServerSent();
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
        const auto end = juce::Time::getMillisecondCounter() + 3000;
        while (! XCheckWindowEvent (connection, window, ButtonPressMask, &press))
        {
            ASSERT_LT (juce::Time::getMillisecondCounter(), end) << "the press reached the window manager";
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
        XFlush (connection);
    }

private:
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

void openMainList (BankRig& r)
{
    r.rig.click (r.centreOf ("workspace_bars"));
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
    struct Target
    {
        const char* what;
        std::function<void (BankRig&)> prepare;
        std::function<juce::Component& (BankRig&)> target;
        std::function<juce::Point<int> (juce::Component&)> point;
        juce::Point<int> drag {};
        /** The click comes through the X server into a window that a window manager raises at
            the click, as every click in a tool window comes while a list of the main window
            shows; else through the window's peer. */
        bool intoARaisedWindow = false;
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
          false, left,
          [] (BankRig& r)
          {
              auto& list = *findById<juce::ComboBox> (r.editor(), "popup_loop_bars");
              clickThroughPeer (list, list.getLocalBounds().getCentre());
          } },

        // The tool windows, every control that takes a press.
        { "a step of the circle recorder's grid", circleRecorderOverSteps, circlePanel, gridPoint, {}, true },
        { "the circle recorder's grid, right button", circleRecorderOverSteps, circlePanel, gridPoint, {}, true, right },
        { "the circle recorder's circle", circleRecorderOverSteps, circlePanel, circlePoint, {}, true },
        { "the circle recorder's \"Clear\"", circleRecorderOverSteps, button (circlePanel, "Clear"), centreOfComponent, {}, true },
        { "the circle recorder's \"Setup\"", circleRecorderOverSteps, button (circlePanel, "Setup"), centreOfComponent, {}, true },
        // A list of the main window shown over the setup of the circle recorder, which stays open.
        { "a slider in the circle recorder's setup",
          [] (BankRig& r)
          {
              openCircleRecorder (r).showSetup();
              pumpMessages (settleMilliseconds);
          },
          [] (BankRig& r) -> juce::Component& { return nthSlider (*findInside<juce::CallOutBox> (circlePanel (r))->getChildComponent (0), 1); },
          nearTrackStart, {}, true, left, [] (BankRig& r) { r.rig.findAs<juce::ComboBox> ("workspace_bars")->showPopup(); } },
        { "a pad of the pad recorder", padRecorderPlaying, padPanel, padPoint, {}, true },
        { "the pad recorder's repeat strip", padRecorderPlaying, padPanel, stripPoint, {}, true },
        { "the pad recorder's repeat strip, right button", padRecorderPlaying, padPanel, stripPoint, {}, true, right },
        { "the pad recorder's \"Close\"", padRecorderPlaying, button (padPanel, "Close"), centreOfComponent, {}, true },
        { "the about window's link", aboutWindow,
          [] (BankRig& r) -> juce::Component& { return *findById<juce::Button> (Access::aboutWindow (r.editor())->getPanel(), "about_downloads"); },
          centreOfComponent, {}, true },
        { "the missing-files window's \"Choose folder...\"", missingFilesWindow, button (missingFilesPanel, "Choose folder..."),
          centreOfComponent, {}, true },
        { "the missing-files window's \"Continue / Close\"", missingFilesWindow, button (missingFilesPanel, "Continue / Close"),
          centreOfComponent, {}, true },
        { "a list box of the missing-files window", missingFilesWindow,
          [] (BankRig& r) -> juce::Component& { return Access::missingFilesWindow (r.editor())->getPanel().getMatchBox (0); },
          centreOfComponent, {}, true },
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
            if (t.intoARaisedWindow)
                clickIntoARaisedWindow (target, t.button, watchWhileHeld);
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

// The standalone program's own window is the framework's, and so is its Options menu: the click
// that closed that menu toggled a step of the main window under it.
TEST (PopupDismiss, TheClickThatClosesTheStandalonesOptionsMenuEditsNothing)
{
    juce::StandaloneFilterWindow window ("Kovra", juce::Colours::black, nullptr, false);
    auto* editor = findInside<KovraAudioProcessorEditor> (window);
    ASSERT_NE (editor, nullptr);
    // The program's first instance asks for its demo folder; nobody answers here.
    Access::setDemoChooserLauncher (*editor, [] (juce::FileChooser&, std::function<void (const juce::File&)>) {});
    window.setVisible (true);
    pumpMessages (20);
    auto& processor = dynamic_cast<KovraAudioProcessor&> (*window.getAudioProcessor());
    const auto document = [&processor] { return kovra::session::sessionDocumentText (processor); };

    auto& options = buttonCalled (window, "Options");
    clickThroughPeer (options, options.getLocalBounds().getCentre());
    ASSERT_TRUE (pumpMessagesUntil (listOpen)) << "the Options menu opened";

    const auto lane = Access::gestureAreas (*editor).reverseLane;
    const auto point = lane.getRelativePoint (0.9f, 0.5f);
    expectBesideTheList (*editor, point);
    const auto before = document();
    movePointerTo (editor->localPointToGlobal (point));

    clickThroughPeer (*editor, point, 60);
    ASSERT_TRUE (pumpMessagesUntil ([] { return ! listOpen(); })) << "the click closed the menu";
    ASSERT_TRUE (pumpMessagesUntil ([] { return ! shieldsUp(); })) << "the shields went";
    EXPECT_TRUE (document() == before) << "the click that closed the menu toggled a step";

    pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 50);
    clickThroughPeer (*editor, point, 60);
    EXPECT_FALSE (document() == before) << "the next click toggles it";
    parkThePointer();
}

namespace
{
/** A frame of the framework's on the desktop (the standalone program's window, a tool window),
    with what it holds. */
struct Frame
{
    juce::ResizableWindow* window;
    juce::Array<juce::Component*> children;
};

std::vector<Frame> framesOnTheDesktop()
{
    std::vector<Frame> frames;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* frame = dynamic_cast<juce::ResizableWindow*> (desktop.getComponent (i)))
            frames.push_back ({ frame, frame->getChildren() });
    return frames;
}

/** The standalone program's own window, its editor answering no demo question. */
std::unique_ptr<juce::StandaloneFilterWindow> standaloneWindow()
{
    auto window = std::make_unique<juce::StandaloneFilterWindow> ("Kovra", juce::Colours::black, nullptr, false);
    if (auto* editor = findInside<KovraAudioProcessorEditor> (*window))
        Access::setDemoChooserLauncher (*editor, [] (juce::FileChooser&, std::function<void (const juce::File&)>) {});
    window->setVisible (true);
    pumpMessages (20);
    kovra::test::wm::handleWhatTheServerSent();
    return window;
}

void openListOf (KovraAudioProcessorEditor& editor)
{
    auto* box = findById<juce::ComboBox> (editor, "workspace_bars");
    ASSERT_NE (box, nullptr);
    clickThroughPeer (*box, box->getLocalBounds().getCentre());
    ASSERT_TRUE (pumpMessagesUntil (listOpen)) << "the list opened";
}

bool aDialogShows()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)) != nullptr)
            return true;
    return false;
}
} // namespace

// A frame of the framework's deletes its content and then asserts that nothing else hangs on it:
// closing the program's window while a list showed deleted tool windows that carried a shield
// of their own. The frame's own buttons are covered all the same: the click that closes a list
// on "Options" opens no menu.
TEST (PopupDismiss, AListHangsNothingOnAFrameAndTheFramesPartsPressNothing)
{
    auto window = standaloneWindow();
    auto* editor = findInside<KovraAudioProcessorEditor> (*window);
    ASSERT_NE (editor, nullptr);
    for (const char* opener : { "open_ringtracer", "open_mpc", "about" })
        findById<juce::Button> (*editor, opener)->triggerClick();
    pumpMessages (settleMilliseconds);
    kovra::test::wm::handleWhatTheServerSent();
    const auto frames = framesOnTheDesktop();
    ASSERT_EQ (frames.size(), 4u) << "the program's window and three tool windows";

    openListOf (*editor);
    for (const auto& frame : frames)
    {
        SCOPED_TRACE (frame.window->getName());
        EXPECT_TRUE (frame.window->getChildren() == frame.children)
            << "the list hung something on the frame: it holds " << frame.window->getNumChildComponents() << " components, "
            << frame.children.size() << " before";
        auto* content = frame.window->getContentComponent();
        const auto* atCentre = frame.window->getComponentAt (content->getBounds().getCentre());
        EXPECT_TRUE (atCentre != nullptr && atCentre->getComponentID() == "menu_shield") << "a shield covers the frame's content";
    }

    auto& options = buttonCalled (*window, "Options");
    clickThroughPeer (options, options.getLocalBounds().getCentre(), 60);
    EXPECT_TRUE (pumpMessagesUntil ([] { return ! listOpen(); })) << "the click on Options closed the list and opened no menu";

    openListOf (*editor);
    window.reset();
    pumpMessages (20);
    EXPECT_TRUE (framesOnTheDesktop().empty()) << "the program's window and its tool windows closed";
    EXPECT_FALSE (shieldsUp());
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

// The standalone program's Options menu opens at the pointer, its first item under it. A
// release the program reads a quarter of a second after the menu opened (the framework's own
// painting and menus leave events waiting for the next one) picks that item, as a button held
// that long and let go over it does: one click opened the audio settings.
TEST (PopupDismiss, TheReleaseOfTheClickThatOpensTheOptionsMenuPicksNothing)
{
    for (const int holdMilliseconds : { 90, 400 })
    {
        SCOPED_TRACE (juce::String ("the button held ") + juce::String (holdMilliseconds) + " ms");
        auto window = standaloneWindow();
        auto& options = buttonCalled (*window, "Options");

        movePointerTo (options.getScreenBounds().getCentre());
        clickThroughTheServer (juce::ModifierKeys::leftButtonModifier, holdMilliseconds, [] {}, [] {});
        kovra::test::wm::dispatchFor (300);

        EXPECT_FALSE (aDialogShows()) << "the release picked an item";
        EXPECT_TRUE (listOpen()) << "the menu shows after the click";
        closePopups();
        parkThePointer();
        EXPECT_TRUE (pumpMessagesUntil ([] { return ! aDialogShows(); }));
    }
}
