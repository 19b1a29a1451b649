/*
 * Drives the editor through simulated clicks, drags, combo picks and slider text conversions, then
 * checks the processor state, status line and undo history each gesture leaves. Each test builds
 * an EditorRig that holds a processor and its editor. `r.rig` sends the mouse events, and `tick()`
 * runs the editor's timer so the controls pick up processor changes. The first test is a table
 * with one click per control, each case on a fresh rig. Later tests check that a drag, reset,
 * transaction or combo pick records exactly one undo step and that timer syncs record none. They
 * also cover the loop-bar and portion arithmetic, decibel text, and the embedded demo sounding
 * with no allocations per block.
 */
#include "tests/editor/GestureRig.h"

#include "engine/StepCell.h"
#include "tests/support/ProcessorProbe.h"

using namespace kovra;
using namespace kovra::test;
using Access = EditorTestAccess;

namespace
{
// Passed to `click` to make it a right-button click, the reset gesture for sliders.
constexpr auto right = juce::ModifierKeys::rightButtonModifier;

// Looks up a slider by component id; the expectation labels any failed lookup with that id.
juce::Slider& slider (EditorRig& r, const char* id)
{
    auto* s = r.rig.findAs<juce::Slider> (id);
    EXPECT_NE (s, nullptr) << id;
    return *s;
}

/** A point on a linear slider's track at a fraction of its width. */
juce::Point<int> onTrack (EditorRig& r, juce::Slider& s, double fraction)
{
    // Converts the slider's bounds into editor coordinates, because the rig takes click positions
    // in the editor's space.
    const auto track = r.editor().getLocalArea (&s, s.getLocalBounds());
    // The fraction spans the width minus the text box width. For example, a width of 200, a box of
    // 60 and a fraction of 0.2 give x + 28, at the vertical centre.
    return { track.getX() + (int) (fraction * (track.getWidth() - s.getTextBoxWidth())), track.getCentreY() };
}
} // namespace

// Each case gets a fresh rig. Its setup is synced by a tick and then the history is cleared, so
// only the click can create an undo step. The status is set to "before" so a handler that reports
// nothing leaves it visible.
TEST (Handlers, EachControlActsOnTheProcessorWithItsStatusAndUndoStep)
{
    struct Case
    {
        const char* control;
        // Resolves the component to click on the case's own rig, after setup has run.
        std::function<juce::Component& (EditorRig&)> target;
        std::function<void (KovraAudioProcessor&)> setup;
        std::function<void (EditorRig&)> check;
        // When this is null, the expected status is the "before" text that each case writes.
        const char* status; // null: the status line keeps its text
        // Whether the processor holds an undo step after the click.
        bool undoStep;
    };

    // Returns a resolver rather than a component, because each case builds a new rig and the
    // lookup has to happen on that rig.
    const auto byId = [] (const char* id) { return [id] (EditorRig& r) -> juce::Component& { return *r.rig.find (id); }; };
    const auto nothing = [] (KovraAudioProcessor&) {};

    const Case cases[] = {
        { "PLAY toggles playback and publishes it on the button", byId ("transport_play"), nothing,
          [] (EditorRig& r)
          {
              auto* play = r.rig.findAs<juce::Button> ("transport_play");
              EXPECT_TRUE (r.processor().playing.load());
              EXPECT_TRUE (play->getToggleState());
              // While playing, the button's title names the stop action.
              EXPECT_EQ (play->getTitle(), "Stop playback");
          },
          nullptr, false },
        { "metronome", byId ("metronome"), nothing, [] (EditorRig& r) { EXPECT_TRUE (r.processor().metronomeEnabled.load()); }, nullptr, false },
        { "rhythm", byId ("rhythm_mode"), nothing, [] (EditorRig& r) { EXPECT_TRUE (r.processor().triplet.load()); }, nullptr, true },
        { "init", byId ("initialise_lanes"),
          [] (KovraAudioProcessor& p) { p.fileSequenceEnabled.store (true); p.setMatrixCell (3, 9, 1); },
          [] (EditorRig& r)
          {
              EXPECT_FALSE (r.processor().fileSequenceEnabled.load());
              EXPECT_FALSE (r.processor().decayLaneEnabled.load());
          },
          "Init: lanes reset, selected file active, FILE SEQ and ADSR off. Local presets kept.", true },
        { "slice-order random", [] (EditorRig& r) -> juce::Component& { return Access::sliceOrderRandomButton (r.editor()); },
          nothing, [] (EditorRig&) {}, "Slices randomized.", true },
        { "slice-order reset on the half grid: slices in pairs, repeats kept",
          [] (EditorRig& r) -> juce::Component& { return Access::sliceOrderResetButton (r.editor()); },
          [] (KovraAudioProcessor& p)
          {
              // Sets bit 0x80 of `portionCode`, keeping the other bits, and fills every lane step
              // with slice 11 and a repeat count of i % 6.
              p.portionCode.store (p.portionCode.load() | 0x80);
              for (int i = 0; i < laneSteps; ++i)
                  p.setMatrixCell (i, 11, i % 6);
          },
          [] (EditorRig& r)
          {
              // The reset covers the first 32 steps with slices in pairs: steps 0 and 1 get slice
              // 0, 2 and 3 get slice 1, and 30 and 31 get slice 15. The repeats set in setup are
              // kept.
              for (int i = 0; i < 32; ++i)
                  EXPECT_EQ (r.processor().cells[(size_t) i].load(), encodeCell ((i / 2) % 16, i % 6)) << i;
              // Step 40 lies past the reset range, so it keeps slice 11 and its repeat from setup.
              EXPECT_EQ (r.processor().cells[40].load(), encodeCell (11, 40 % 6));
          },
          "Slices reset.", true },
        { "reverse reset with nothing reversed changes nothing", byId ("reverse_reset"), nothing, [] (EditorRig&) {}, nullptr, false },
        { "dual", byId ("dual_slices"), nothing, [] (EditorRig& r) { EXPECT_TRUE (r.processor().dualSlices.load()); }, nullptr, true },
        { "envelope switch", byId ("envelope_enable"), nothing,
          [] (EditorRig& r)
          {
              EXPECT_FALSE (r.processor().decayLaneEnabled.load());
              // The switch starts on, so one click turns the lane off and relabels the button
              // "off".
              EXPECT_EQ (r.rig.findAs<juce::Button> ("envelope_enable")->getButtonText(), "off");
          },
          nullptr, true },
        { "apply rounds an offset of 3 forward to 4", byId ("start_offset_apply"), [] (KovraAudioProcessor& p) { p.startOffset.store (3); },
          [] (EditorRig& r) { EXPECT_EQ (r.processor().startOffset.load(), 0); },
          "Start applied: +4 steps (rounded from +3); Start reset to 0.", true },
        { "start reset", byId ("start_offset_reset"), [] (KovraAudioProcessor& p) { p.startOffset.store (5); },
          [] (EditorRig& r) { EXPECT_EQ (r.processor().startOffset.load(), 0); }, nullptr, true },
        { "start reset at 0", byId ("start_offset_reset"), nothing, [] (EditorRig&) {}, nullptr, false },
        { "< wraps to the last step", byId ("start_offset_left"), nothing,
          [] (EditorRig& r) { EXPECT_EQ (r.processor().startOffset.load(), 31); }, nullptr, true },
        { "Seq", byId ("file_sequence_enable"), nothing,
          [] (EditorRig& r)
          {
              EXPECT_TRUE (r.processor().fileSequenceEnabled.load());
              // Turning the sequence on leaves List mode unselected and switches the file lane on.
              EXPECT_FALSE (r.rig.findAs<juce::Button> ("file_mode_list")->getToggleState());
              EXPECT_EQ (r.rig.findAs<juce::Button> ("file_lane_enable")->getButtonText(), "on");
          },
          nullptr, true },
        { "List when the edited slot cannot be activated", byId ("file_mode_list"),
          [] (KovraAudioProcessor& p)
          {
              p.fileSequenceEnabled.store (true);
              // Activating slot 1 fails, so the handler turns the sequence off and reports
              // "Invalid slot.".
              p.editedSlot.store (1); // an empty slot
          },
          [] (EditorRig& r) { EXPECT_FALSE (r.processor().fileSequenceEnabled.load()); }, "Invalid slot.", true },
        { "FILE SEQ reset", byId ("file_sequence_reset"), [] (KovraAudioProcessor& p) { p.setFileStep (3, 1); },
          [] (EditorRig& r) { EXPECT_EQ (r.processor().fileSteps[3].load(), 0); }, nullptr, true },
        { "kick lock", byId ("kick_lock"), nothing, [] (EditorRig& r) { EXPECT_TRUE (r.processor().kickLocked.load()); }, nullptr, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.control);
        EditorRig r;
        c.setup (r.processor());
        r.rig.tick();
        r.processor().clearEditHistory();
        Access::setStatusText (r.editor(), "before");

        // The target is resolved only now, after setup and the tick have shaped the editor.
        r.rig.click (r.centreOf (c.target (r)));

        c.check (r);
        EXPECT_EQ (r.status(), c.status != nullptr ? juce::String (c.status) : juce::String ("before"));
        EXPECT_EQ (r.processor().hasUndoStep(), c.undoStep);
        // A depth of 0 shows the handler closed any edit transaction it opened.
        EXPECT_EQ (ProcessorProbe::transactionDepth (r.processor()), 0);
    }
}

TEST (Handlers, EachClickOnTempoPlusIsOneStep)
{
    EditorRig r;
    auto& tempo = slider (r, "tempo");
    juce::Button* plus = nullptr;
    // Finds the slider's increment button among its children by its "+" text.
    for (auto* child : tempo.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == "+")
            plus = b;
    ASSERT_NE (plus, nullptr);

    r.rig.click (r.centreOf (*plus));
    // From 120, one click adds exactly 1.
    EXPECT_EQ (r.processor().tempo.load(), 121.0);
    EXPECT_TRUE (r.processor().hasUndoStep());
    r.rig.click (r.centreOf (*plus));
    EXPECT_EQ (r.processor().tempo.load(), 122.0);

    // A single undo returns to 121, so each click was its own step.
    ASSERT_TRUE (r.processor().undoLastEdit());
    EXPECT_EQ (r.processor().tempo.load(), 121.0);
}

TEST (Handlers, ASliderDragIsOneStepAndNoneWhenItEndsWhereItBegan)
{
    EditorRig r;
    auto& p = r.processor();
    auto& master = slider (r, "master_volume");
    const auto knob = r.centreOf (master);
    auto* undo = r.rig.findAs<juce::Button> ("undo_edit");

    // Out and back in one drag.
    r.rig.mouseDown (knob);
    // Dragging up 40 pixels raises the volume above its starting 1.0.
    r.rig.mouseDrag (knob.translated (0, -40));
    EXPECT_GT (p.masterVolume.load(), 1.0f);
    // Nothing is recorded while the button is still down.
    EXPECT_FALSE (undo->isEnabled());
    r.rig.mouseDrag (knob);
    r.rig.mouseUp (knob);
    // The drag ended where it began, so it leaves no undo step.
    EXPECT_EQ (p.masterVolume.load(), 1.0f);
    EXPECT_FALSE (p.hasUndoStep());

    r.rig.mouseDown (knob);
    r.rig.mouseDrag (knob.translated (0, -40));
    r.rig.mouseUp (knob.translated (0, -40));
    const float dragged = p.masterVolume.load();
    EXPECT_GT (dragged, 1.0f);
    // The tick lets the editor refresh the undo button's enabled state.
    r.rig.tick();
    EXPECT_TRUE (undo->isEnabled());

    ASSERT_TRUE (p.undoLastEdit());
    EXPECT_EQ (p.masterVolume.load(), 1.0f);
    // A second undo fails, showing that the whole drag was one step.
    EXPECT_FALSE (p.undoLastEdit()) << "the drag was one step";
}

TEST (Handlers, ResetsByRightClickAndDoubleClickUndoToTheValueBefore)
{
    EditorRig r;
    auto& p = r.processor();
    p.setSlotPitch (0, 5.0f);
    p.setSlotVolume (0, 1.5f);
    r.rig.tick();
    // Clearing the history here means the only undo steps come from the resets.
    p.clearEditHistory();

    auto& pitch = slider (r, "file_pitch");
    // The pitch slider shows the stored pitch in the same units.
    ASSERT_EQ (pitch.getValue(), 5.0);
    // A right-click resets pitch to 0, and a single undo restores the 5.0 from before.
    r.rig.click (r.centreOf (pitch), right);
    EXPECT_EQ (p.getSlotSettings (0).pitch, 0.0f);
    ASSERT_TRUE (p.undoLastEdit());
    EXPECT_EQ (p.getSlotSettings (0).pitch, 5.0f);

    // A double-click away from the thumb: the first click must not jump the value there.
    auto& volume = slider (r, "file_volume");
    // The volume slider shows percent, so a stored 1.5 reads 150.
    ASSERT_EQ (volume.getValue(), 150.0);
    // A point at 20% of the track, far from the thumb at 150.
    const auto at = onTrack (r, volume, 0.2);
    r.rig.click (at);
    r.rig.click (at);
    // The double-click resets the volume to 1.0. Undoing once gives back 1.5, not the value at the
    // clicked point.
    EXPECT_EQ (p.getSlotSettings (0).volume, 1.0f);
    ASSERT_TRUE (p.undoLastEdit());
    EXPECT_EQ (p.getSlotSettings (0).volume, 1.5f);
}

TEST (Handlers, AClickInsideAnOpenTransactionRecordsNothingUntilItCloses)
{
    EditorRig r;
    auto& p = r.processor();
    p.setMatrixCell (3, 9, 1);
    const auto before = r.cells();

    // An outside transaction is opened first, so the click's changes fold into it instead of
    // forming a step of their own.
    p.beginEditTransaction();
    r.rig.click (r.centreOf ("initialise_lanes"));
    EXPECT_NE (r.cells(), before);
    EXPECT_FALSE (p.hasUndoStep());
    // The undo button stays disabled while the transaction is open.
    EXPECT_FALSE (r.rig.findAs<juce::Button> ("undo_edit")->isEnabled());
    p.endEditTransaction();

    // One undo reverts everything in the closed transaction, including the click's changes.
    ASSERT_TRUE (p.undoLastEdit());
    EXPECT_EQ (r.cells(), before);
}

TEST (Handlers, ComboBoxesActOncePerPickAndNeverWhenTheTimerSyncsThem)
{
    EditorRig r;
    auto& p = r.processor();
    auto* slices = r.rig.findAs<juce::ComboBox> ("matrix_slices");

    // A synchronous notification runs the change handler immediately, as a user pick would.
    slices->setSelectedId (32, juce::sendNotificationSync);
    EXPECT_EQ (p.matrixSlices.load(), 32);
    // 32 slices at 8 per bar gives 4 bars.
    EXPECT_EQ (r.status(), "Matrix: 32 slices / 4 bar(s).") << "32 slices at 8 a bar";
    ASSERT_TRUE (p.undoLastEdit());
    // Undo restores the default of 16 slices.
    EXPECT_EQ (p.matrixSlices.load(), 16);
    EXPECT_FALSE (p.undoLastEdit()) << "one pick, one step";

    // The session changes underneath; the timer shows it without running the handler.
    Access::setStatusText (r.editor(), "before");
    p.setMatrixSlices (64);
    p.setWorkspaceBars (4);
    // The direct changes leave no history, so any undo step after the ticks would have to come
    // from the handler.
    p.clearEditHistory();
    // The ticks let the timer pull the new values into both boxes.
    for (int i = 0; i < 3; ++i)
        r.rig.tick();
    EXPECT_EQ (slices->getSelectedId(), 64);
    EXPECT_EQ (r.rig.findAs<juce::ComboBox> ("workspace_bars")->getSelectedId(), 4);
    // The status still reads "before", so the timer sync did not run the pick handler.
    EXPECT_EQ (r.status(), "before");
    EXPECT_FALSE (p.hasUndoStep());
}

// The window length in bars is the slice count over the slices per bar; a portion starts
// whole windows (of at most a bar) into the loop and stays inside it.
TEST (Handlers, LoopBarsPortionAndSlicesPerBarFollowTheWindowArithmetic)
{
    struct Case
    {
        const char* what;
        bool triplet;
        int slices, perBar, loopBars;
        double portion;
        const char* box;
        int id;
        const char* status;
        int loopBarsAfter;
        double portionAfter;
    };

    // In the first case, 16 slices at 8 a bar give a 2-bar window. Starting at 3 would end at bar
    // 5, past the 4-bar loop, so the portion drops to 2. In the fifth case, half-bar windows step
    // by 0.5, so item 4 (the fourth start) is 3 × 0.5 = 1.5 bars in.
    const Case cases[] = {
        { "8 a bar doubles a 16-slice window to 2 bars; portion 3 falls back to 2", false, 16, 16, 4, 3.0, "slices_per_bar", 8,
          "Matrix: 2 bar(s) / 16 slices. Reset the sequence for ordered playback.", 4, 2.0 },
        { "16 a bar halves a 16-slice window to 1 bar; portion 2 stays", false, 16, 8, 4, 2.0, "slices_per_bar", 16,
          "Matrix: 1 bar(s) / 16 slices. Reset the sequence for ordered playback.", 4, 2.0 },
        { "triplet: 12 slices at 24 a bar are half a bar", true, 12, 12, 4, 3.0, "slices_per_bar", 24,
          "Matrix: 0.5 bar(s) / 12 slices. Reset the sequence for ordered playback.", 4, 3.0 },
        { "triplet: 12 slices at 12 a bar are 1 bar", true, 12, 24, 4, 3.5, "slices_per_bar", 12,
          "Matrix: 1 bar(s) / 12 slices. Reset the sequence for ordered playback.", 4, 3.0 },
        { "a half-bar window: item 4 starts 1.5 bars in", false, 8, 16, 4, 0.0, "file_portion", 4,
          "Matrix: 0.5 bar(s), starting at bar 2.5.", 4, 1.5 },
        { "a one-bar window: item 3 starts 2 bars in", false, 16, 16, 4, 0.0, "file_portion", 3,
          "Matrix: 1 bar(s), starting at bar 3.", 4, 2.0 },
        { "a two-bar window: item 3 starts 2 bars in", false, 16, 8, 4, 0.0, "file_portion", 3,
          "Matrix: 2 bar(s), starting at bar 3.", 4, 2.0 },
        { "shortening the loop to 2 bars pulls portion 3 back to 1", false, 16, 16, 4, 3.0, "file_loop_bars", 2,
          "WAV length: 2 bar(s). Sequence: 2 bar(s).", 2, 1.0 },
        { "shortening the loop to 1 bar pulls portion 3 back to 0", false, 16, 16, 4, 3.0, "file_loop_bars", 1,
          "WAV length: 1 bar(s). Sequence: 2 bar(s).", 1, 0.0 },
        { "lengthening the loop to 4 bars keeps portion 0", false, 16, 16, 1, 0.0, "file_loop_bars", 4,
          "WAV length: 4 bar(s). Sequence: 2 bar(s).", 4, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorRig r;
        auto& p = r.processor();
        p.setTriplet (c.triplet);
        p.setMatrixSlices (c.slices);
        // `requantizePortions` is given the case's starting slices per bar before the loop and
        // portion are set.
        p.requantizePortions (c.perBar);
        p.setSlotLoopBars (0, c.loopBars);
        p.setSlotPortion (0, c.portion);
        // The tick loads the starting state into the boxes before the pick.
        r.rig.tick();

        auto* box = r.rig.findAs<juce::ComboBox> (c.box);
        ASSERT_NE (box, nullptr);
        // Checks the item exists, since a pick of an item the box does not offer would not reach
        // the handler.
        ASSERT_GE (box->indexOfItemId (c.id), 0) << "the box offers item " << c.id;
        box->setSelectedId (c.id, juce::sendNotificationSync);
        EXPECT_EQ (r.status(), c.status);
        EXPECT_EQ (p.getSlotSettings (0).loopBars, c.loopBarsAfter);
        EXPECT_EQ (p.getSlotSettings (0).selectedPortion, c.portionAfter);
    }
}

TEST (Handlers, VolumeTextsInDecibels)
{
    EditorRig r;
    auto& master = slider (r, "master_volume");

    // Percent maps to decibels as 20·log10(value / 100): 50 gives −6.0 dB, 200 gives +6.0 dB, and
    // 0 gives −inf.
    const std::pair<double, const char*> toText[] = { { 100.0, "0.0 dB" }, { 50.0, "-6.0 dB" }, { 200.0, "6.0 dB" }, { 0.0, "-inf dB" } };
    for (const auto& [value, text] : toText)
        EXPECT_EQ (master.getTextFromValue (value), text) << value;

    // The slider is set to 50 first, so texts that yield no finite level show up as that current
    // value.
    master.setValue (50.0, juce::dontSendNotification);
    // "6" gives 100 × 10^(6/20) ≈ 199.526, and −100 dB is taken as 0. Both "inf" and "+inf dB"
    // leave the value at 50.
    const std::pair<const char*, double> fromText[] = { { "-inf", 0.0 }, { "-INF dB", 0.0 }, { "-100", 0.0 }, { "6", 199.526 },
                                                        { "-6.0 dB", 50.119 }, { "inf", 50.0 }, { "+inf dB", 50.0 } };
    for (const auto& [text, value] : fromText)
        EXPECT_NEAR (master.getValueFromText (text), value, 1e-3) << text;
}

TEST (Handlers, PlayPlaysTheDemo)
{
    auto demo = std::make_unique<KovraAudioProcessor> (false);
    ASSERT_EQ (demo->loadEmbeddedDemo (juce::File (KOVRA_DEMO_SAMPLES_DIR), true), "");
    EditorRig r (std::move (demo));

    // Runs 200 stereo blocks of 512 samples, expecting no allocations in any block, and returns
    // the peak magnitude of channel 0.
    const auto loudness = [&r]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        float peak = 0.0f;
        for (int i = 0; i < 200; ++i)
        {
            EXPECT_EQ (processUnderGuard (r.processor(), buffer, midi), AllocationCounts {});
            peak = std::max (peak, buffer.getMagnitude (0, 512));
        }
        return peak;
    };

    // The demo is silent until PLAY is clicked.
    EXPECT_EQ (loudness(), 0.0f);
    r.rig.click (r.centreOf ("transport_play"));
    EXPECT_GT (loudness(), 0.05f);
    r.rig.click (r.centreOf ("transport_play"));
    // The second click stops playback.
    EXPECT_FALSE (r.processor().playing.load());
}
