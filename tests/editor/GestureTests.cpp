/*
 * Drives the main window's mouse gestures end to end through EditorRig. Each test presses, drags
 * and releases at points taken from the live gesture areas, then reads the processor's lanes,
 * capture fields, status text and undo history. An edit gesture holds a transaction from press to
 * release, so most tests finish with expectIdleAfterRelease and then an undo that must restore the
 * lanes snapshotted before the press. The live-capture test also renders audio on a RenderThread
 * during the press, and requires that no block rendered there allocated.
 */
#include "tests/editor/GestureRig.h"

#include "engine/StepCell.h"
#include "tests/support/ProcessorProbe.h"

using namespace kovra;
using namespace kovra::test;
using Access = EditorTestAccess;

namespace
{
// Button modifiers for mouseDown, choosing which button presses.
constexpr auto left = juce::ModifierKeys::leftButtonModifier;
constexpr auto right = juce::ModifierKeys::rightButtonModifier;

/** One workspace pass at 120 BPM and 48 kHz: two bars. */
constexpr juce::int64 workspaceSamples = 2 * 4 * 24000;

// After a release, the capture command, decay capture value and file capture index must be back at
// their idle values. No capture may be active, no edit transaction open and no gesture code left
// set.
void expectIdleAfterRelease (EditorRig& r)
{
    EXPECT_EQ (r.processor().captureCommand.load(), -1);
    EXPECT_FALSE (r.processor().captureActive.load());
    EXPECT_EQ (r.processor().decayCaptureValue.load(), -1.0f);
    EXPECT_EQ (r.processor().fileCaptureIndex.load(), -1);
    EXPECT_EQ (ProcessorProbe::transactionDepth (r.processor()), 0);
    EXPECT_EQ (Access::gestureCode (r.editor()), kovra::gesture::Code::none);
}
} // namespace

TEST (Gestures, LiveCapturesWhileTheProcessorRendersOnAThread)
{
    struct Case
    {
        const char* what;
        std::function<juce::Point<int> (const gesture::Areas&)> press;
        std::function<void (EditorRig&, const std::array<int, laneSteps>& before)> check;
    };

    // Each case gives a press point computed from the areas and a check run while the button is
    // still held.
    const Case cases[] = {
        { "matrix cell: slice 5, repeat row 1, the whole cell",
          [] (const gesture::Areas& a) { return juce::Point<int> (316, a.matrix.getY() + a.matrix.getHeight() / 6 + 3); },
          [] (EditorRig& r, const std::array<int, laneSteps>& before)
          {
              // x 316 is slice 5, and y lies 31 px into the matrix, in row 1, whose repeat the
              // status names 32. Only the first 32 steps, one two-bar workspace, take the cell;
              // later steps keep their values.
              EXPECT_EQ (Access::statusText (r.editor()), "Slice 5 / repeat 32 / capture 1/16 during PLAY");
              const auto after = r.cells();
              for (int i = 0; i < laneSteps; ++i)
                  EXPECT_EQ (after[(size_t) i], i < 32 ? encodeCell (5, 1) : before[(size_t) i]) << i;
          } },
        { "slice strip, bottom row: slice 0, repeats kept",
          [] (const gesture::Areas& a) { return juce::Point<int> (a.sliceCaptureStrip.getCentreX(), a.sliceCaptureStrip.getBottom() - 2); },
          [] (EditorRig& r, const std::array<int, laneSteps>& before)
          {
              // The strip's bottom row is slice 0. Each step keeps its own repeat, and the capture
              // switches the slice-order lane back on.
              EXPECT_EQ (Access::statusText (r.editor()), "SLICE ORDER capture: 0 / quantize 1/16 during PLAY");
              EXPECT_TRUE (r.processor().sliceOrderEnabled.load());
              const auto after = r.cells();
              for (int i = 0; i < 32; ++i)
                  EXPECT_EQ (after[(size_t) i], encodeCell (0, cellRepeat (before[(size_t) i]))) << i;
          } },
        { "repeat strip, top row: repeat 0, slices kept",
          [] (const gesture::Areas& a) { return juce::Point<int> (a.repeatCaptureStrip.getCentreX(), a.repeatCaptureStrip.getY() + 2); },
          [] (EditorRig& r, const std::array<int, laneSteps>& before)
          {
              // The top row is level 0, which the status names 1/64.
              EXPECT_EQ (Access::statusText (r.editor()), "REPEAT capture: 1/64 / quantize 1/16 during PLAY");
              EXPECT_TRUE (r.processor().repeatEnabled.load());
              const auto after = r.cells();
              for (int i = 0; i < 32; ++i)
                  EXPECT_EQ (after[(size_t) i], encodeCell (cellSlice (before[(size_t) i]), 0)) << i;
          } },
        { "decay value strip: every point of the workspace takes the level",
          [] (const gesture::Areas& a) { return juce::Point<int> (a.decayValueStrip.getCentreX(), a.decayValueStrip.getY() + 5); },
          [] (EditorRig& r, const std::array<int, laneSteps>&)
          {
              EXPECT_TRUE (r.processor().decayLaneEnabled.load());
              // 5 px below the strip's top is the full level 1.
              const auto points = r.decayPoints();
              for (int i = 0; i < 128; ++i)
                  EXPECT_EQ (points[(size_t) i], 1.0f) << i;
          } },
        { "FILE SEQ strip, top row: file 1 on every file step, FILE SEQ on",
          [] (const gesture::Areas& a) { return juce::Point<int> (a.fileCaptureStrip.getCentreX(), a.fileCaptureStrip.getY() + 2); },
          [] (EditorRig& r, const std::array<int, laneSteps>&)
          {
              // The top row is file 1, written over the workspace's 16 file steps at the 1/8 grid
              // the status names.
              EXPECT_EQ (Access::statusText (r.editor()), "FILE SEQ capture: 1 / quantize 1/8 during PLAY");
              EXPECT_TRUE (r.processor().fileSequenceEnabled.load());
              const auto steps = r.fileSteps();
              for (int i = 0; i < 16; ++i)
                  EXPECT_EQ (steps[(size_t) i], 1) << i;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorRig r;
        // The captures run with playback started through the window's own play button.
        r.rig.click (r.centreOf ("transport_play"));
        ASSERT_TRUE (r.processor().playing.load());
        // Off, so that a capture strip must switch its lane on.
        r.processor().sliceOrderEnabled.store (false);
        r.processor().repeatEnabled.store (false);
        r.processor().decayLaneEnabled.store (false);

        // All three lane sets are snapshotted, so the single undo below can be checked against
        // each of them.
        const auto cellsBefore = r.cells();
        const auto decayBefore = r.decayPoints();
        const auto filesBefore = r.fileSteps();
        const auto at = c.press (r.areas());

        {
            // The renderer lives only inside this scope. Waiting one full workspace pass plus 4096
            // samples lets the capture run through every step before the check.
            RenderThread audio (r.processor());
            r.rig.mouseDown (at);
            audio.waitFor (workspaceSamples + 4096);
            r.rig.mouseDrag (at);
            r.rig.tick();
            c.check (r, cellsBefore);
            // The renderer raises captureActive at each step from the command it read there, so
            // a block still rendering during the release may raise it once more; the release is
            // checked with the audio thread at rest.
            audio.stop();
            r.rig.mouseUp (at);
            // Each block was rendered under the allocation guard, so any block that allocated
            // during the capture shows up here.
            EXPECT_EQ (audio.allocatingBlocks.load(), 0);
        }

        expectIdleAfterRelease (r);
        ASSERT_TRUE (r.processor().hasUndoStep());

        // One step that gives back the whole previous lanes.
        EXPECT_TRUE (r.rig.pressKey (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
        EXPECT_EQ (r.cells(), cellsBefore);
        EXPECT_EQ (r.decayPoints(), decayBefore);
        EXPECT_EQ (r.fileSteps(), filesBefore);
    }
}

TEST (Gestures, StepLanesDrawOneStepOrFillTheWorkspace)
{
    struct Case
    {
        const char* what;
        juce::ModifierKeys button;
        std::function<juce::Point<int> (const gesture::Areas&)> press;
        std::function<void (int step, int before, int after)> check;
    };

    // x 302 is step 10 of 32. The y picks an extreme value: slice 0 at the bottom and 15 at the
    // top of the slice-order lane, level 0 at the top and 5 at the bottom of the repeat lane.
    const Case cases[] = {
        { "slice-order lane: slice 0 at the bottom of step 10, its repeat kept", left,
          [] (const gesture::Areas& a) { return juce::Point<int> (302, a.sliceOrderLane.getBottom() - 1); },
          [] (int i, int before, int after) { EXPECT_EQ (after, i == 10 ? encodeCell (0, cellRepeat (before)) : before) << i; } },
        { "repeat lane: level 0 at the top of step 10, its slice kept", left,
          [] (const gesture::Areas& a) { return juce::Point<int> (302, a.repeatLane.getY()); },
          [] (int i, int before, int after) { EXPECT_EQ (after, i == 10 ? encodeCell (cellSlice (before), 0) : before) << i; } },
        { "slice-order lane, right button: slice 15 on every workspace step", right,
          [] (const gesture::Areas& a) { return juce::Point<int> (302, a.sliceOrderLane.getY()); },
          [] (int i, int before, int after) { EXPECT_EQ (after, i < 32 ? encodeCell (15, cellRepeat (before)) : before) << i; } },
        { "repeat lane, right button: level 5 on every workspace step", right,
          [] (const gesture::Areas& a) { return juce::Point<int> (302, a.repeatLane.getBottom() - 1); },
          [] (int i, int before, int after) { EXPECT_EQ (after, i < 32 ? encodeCell (cellSlice (before), 5) : before) << i; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorRig r;
        // Gives every step its own slice, i × 7 mod 16, and repeat, i mod 6; step 10, for example,
        // holds slice 6 and repeat 4. A kept value can then be told apart from a reset one.
        for (int i = 0; i < laneSteps; ++i)
            r.processor().setMatrixCell (i, (i * 7) % 16, i % 6);
        const auto before = r.cells();

        const auto at = c.press (r.areas());
        // Press and release at one point with no drag, so a left press writes only step 10.
        r.rig.mouseDown (at, c.button);
        r.rig.mouseUp (at);

        const auto after = r.cells();
        for (int i = 0; i < laneSteps; ++i)
            c.check (i, before[(size_t) i], after[(size_t) i]);

        expectIdleAfterRelease (r);
        ASSERT_TRUE (r.processor().undoLastEdit());
        EXPECT_EQ (r.cells(), before);
    }
}

TEST (Gestures, AMarkerDragStopsBeforeItsNeighboursAndSurvivesUndoAndRedo)
{
    EditorRig r;
    auto& p = r.processor();
    const auto m = r.areas().matrix;
    // Maps a fraction of the matrix to a rounded x pixel, so 3/16 + 0.01 lands nearest to marker
    // 3.
    const auto xAt = [m] (double fraction) { return m.getX() + (int) std::lround (fraction * m.getWidth()); };

    {
        const HeldKeys alt (juce::ModifierKeys::altModifier);
        r.rig.mouseDown ({ xAt (3.0 / 16 + 0.01), m.getCentreY() });

        // Dragged to the far left, marker 3 stops 1e-4 above marker 2. Dragged to 0.5 below, it
        // stops 1e-4 short of marker 4 and never crosses a neighbour.
        r.rig.mouseDrag ({ xAt (0.0), m.getCentreY() });
        EXPECT_EQ (p.getSliceMarker (3), p.getSliceMarker (2) + 1.0e-4);

        r.rig.mouseDrag ({ xAt (0.5), m.getCentreY() });
        EXPECT_EQ (p.getSliceMarker (3), p.getSliceMarker (4) - 1.0e-4);
        EXPECT_EQ (r.status(), "Marker 3 / Alt + drag to adjust slice markers.");
        r.rig.mouseUp ({ xAt (0.5), m.getCentreY() });
    }

    // Marker 4 stays at 4/16 = 0.25, so the moved marker ends just below it.
    const double moved = 0.25 - 1.0e-4;
    EXPECT_EQ (p.getSliceMarker (3), moved);
    expectIdleAfterRelease (r);

    ASSERT_TRUE (p.undoLastEdit());
    EXPECT_EQ (p.getSliceMarker (3), 3.0 / 16);

    // The redo reads the session back; the marker 1e-4 from its neighbour must not send the
    // whole table back to even slices.
    ASSERT_TRUE (p.redoLastEdit());
    EXPECT_EQ (p.getSliceMarker (3), moved);
    EXPECT_EQ (p.getSliceMarker (4), 0.25);
}

TEST (Gestures, ADecayCurveKeepsItsIntermediateLevels)
{
    EditorRig r;
    const auto before = r.decayPoints();
    const auto d = r.areas().decayLane;
    // Uses the same formula as decayLevelAt, with 5 px margins: y = bottom − 5 is level 0 and y =
    // top + 5 is level 1.
    const auto levelAt = [d] (int y) { return (float) (d.getBottom() - 5 - y) / (float) (d.getHeight() - 10); };

    // from is point 0 at level (666 − 622) / 51 = 44/51. to is half the lane in, point 64, at
    // level 15/51.
    const juce::Point<int> from (d.getX() + 2, d.getY() + 12), to (d.getX() + d.getWidth() / 2, d.getBottom() - 20);
    r.rig.mouseDown (from);
    r.rig.mouseDrag (to);
    r.rig.mouseUp (to);

    // Point 0 to point 64 (the middle of a two-bar lane) in one drag step: a straight line.
    const auto after = r.decayPoints();
    const int last = gesture::decayPointAt (to.x, d, 128);
    EXPECT_NEAR (after[0], levelAt (from.y), 1e-6f);
    EXPECT_NEAR (after[(size_t) last], levelAt (to.y), 1e-6f);
    // Every skipped point lies on the straight line, strictly between 0 and 1. Points after the
    // end keep their earlier values.
    for (int i = 1; i < last; ++i)
    {
        EXPECT_NEAR (after[(size_t) i], levelAt (from.y) + (levelAt (to.y) - levelAt (from.y)) * (float) i / (float) last, 1e-5f) << i;
        EXPECT_GT (after[(size_t) i], 0.0f);
        EXPECT_LT (after[(size_t) i], 1.0f);
    }
    for (int i = last + 1; i < lanePoints; ++i)
        EXPECT_EQ (after[(size_t) i], before[(size_t) i]) << i;

    expectIdleAfterRelease (r);
    ASSERT_TRUE (r.processor().undoLastEdit());
    EXPECT_EQ (r.decayPoints(), before);
}

TEST (Gestures, FileSequencePaintsInterpolatedFilesAndMovesAPacket)
{
    EditorRig r;
    auto& p = r.processor();
    const auto f = r.areas().fileSequenceLane;
    // Centre of file step s: with 16 steps of 31.5 px, (2s + 1) × width / 32 lands half a step
    // past the step's left edge.
    const auto xOf = [f] (int step) { return f.getX() + (2 * step + 1) * f.getWidth() / 32; };

    // Two rows (files 0 and 1), every step on file 0: a press on the top row of step 0 paints,
    // and one drag step to the bottom row of step 4 fills the skipped steps.
    r.rig.mouseDown ({ xOf (0), f.getY() + 2 });
    r.rig.mouseDrag ({ xOf (4), f.getBottom() - 2 });
    EXPECT_EQ (r.status(), "File 0 / paint 1/8");
    r.rig.mouseUp ({ xOf (4), f.getBottom() - 2 });

    const int painted[] = { 1, 1, 0, 0, 0 }; // the middle step is 0.5, which goes to the even 0
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (p.fileSteps[(size_t) i].load(), painted[i]) << i;
    expectIdleAfterRelease (r);

    // Four rows: steps 4..7 hold file 1; pressing that run on its own row moves it whole.
    for (int i = 0; i < 16; ++i)
        p.setFileStep (i, i >= 4 && i < 8 ? 1 : 0);
    p.setFileStep (15, 3);
    // With the history cleared, the packet move is the only undo step, so one undo returns exactly
    // to before.
    p.clearEditHistory();
    const auto before = r.fileSteps();
    // Centre of a file's row with four rows, file 3 on top and file 0 at the bottom, each a
    // quarter of the lane high.
    const auto yOfFile = [f] (int file) { return f.getY() + (3 - file) * f.getHeight() / 4 + f.getHeight() / 8; };

    // Pressed inside the run of file 1 at steps 4 to 7 and dragged to file 2's row, the whole run
    // takes file 2. It keeps its steps even though the pointer ends at step 9.
    r.rig.mouseDown ({ xOf (5), yOfFile (1) });
    r.rig.mouseDrag ({ xOf (9), yOfFile (2) });
    EXPECT_EQ (r.status(), "File 2 / move packet (empty / missing: silence)");
    r.rig.mouseUp ({ xOf (9), yOfFile (2) });

    auto expected = before;
    for (int i = 4; i < 8; ++i)
        expected[(size_t) i] = 2;
    EXPECT_EQ (r.fileSteps(), expected);

    ASSERT_TRUE (p.undoLastEdit());
    EXPECT_EQ (r.fileSteps(), before);
}

TEST (Gestures, AFileSequenceDragStopsWritingOnceTheLanesAreReplaced)
{
    EditorRig r;
    auto& p = r.processor();
    p.storeLocalPreset (0);
    const auto stored = r.fileSteps();
    const auto f = r.areas().fileSequenceLane;

    // The press alone paints step 0 with file 1.
    r.rig.mouseDown ({ f.getX() + 2, f.getY() + 2 });
    EXPECT_EQ (p.fileSteps[0].load(), 1);

    // A preset recall replaces the whole lanes while the button is held.
    ASSERT_TRUE (p.loadLocalPresetNow (0));
    // After the recall, a drag across the whole top row writes nothing, and the lanes stay as the
    // preset stored them.
    r.rig.mouseDrag ({ f.getRight() - 2, f.getY() + 2 });
    EXPECT_EQ (r.fileSteps(), stored);
    r.rig.mouseUp ({ f.getRight() - 2, f.getY() + 2 });
    expectIdleAfterRelease (r);

    // The next press starts from the lanes as they are now.
    r.rig.mouseDown ({ f.getRight() - 2, f.getY() + 2 });
    r.rig.mouseUp ({ f.getRight() - 2, f.getY() + 2 });
    EXPECT_EQ (p.fileSteps[15].load(), 1);
}

TEST (Gestures, TransportBarTogglesTheLoopBarAndDragsTheStartOffset)
{
    EditorRig r;
    auto& p = r.processor();
    const auto t = r.areas().transportBar;

    // At x 600, away from the handle, the press opens no transaction and the release selects loop
    // bar 1. A second click clears it to −1, and neither toggle records an undo step.
    r.rig.mouseDown ({ 600, t.getCentreY() });
    EXPECT_EQ (ProcessorProbe::transactionDepth (p), 0);
    r.rig.mouseUp ({ 600, t.getCentreY() });
    EXPECT_EQ (p.editLoopBar.load(), 1);
    r.rig.click ({ 600, t.getCentreY() });
    EXPECT_EQ (p.editLoopBar.load(), -1);
    EXPECT_FALSE (p.hasUndoStep());

    {
        const HeldKeys shift (juce::ModifierKeys::shiftModifier);
        // With Shift, a press anywhere sets the offset: (237 − 20) / 26.9375 ≈ 8.06 gives 8. This
        // edit does record an undo step.
        r.rig.mouseDown ({ 237, t.getCentreY() });
        EXPECT_EQ (p.startOffset.load(), 8);
        EXPECT_EQ (r.status(), "Start offset : +8 steps");
        r.rig.mouseUp ({ 237, t.getCentreY() });
    }
    EXPECT_TRUE (p.hasUndoStep());
    EXPECT_EQ (p.editLoopBar.load(), -1);

    // The handle of offset 8 starts at x 235.5: pressed 2.5 px into it, the offset stays, and
    // a drag by one step width moves it by one step.
    r.rig.mouseDown ({ 238, t.getY() + 2 });
    EXPECT_EQ (p.startOffset.load(), 8);
    // 27 px is just over one 26.9375 px step: (265 − 2.5 − 20) / 26.9375 ≈ 9.0 gives 9.
    r.rig.mouseDrag ({ 238 + 27, t.getY() + 2 });
    EXPECT_EQ (p.startOffset.load(), 9);
    r.rig.mouseUp ({ 238 + 27, t.getY() + 2 });

    // Undo reverts only the handle drag, back to the 8 set by the Shift press.
    ASSERT_TRUE (p.undoLastEdit());
    EXPECT_EQ (p.startOffset.load(), 8);
}

TEST (Gestures, ReverseStepsPaintOnOrOffByTheFirstStep)
{
    EditorRig r;
    auto& p = r.processor();
    const auto rv = r.areas().reverseLane;
    const auto xOf = [rv] (int step) { return rv.getX() + (2 * step + 1) * rv.getWidth() / 64; };

    // Step 2 starts off, so the gesture paints on, and the drag from step 2 to step 6 fills every
    // step between.
    r.rig.mouseDown ({ xOf (2), rv.getCentreY() });
    r.rig.mouseDrag ({ xOf (6), rv.getCentreY() });
    EXPECT_EQ (r.status(), "Reverse / on");
    r.rig.mouseUp ({ xOf (6), rv.getCentreY() });
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (p.reverseSteps[(size_t) i].load(), i >= 2 && i <= 6) << i;

    // A left press on an on step paints off; a right press always paints off.
    r.rig.click ({ xOf (3), rv.getCentreY() });
    EXPECT_FALSE (p.reverseSteps[3].load());
    // The right press turns off step 9 alone; step 4 stays on.
    r.rig.click ({ xOf (9), rv.getCentreY() }, right);
    EXPECT_FALSE (p.reverseSteps[9].load());
    EXPECT_TRUE (p.reverseSteps[4].load());
}

TEST (Gestures, AHandlerThatEndsTheGestureCodeDoesNotLeakItsTransaction)
{
    EditorRig r;
    auto& p = r.processor();
    const auto so = r.areas().sliceOrderLane;

    r.rig.mouseDown ({ 302, so.getBottom() - 1 });
    // The press has opened exactly one transaction.
    ASSERT_EQ (ProcessorProbe::transactionDepth (p), 1);

    // A workspace change while the gesture runs resets gestureCode.
    auto* workspace = r.rig.findAs<juce::ComboBox> ("workspace_bars");
    // The synchronous change to 4 bars ends the gesture code in mid-press. The release below must
    // still close the transaction the press opened.
    workspace->setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (Access::gestureCode (r.editor()), kovra::gesture::Code::none);

    r.rig.mouseUp ({ 302, so.getBottom() - 1 });
    EXPECT_EQ (ProcessorProbe::transactionDepth (p), 0);
    ASSERT_TRUE (p.hasUndoStep());

    // Later edits still record their own steps.
    r.rig.click (r.centreOf ("reverse_random"));
    // Undoing the random reverse leaves the workspace at 4 bars, so that click recorded a step of
    // its own.
    ASSERT_TRUE (p.undoLastEdit());
    EXPECT_EQ (p.workspaceBars.load(), 4);
}

TEST (Gestures, PressesOutsideTheLanesOpenNoTransaction)
{
    EditorRig r;
    auto& p = r.processor();

    // The matrix starts at x 20, so no area claims (5, 200).
    r.rig.mouseDown ({ 5, 200 });
    EXPECT_EQ (ProcessorProbe::transactionDepth (p), 0);
    r.rig.mouseUp ({ 5, 200 });
    expectIdleAfterRelease (r);

    // The right button on the decay value strip opens the envelope popup and starts nothing.
    const auto v = r.areas().decayValueStrip;
    r.rig.mouseDown (v.getCentre(), right);
    EXPECT_EQ (ProcessorProbe::transactionDepth (p), 0);
    EXPECT_EQ (Access::gestureCode (r.editor()), kovra::gesture::Code::none);
    r.rig.mouseUp (v.getCentre());
    EXPECT_FALSE (p.hasUndoStep());
}

// The capture statuses name the capture grid as the quantise box names it: in triplet time a
// matrix press and a strip press say "1/16t", as the box does.
TEST (Gestures, InTripletTimeTheCaptureStatusesNameTheGridAsTheQuantiseBoxDoes)
{
    EditorRig r;
    // The rhythm mode button switches to triplet time, and the box must already name the grid
    // 1/16t.
    r.rig.click (r.centreOf ("rhythm_mode"));
    r.rig.tick();
    ASSERT_TRUE (r.processor().triplet.load());
    auto* box = r.rig.findAs<juce::ComboBox> ("mouse_quantize");
    ASSERT_NE (box, nullptr);
    ASSERT_EQ (box->getText(), "qt 1/16t");

    const auto a = r.areas();
    // The top row of the matrix and, below, the top row of the repeat strip both name the grid
    // with the t suffix.
    r.rig.mouseDown ({ 316, a.matrix.getY() + 3 });
    EXPECT_TRUE (Access::statusText (r.editor()).endsWith (" / capture 1/16t during PLAY")) << Access::statusText (r.editor());
    r.rig.mouseUp ({ 316, a.matrix.getY() + 3 });

    const juce::Point<int> strip (a.repeatCaptureStrip.getCentreX(), a.repeatCaptureStrip.getY() + 2);
    r.rig.mouseDown (strip);
    EXPECT_TRUE (Access::statusText (r.editor()).endsWith (" / quantize 1/16t during PLAY")) << Access::statusText (r.editor());
    r.rig.mouseUp (strip);
}
