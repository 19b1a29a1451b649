/*
 * Checks the circle tool's pure helpers first: the layout for a panel size, rows filled in by a
 * fast grid stroke, the ball's choice of file, and which parts of the panel a frame repaints. The
 * rest drives a real panel in a shown window through peer mouse events against a test processor,
 * and reads the processor's atomics afterwards. Several tests check that a gesture lands as one
 * undo step and leaves the transaction depth at zero. The last tests compare what the window keeps
 * on screen with a whole repaint, so that partial repaints leave nothing stale.
 */
#include "tests/support/PlayRig.h"
#include "engine/Grid.h"
#include "tests/support/WindowRig.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/OrbitGeometry.h"
#include "tools/OrbitPanel.h"
#include "tools/OrbitWindow.h"
#include "tests/support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orbit = kovra::orbit;

TEST (OrbitGeometry, LaysOutGridAndCircle)
{
    // The circle spans x 41 to 271 and y 150 to 380, so its centre is at (156, 265); the
    // ballFromPoint check further down relies on that centre.
    const auto opening = orbit::layoutFor (312.0f, 408.0f);
    EXPECT_EQ (opening.grid, juce::Rectangle<float> (38.0f, 68.0f, 260.0f, 70.0f));
    EXPECT_EQ (opening.circle, juce::Rectangle<float> (41.0f, 150.0f, 230.0f, 230.0f));
    EXPECT_EQ (opening.setupButton, juce::Rectangle<int> (80, 12, 60, 26));
    // The same helper on a larger panel gives a taller grid: 140 px here against 70 px at 312 x
    // 408.
    EXPECT_FLOAT_EQ (orbit::layoutFor (520.0f, 650.0f).grid.getHeight(), 140.0f);
}

TEST (OrbitGeometry, FastStrokeFillsRowsHalvesToEven)
{
    struct Case { int fromRow, toRow; std::array<int, 5> rows; };
    const Case cases[] = {
        { 0, 4, { 0, 1, 2, 3, 4 } },
        { 0, 1, { 0, 0, 0, 1, 1 } }, // 0.5 rounds to 0
        { 1, 2, { 1, 1, 2, 2, 2 } }, // 1.5 rounds to 2
        { 4, 0, { 4, 3, 2, 1, 0 } },
    };

    // Column 0 to column 4 with k from 1 to 3 puts the point k/4 of the way along the stroke; row
    // 0 to row 1 at k = 2 gives 0.5, and row 1 to row 2 gives 1.5.
    for (const auto& c : cases)
        for (int k = 1; k < 4; ++k)
            EXPECT_EQ (orbit::interpolatedRow (k, 0, c.fromRow, 4, c.toRow), c.rows[(size_t) k]) << c.fromRow << "->" << c.toRow << " k " << k;

    EXPECT_EQ (orbit::interpolatedRow (3, 4, 2, 0, 0), 2); // walking backwards: 0.25 x 2 → 0.5 → 0, plus 2
}

TEST (OrbitGeometry, BallKeepsItsFileUntilAnotherIsClearlyNearerAndWithinReach)
{
    // Reach is the catch radius for 8 files plus 0.18; a file further than that from the ball is
    // never taken.
    const float reach = kovra::circle::catchRadius (8) + 0.18f;
    // Markers sit at radius 0.77, with 0 degrees straight up and angles growing clockwise, so file
    // n of 8 sits at n x 45 degrees.
    const auto onMarkerCircle = [] (float degrees)
    {
        const float a = degrees * kovra::circle::pi / 180.0f;
        return juce::Point<float> (0.77f * std::sin (a), -0.77f * std::cos (a));
    };

    // The halfway point between files 0 and 1 is 22.5 degrees: at 23 the ball stays with file 0,
    // and by 25 it has switched to file 1.
    EXPECT_EQ (orbit::chooseFile (onMarkerCircle (23.0f), 0, 8, reach), 0);
    EXPECT_EQ (orbit::chooseFile (onMarkerCircle (25.0f), 0, 8, reach), 1);
    EXPECT_EQ (orbit::chooseFile ({ 0.2121f, -0.2121f }, 0, 8, reach), 0); // nearer to 1, but out of reach
    // 180 degrees is file 4's marker, so the ball moves there from file 7 without passing the
    // files in between.
    EXPECT_EQ (orbit::chooseFile (onMarkerCircle (180.0f), 7, 8, reach), 4);

    const juce::Rectangle<float> circle (41.0f, 150.0f, 230.0f, 230.0f);
    // The point lies (300, 400) px from the centre, 500 px away in direction (0.6, 0.8); a point
    // outside the circle is pulled onto its edge in that direction.
    const auto outside = orbit::ballFromPoint (circle, { 156.0f + 300.0f, 265.0f + 400.0f });
    EXPECT_NEAR (outside.x, 0.6f, 1e-6f);
    EXPECT_NEAR (outside.y, 0.8f, 1e-6f);
}

// A frame repaints what changed and nothing more; anything it misses stays stale on screen.
// Panel 520 x 650: the grid at (38, 68) 468 x 140, the circle at (59, 220) 402 x 402.
TEST (OrbitGeometry, AFrameRepaintsTheGridTheCircleOrTheWholePanel)
{
    const juce::Rectangle<int> panel (0, 0, 520, 650);
    const juce::Rectangle<float> grid (38.0f, 68.0f, 468.0f, 140.0f), circle (59.0f, 220.0f, 402.0f, 402.0f);
    // The grid with one pixel around it for its separator lines, rounded to whole pixels.
    const juce::Rectangle<int> gridPart (37, 67, 470, 142);
    // The circle out to where a ball of radius 0.1 reaches: 0.1 x 201 px and 3 px of outline.
    const juce::Rectangle<int> circlePart (35, 196, 450, 450);

    orbit::Frame playing;
    playing.fileCount = 8;
    // Steps cycle through rows 0 to 7 across the 16 columns, and loaded 0xff marks all 8 slots as
    // loaded.
    for (int j = 0; j < 16; ++j)
        playing.steps[(size_t) j] = j % 8;
    playing.playColumn = 3;
    playing.ball = { 0.2f, -0.1f };
    playing.ballRadius = 0.1f;
    playing.activeSlot = 2;
    playing.loaded = 0xff;

    // Builds a copy of the playing frame with one change, so each case differs from the baseline
    // in a single field.
    const auto with = [&playing] (auto change) { return kovra::test::changed (playing, change); };

    struct Case
    {
        const char* change;
        orbit::Frame before, now;
        std::vector<juce::Rectangle<int>> parts;
    };

    // A frame with a trail repaints the circle even when nothing else changed, because the trail
    // fades between frames; the frame after the trail ends also repaints the circle.
    const auto trailing = with ([] (auto& f) { f.trail = true; });
    const Case cases[] = {
        { "nothing", playing, playing, {} },
        { "a step", playing, with ([] (auto& f) { f.steps[5] = 0; }), { gridPart } },
        { "the play column", playing, with ([] (auto& f) { f.playColumn = 4; }), { gridPart } },
        { "the ball", playing, with ([] (auto& f) { f.ball = { 0.25f, -0.1f }; }), { circlePart } },
        { "the play position", playing, with ([] (auto& f) { f.playColumn = 4; f.ball = { 0.25f, -0.1f }; }), { gridPart, circlePart } },
        { "the active file", playing, with ([] (auto& f) { f.activeSlot = 3; }), { circlePart } },
        { "a sample unloaded", playing, with ([] (auto& f) { f.loaded = 0xfe; }), { circlePart } },
        { "a trail that fades", trailing, trailing, { circlePart } },
        { "the trail's last frame", trailing, playing, { circlePart } },
        { "a recording started", playing, with ([] (auto& f) { f.recording = true; }), { panel } },
        { "a drawing started", playing, with ([] (auto& f) { f.drawing = true; }), { panel } },
        { "the file count", playing, with ([] (auto& f) { f.fileCount = 9; }), { panel } },
        { "the bars", playing, with ([] (auto& f) { f.bars = 2; }), { panel } },
        { "the time", playing, with ([] (auto& f) { f.triplet = true; }), { panel } },
        { "the ball's size", playing, with ([] (auto& f) { f.ballRadius = 0.2f; }), { panel } },
    };

    // Each case fails separately on the area left stale and on the area repainted for nothing.
    for (const auto& c : cases)
        kovra::test::expectRepaints (orbit::changedParts (c.before, c.now, panel, grid, circle), c.parts, c.change);
}

namespace
{
struct OrbitFixture
{
    // Starts with no undo history so that each test's undo sees only its own edits, and pumps
    // messages so the window has a peer before PeerMouse sends events through it.
    OrbitFixture()
    {
        rig.processor.clearEditHistory();
        window->addToDesktop();
        window->setVisible (true);
        kovra::test::pumpMessages (20);
    }

    /** A point in panel coordinates at circle units (x, y). */
    juce::Point<int> circlePoint (float x, float y) const
    {
        // Takes the layout from the panel's current size, so the point matches the panel's own
        // geometry.
        const auto circle = orbit::layoutFor ((float) panel.getWidth(), (float) panel.getHeight()).circle;
        return orbit::pointOnCircle (circle, { x, y }).roundToInt();
    }

    juce::Point<int> gridPoint (int step, int row) const
    {
        const auto grid = orbit::layoutFor ((float) panel.getWidth(), (float) panel.getHeight()).grid;
        const int steps = kovra::grid::fileStepsPerBar (false) * rig.processor.workspaceBars.load();
        const int files = rig.processor.getDisplayedFileCount();
        // Aims at the centre of a cell: step s sits at gridX + (s + 0.5) x width / steps; with 8
        // steps across 260 px, step 0 lands 16 px in.
        return { (int) (grid.getX() + ((float) step + 0.5f) * grid.getWidth() / (float) steps),
                 (int) (grid.getY() + ((float) row + 0.5f) * grid.getHeight() / (float) files) };
    }

    std::vector<int> fileSteps() const
    {
        std::vector<int> out;
        for (const auto& s : rig.processor.fileSteps)
            out.push_back (s.load());
        return out;
    }

    // Members initialise in declaration order: the window needs the rig's processor, the panel
    // reference needs the window, and the mouse needs the panel.
    kovra::test::PlayRig rig;
    std::unique_ptr<OrbitWindow> window = std::make_unique<OrbitWindow> (rig.processor);
    OrbitPanel& panel = window->getPanel();
    kovra::test::PeerMouse mouse { panel };
};
} // namespace

TEST (OrbitPanel, RecordedCircleWritesFileStepsAndTrajectoryAsOneStep)
{
    OrbitFixture f;
    auto& p = f.rig.processor;
    // (0.77, 0) is 90 degrees clockwise from the top, the marker of file 2 among 8.
    const auto target = f.circlePoint (0.77f, 0.0f); // file 2's marker among 8

    {
        // Audio renders on its own thread while the button is held, so playback moves past steps
        // and the recording fills them.
        kovra::test::RenderThread audio (p);
        f.mouse.down (target);
        EXPECT_TRUE (p.fileSequenceEnabled.load());
        EXPECT_EQ (p.ringtracerCursorFile.load(), 2);
        kovra::test::pumpMessages (300);
        f.mouse.up (target);
        // No audio block allocated memory while the gesture was recording.
        EXPECT_EQ (audio.allocatingBlocks.load(), 0);
        // Playback stops before the render thread is joined at the end of the scope.
        p.playing.store (false);
    }

    EXPECT_EQ (p.ringtracerCursorFile.load(), -1);
    EXPECT_EQ (ProcessorProbe::transactionDepth (p), 0);

    // A file step is counted only when it holds file 2; at least two steps must have been written.
    const int steps = 8 * p.workspaceBars.load();
    int recordedSteps = 0;
    for (int s = 0; s < steps; ++s)
        recordedSteps += p.fileSteps[(size_t) s].load() == 2 ? 1 : 0;
    EXPECT_GE (recordedSteps, 2);

    const float cursorX = p.ringtracerCursorX.load();
    EXPECT_NEAR (cursorX, 0.77f, 0.01f);
    int recordedPoints = 0;
    // The trajectory holds 64 points per bar; at least 8 must repeat the final cursor position,
    // since the mouse stayed still.
    for (int i = 0; i < 64 * p.workspaceBars.load(); ++i)
        recordedPoints += p.trailX[(size_t) i].load() == cursorX && p.trailY[(size_t) i].load() == p.ringtracerCursorY.load() ? 1 : 0;
    EXPECT_GE (recordedPoints, 8);

    // One undo clears every recorded step, which shows the recording was a single edit.
    ASSERT_TRUE (p.undoLastEdit());
    for (int s = 0; s < steps; ++s)
        EXPECT_EQ (p.fileSteps[(size_t) s].load(), 0) << s;
}

TEST (OrbitPanel, FastGridStrokeFillsTheGapButNotWhereItLeftTheGrid)
{
    OrbitFixture f;
    f.rig.processor.playing.store (false);

    f.mouse.down (f.gridPoint (0, 0));
    f.mouse.drag (f.gridPoint (4, 4));
    // Y = 10 lies above the grid, which starts at y 68, so the stroke leaves the grid; on
    // returning at step 9, steps 5 to 8 stay 0.
    f.mouse.drag (f.gridPoint (5, 4).withY (10)); // above the grid
    f.mouse.drag (f.gridPoint (9, 1));
    f.mouse.up (f.gridPoint (9, 1));

    const auto steps = f.fileSteps();
    const std::vector<int> expected { 0, 1, 2, 3, 4, 0, 0, 0, 0, 1 };
    EXPECT_EQ (std::vector<int> (steps.begin(), steps.begin() + 10), expected);
    EXPECT_EQ (ProcessorProbe::transactionDepth (f.rig.processor), 0);
    ASSERT_TRUE (f.rig.processor.undoLastEdit());
    // The single undo returns every file step, not only the first ten, to 0.
    EXPECT_EQ (f.fileSteps(), std::vector<int> (48, 0));
}

TEST (OrbitPanel, ClearIsOneStepAndSetupWithTheDefaultsIsNone)
{
    OrbitFixture f;
    auto& p = f.rig.processor;
    p.setFileStep (3, 5);
    p.clearEditHistory();

    // Clearing must be undoable in one step that restores the step set above.
    f.panel.clearPattern();
    EXPECT_EQ (p.fileSteps[3].load(), 0);
    ASSERT_TRUE (p.undoLastEdit());
    EXPECT_EQ (p.fileSteps[3].load(), 5);

    p.clearEditHistory();
    // Closing setup with its default values must record no undo step.
    f.panel.showSetup();
    kovra::test::pumpMessages (100);
    EXPECT_FALSE (p.hasUndoStep());
    EXPECT_EQ (p.ringtracerCount.load(), 8);
    EXPECT_EQ (p.ringtracerRadius.load(), 0.18f);
    EXPECT_EQ (p.ringtracerTrail.load(), 0.65f);
    EXPECT_EQ (ProcessorProbe::transactionDepth (p), 0);
}

TEST (OrbitPanel, SetupRaisesAFileCountBelowTheFilesInUse)
{
    OrbitFixture f;
    auto& p = f.rig.processor;
    // File 11 is in use, so a count of 8 would hide it; setup raises the count to 12 and records
    // that as an undo step.
    p.fileSteps[5].store (11);
    p.clearEditHistory();

    f.panel.showSetup();
    kovra::test::pumpMessages (100);

    EXPECT_EQ (p.ringtracerCount.load(), 12);
    EXPECT_TRUE (p.hasUndoStep());
    EXPECT_EQ (ProcessorProbe::transactionDepth (p), 0);
}

TEST (OrbitPanel, GesturesEndWithTheWindowAndTheFileMode)
{
    {
        OrbitFixture f;
        f.mouse.down (f.circlePoint (0.0f, -0.77f));
        ASSERT_EQ (f.rig.processor.ringtracerCursorFile.load(), 0);
        // Closing the window mid-gesture must end the gesture: the cursor is released (-1) and no
        // transaction is left open.
        f.window->closeButtonPressed();
        EXPECT_EQ (f.rig.processor.ringtracerCursorFile.load(), -1);
        EXPECT_EQ (ProcessorProbe::transactionDepth (f.rig.processor), 0);
        EXPECT_FALSE (f.window->isVisible());
    }
    {
        OrbitFixture f;
        f.mouse.down (f.circlePoint (0.0f, -0.77f));
        // Turning off the file sequence also ends a held gesture, but only once the panel's timer
        // runs.
        f.rig.processor.fileSequenceEnabled.store (false);
        // The panel's timer notices at its next tick, which a loaded machine delays.
        EXPECT_TRUE (kovra::test::pumpMessagesUntil ([&f] { return f.rig.processor.ringtracerCursorFile.load() == -1; }));
        EXPECT_EQ (ProcessorProbe::transactionDepth (f.rig.processor), 0);
        // Releases the held button so the mouse state does not outlive the test.
        f.mouse.up (f.circlePoint (0.0f, -0.77f));
    }
}

TEST (OrbitPanel, RecordingBallKeepsItsRedCentreVisible)
{
    OrbitFixture f;
    f.rig.processor.playing.store (false);
    const auto centre = f.circlePoint (0.0f, 0.0f);
    f.mouse.down (centre);

    const auto image = f.panel.createComponentSnapshot (f.panel.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (kovra::test::coloursClose (image.getPixelAt (centre.x, centre.y), juce::Colour (0xffff263d), 8))
        << image.getPixelAt (centre.x, centre.y).toDisplayString (true);
    // Inside the ball, off the dot and the cross lines: the background under a faint red fill.
    const auto fill = juce::Colour (0xff10151c).overlaidWith (juce::Colour (0x1aff263d));
    const auto inside = centre + juce::Point<int> (8, 8);
    EXPECT_TRUE (kovra::test::coloursClose (image.getPixelAt (inside.x, inside.y), fill, 3))
        << image.getPixelAt (inside.x, inside.y).toDisplayString (true);
    f.mouse.up (centre);
}

// Open with the transport stopped, the circle panel asks for no repaint while nothing changes
// (the window's own pixel that keeps its picture is not the panel's asking).
TEST (OrbitPanel, RepaintsNothingWhileNothingMoves)
{
    OrbitFixture f;
    // A phase of -1 stops playback, so nothing should move.
    f.rig.processor.ringtracerPhase.store (-1.0f);
    // Waits for the first paint, then lets startup repaints settle before recording starts.
    ASSERT_TRUE (kovra::test::pumpMessagesUntil ([&] { return f.panel.getPaintCount() > 0; }));
    kovra::test::pumpMessages (300);

    auto& recorder = kovra::test::recordRepaints (f.panel);
    kovra::test::pumpMessages (1000);
    EXPECT_TRUE (recorder.areas.isEmpty()) << "repaints " << recorder.areas.getBounds().toString() << " over one second with nothing moving";
    // Removes the recorder as the panel's cached image before the fixture is destroyed.
    f.panel.setCachedComponentImage (nullptr);
}

// The panel repaints only what moved each frame; what the window then shows must equal a repaint
// of the whole panel, or it shows a stale play column, step, marker, ball or trail.
TEST (OrbitPanel, WhatAFrameRepaintsLeavesTheWindowShowingWhatAFullRepaintShows)
{
    struct Case
    {
        const char* change;
        std::function<void (KovraAudioProcessor&)> apply;
    };

    const Case cases[] = {
        { "the play position", [] (auto& p) { p.ringtracerPhase.store (0.7f); } },
        { "a step drawn in another window", [] (auto& p)
          {
              auto lane = p.takeLaneSnapshot();
              lane.editedSteps[5] = 3;
              p.applyLaneSnapshot (lane);
          } },
        // The frames compare the steps up to the grid's end: the last column must be among them.
        { "a step drawn in the grid's last column", [] (auto& p)
          {
              auto lane = p.takeLaneSnapshot();
              lane.editedSteps[(size_t) (lane.stepsPerBar * lane.bars - 1)] = 3;
              p.applyLaneSnapshot (lane);
          } },
        { "the active file", [] (auto& p) { p.activeSlot.store (3); } },
        { "a sample unloaded", [] (auto& p) { p.loadedSlotsMask.store (0); } },
        { "playback stopped", [] (auto& p) { p.ringtracerPhase.store (-1.0f); } },
        { "the ball's size", [] (auto& p) { p.setRingtracerRadius (0.3f); } },
        { "the file count", [] (auto& p) { p.setRingtracerCount (5); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        // Each case gets a fresh fixture, so one case's changes cannot affect another's.
        OrbitFixture f;
        auto& p = f.rig.processor;
        // Buffering the panel makes the window keep a picture of it, so a region the panel does
        // not repaint stays as it was.
        f.panel.setBufferedToImage (true);
        // The first look fills the window's kept image; from here on only the panel's repaints renew it.
        ASSERT_TRUE (kovra::test::showsFreshPaint (f.panel));

        // Playing at 0.3 of the lane: once the window shows it, the panel's frames have seen it.
        p.ringtracerPhase.store (0.3f);
        ASSERT_TRUE (kovra::test::staleAfterFrames (f.panel).isEmpty());

        // Each frame repaints what it saw move; the window catches up within a trail's life.
        kovra::test::expectFramesShow (f.panel, [&] { c.apply (p); });
    }
}
