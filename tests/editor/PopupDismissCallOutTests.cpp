// The popups the window shows in call-out boxes: the click or key that closes one edits nothing,
// ends a drag it cut short, and hands the keys back.
#include "tests/editor/PopupDismissRig.h"

#include "editor/logic/SessionFiles.h"
#include "tools/OrbitPanel.h"

#include <gtest/gtest.h>

using namespace kovra::test;
using namespace kovra::test::dismiss;
using Access = EditorTestAccess;

namespace
{
// Shared by the mid-drag test and the name-field test, each of which closes a popup with it.
const juce::KeyPress escapeKey (juce::KeyPress::escapeKey);

/** Opens the settings of local preset 2 as a user does: a right click on its button. */
LocalPresetSettings* openPresetSettings (BankRig& r)
{
    // A right click on preset button 2 opens its settings; the messages are pumped so the call-out
    // box is built before it is looked for. A null result means the settings did not open, and
    // callers assert on that.
    r.rig.click (r.centreOf (Access::presetButton (r.editor(), 2)), juce::ModifierKeys::rightButtonModifier);
    pumpMessages (settleMilliseconds);
    return findInside<LocalPresetSettings> (r.editor());
}

juce::Component* popupOf (juce::Component& c)
{
    // Call-out boxes wrap their content, so the box is an ancestor of the popup component the
    // tests hold, not the component itself.
    return c.findParentComponentOfClass<juce::CallOutBox>();
}

bool popupGone (BankRig& r)
{
    // The tests wait on this after each closing key or click, since the box goes away
    // asynchronously, not within the call that closed it.
    return findInside<juce::CallOutBox> (r.editor()) == nullptr;
}

/** A point of the repeat lane (a press there sets a step) that the popup does not cover. */
juce::Point<int> uncoveredLanePoint (BankRig& r, juce::Component& popup)
{
    const auto lane = r.areas().repeatLane;
    // The call-out box's bounds in editor coordinates, so they can be compared with the lane,
    // which the editor's areas give in its own coordinates.
    const auto box = r.editor().getLocalArea (popupOf (popup), popupOf (popup)->getLocalBounds());

    // Tries points a tenth, a half and nine tenths along the lane, a quarter down. For example, a
    // lane at x 100 and 400 wide gives 140, 300 and 460, and the first one outside the box is
    // used.
    for (const float f : { 0.1f, 0.5f, 0.9f })
    {
        const juce::Point<int> p (lane.getX() + juce::roundToInt ((float) lane.getWidth() * f), lane.getY() + lane.getHeight() / 4);
        if (! box.contains (p))
            return p;
    }

    // Returns the origin after recording the failure, so the test's later checks still run.
    ADD_FAILURE() << "the popup covers the repeat lane";
    return {};
}

juce::String fileSlotState (KovraAudioProcessor& p)
{
    // Slot 1 is the slot whose popup openFilePopup (e, 1) shows. Any change to its volume, pitch
    // or file path changes the string.
    const auto s = p.getSlotSettings (1);
    return juce::String (s.volume) + " " + juce::String (s.pitch) + " " + p.getSamplePaths()[1];
}

juce::String kickState (KovraAudioProcessor& p)
{
    // Volume, in, out and pitch: every value the kick popup's four sliders in the table below can
    // move.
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
    // Only the volume: this row's drag is expected to leave no undo step.
    return juce::String (p.metronomeVolume.load());
}
} // namespace

// Undo died for the session: the drag's transaction opened at the press and waited for a
// release that a closed popup never reports.
TEST (PopupDismiss, ClosingAPopupMidDragClosesTheDragsTransaction)
{
    // selfClose stands for the popup closing because its slot's file changed; only rows marked
    // selfCloses take that case.
    enum class Close { escape, outsideClick, selfClose };

    struct Row
    {
        const char* slider;
        std::function<juce::Component* (BankRig&)> open;
        std::function<juce::Slider& (juce::Component&)> find;
        std::function<juce::String (KovraAudioProcessor&)> state;
        // Sign of the drag: with 1 the press moves 40 pixels right and 40 up, with -1 left and
        // down, chosen per slider so that its value moves.
        int direction;
        // Whether the finished drag should leave an undo step that the undo button shows as
        // enabled.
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

            // A fresh rig for each slider and way of closing, so no transaction or popup carries
            // over.
            BankRig r (2);
            auto* popup = row.open (r);
            ASSERT_NE (popup, nullptr);
            auto& slider = row.find (*popup);
            const auto before = row.state (r.processor());
            const auto press = r.editor().getLocalPoint (&slider, trackPoint (slider));
            // Taken before the press, while the popup still stands where the outside click will be
            // checked against.
            const auto outside = uncoveredLanePoint (r, *popup);

            r.rig.mouseDown (press);
            // Down and dragged but not released, so the drag's edit is still in progress when the
            // popup closes.
            r.rig.mouseDrag (press + juce::Point<int> (40 * row.direction, -40 * row.direction));
            // The drag must have changed the state, or the undo checks below would prove nothing.
            ASSERT_NE (row.state (r.processor()), before);

            if (close == Close::escape)
                r.rig.pressKey (escapeKey);
            else if (close == Close::outsideClick)
                secondPointerClick (r.editor(), outside);
            else // another file in the popup's slot, as a local preset switched by a MIDI note brings
                ASSERT_TRUE (r.processor().loadSlot (1, r.wav ("other.wav"), false).wasOk());

            ASSERT_TRUE (pumpMessagesUntil ([&r] { return popupGone (r); }));
            // The release comes only after the popup is gone, so no slider receives it.
            r.rig.mouseUp (press);
            r.rig.tick();

            EXPECT_EQ (r.rig.findAs<juce::Button> ("undo_edit")->isEnabled(), row.undoable);
            // The processor's undo history and the window's undo button must agree.
            EXPECT_EQ (r.processor().hasUndoStep(), row.undoable);

            // Undo lives on: the drag's step undoes the drag, and the next edit is a step of its own.
            if (row.undoable)
            {
                // One undo brings back the state from before the press: the drag made a single
                // step, including the drag that was cut short.
                ASSERT_TRUE (r.processor().undoLastEdit());
                EXPECT_EQ (row.state (r.processor()), before);
            }

            // A new transaction must record a step of its own, including for the metronome row,
            // which left none; a transaction still open from the drag would swallow it.
            r.processor().beginEditTransaction();
            r.processor().startOffset.store (r.processor().startOffset.load() + 3);
            r.processor().endEditTransaction();
            EXPECT_TRUE (r.processor().hasUndoStep());

            // Clears any modal leftovers before the next row builds its rig.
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
        { "local preset settings", [] (BankRig& r) -> juce::Component* { return openPresetSettings (r); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.popup);
        BankRig r (2);
        auto* popup = c.open (r);
        ASSERT_NE (popup, nullptr);
        // A press on the repeat lane sets a step, so if the closing click reached the lane, the
        // session document below would differ.
        const auto point = uncoveredLanePoint (r, *popup);
        const auto before = sessionDocument (r);

        // A click as a hand makes it: the button stays down while the window goes on working.
        r.rig.mouseDown (point);
        // Holding the button for 60 ms while messages run lets the popup close while the press is
        // still down.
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
    // The processor is created as a standalone one; the type is reset at once so that processors
    // created later are not.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    BankRig r (2);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    auto* popup = openPresetSettings (r);
    ASSERT_NE (popup, nullptr);
    auto& name = *findInside<juce::TextEditor> (*popup);
    r.rig.click (r.centreOf (name));
    ASSERT_TRUE (name.hasKeyboardFocus (false));

    // Types "a", a space and "b" into the focused name field.
    for (const auto c : juce::String ("a b"))
        r.rig.pressKey (juce::KeyPress ((int) c, {}, c));

    EXPECT_EQ (name.getText(), "a b");
    // Playback still stopped shows that the space went to the text field and not to the main
    // window.
    EXPECT_FALSE (r.processor().playing.load()) << "the space belongs to the name";

    const auto point = uncoveredLanePoint (r, *popup);
    r.rig.mouseDown (point);
    pumpMessages (60);
    r.rig.mouseUp (point);
    ASSERT_TRUE (pumpMessagesUntil ([&r] { return popupGone (r); }));

    // With the settings closed, a right arrow reaches the main window and moves the start offset
    // to 1.
    r.rig.pressKey (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_EQ (r.processor().startOffset.load(), 1);
    r.rig.pressKey (juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_TRUE (r.processor().playing.load());
    r.processor().playing.store (false);
}

TEST (PopupDismiss, EscapeClosesThePresetSettingsFromItsNameField)
{
    BankRig r (1);
    // Read before the settings open, to show that nothing typed and then escaped is applied.
    const auto info = r.processor().getLocalPresetInfo (2);
    auto* popup = openPresetSettings (r);
    ASSERT_NE (popup, nullptr);
    auto& name = *findInside<juce::TextEditor> (*popup);
    r.rig.click (r.centreOf (name));
    ASSERT_TRUE (name.hasKeyboardFocus (false));
    // A typed character leaves an unapplied name change that the Escape below must drop.
    r.rig.pressKey (juce::KeyPress ((int) 'x', {}, 'x'));

    r.rig.pressKey (escapeKey);

    EXPECT_TRUE (pumpMessagesUntil ([&r] { return popupGone (r); }));
    EXPECT_EQ (r.processor().getLocalPresetInfo (2), info) << "Escape applies nothing";
    closePopups();
}

// One click on "Clear" beside the circle recorder's setup closed the setup and cleared the
// whole file lane.
TEST (PopupDismiss, TheClickThatClosesTheCircleRecordersSetupClearsNothing)
{
    auto r = standaloneBank();
    // The first eight file steps alternate between 0 and 1, giving Clear something to empty.
    for (size_t i = 0; i < 8; ++i)
        r->processor().fileSteps[i].store ((int) (i % 2));
    // Cleared so that any edit the click makes stands out from the set-up done here.
    r->processor().clearEditHistory();

    r->rig.findAs<juce::Button> ("open_ringtracer")->triggerClick();
    pumpMessages (20);
    auto& panel = Access::ringtracerWindow (r->editor())->getPanel();
    // The setup shows as a call-out box inside the recorder's panel, not in the editor.
    panel.showSetup();
    pumpMessages (settleMilliseconds);
    ASSERT_NE (findInside<juce::CallOutBox> (panel), nullptr);
    // The setup stores its shown values once after it opens; what it stored is the start.
    const auto opened = sessionDocument (*r);
    const auto steps = r->fileSteps();

    // A press held 60 ms at the centre of the panel's Clear button, sent through the recorder
    // window's peer while the setup is shown.
    clickThroughPeer (panel, buttonCalled (panel, "Clear").getBounds().getCentre(), 60);
    EXPECT_TRUE (pumpMessagesUntil ([&panel] { return findInside<juce::CallOutBox> (panel) == nullptr; }));

    // Unchanged file steps mean the click that closed the setup did not reach Clear.
    EXPECT_EQ (r->fileSteps(), steps);
    EXPECT_TRUE (sessionDocument (*r) == opened) << "the click edited what lay under the setup";

    // The recorder's window hands the main window's keys on.
    panel.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_TRUE (r->processor().playing.load());
    // Playback is stopped again so it does not carry past the test.
    r->processor().playing.store (false);
}
