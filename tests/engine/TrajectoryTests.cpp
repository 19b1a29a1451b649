/*
 * Checks the ring geometry helpers and the processor's lane of file steps and trail points. It
 * covers where each step sits on the ring, which trail points a step owns, and how setting a step
 * rewrites only those points. A lane snapshot taken from the processor is later applied with
 * smoothed joins, or refused when the lane has changed shape. Most tests build a processor and
 * paint a recognisable path into trailX and trailY so any moved point stands out. They then act on
 * the processor and compare points within one shared tolerance. Phase lookup, cursor clamping and
 * clearing come last.
 */
#include "engine/KovraAudioProcessor.h"
#include "engine/Trajectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
namespace circle = kovra::circle;

// Absolute tolerance for every coordinate check. The geometry values are given to six decimals,
// and neighbouring painted points differ by 0.001, so this is tight enough to tell them apart.
constexpr float tolerance = 1.0e-5f;

void expectPoint (juce::Point<float> actual, juce::Point<float> expected, const char* what)
{
    EXPECT_NEAR (actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR (actual.y, expected.y, tolerance) << what;
}

// Reads point k back as one point from the separate x and y atomic arrays.
juce::Point<float> trail (const KovraAudioProcessor& p, int k)
{
    return { p.trailX[(size_t) k].load(), p.trailY[(size_t) k].load() };
}

void setTrail (KovraAudioProcessor& p, int k, juce::Point<float> v)
{
    p.trailX[(size_t) k].store (v.x);
    p.trailY[(size_t) k].store (v.y);
}

/** A recognisable path: point k sits at (k / 1000, -k / 1000). */
void drawRecordedPath (KovraAudioProcessor& p)
{
    // Paints the whole lane, not only the workspace, so tests can see that points past the
    // workspace stay untouched (point 128 reads 0.128, -0.128).
    for (int k = 0; k < kovra::lanePoints; ++k)
        setTrail (p, k, { (float) k / 1000.0f, -(float) k / 1000.0f });
}

TEST (CircleGeometry, RadiiAndStepPoints)
{
    // The expected radii fit stepRadius = 0.785 - catchRadius - ball, floored at 0. For 8 files
    // that is 0.785 - 0.15 - 0.18 = 0.455; a 0.9 ball on 2 files would give -0.265, so 0. The
    // catch radius stays 0.15 for 2 and 8 files and shrinks for 16.
    const struct { int files; float ball; float catchRadius; float stepRadius; } cases[] = {
        { 8, 0.18f, 0.15f, 0.455f },
        { 16, 0.18f, 0.120176f, 0.484824f },
        { 2, 0.4f, 0.15f, 0.235f },
        { 2, 0.9f, 0.15f, 0.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (circle::catchRadius (c.files), c.catchRadius, tolerance) << c.files;
        EXPECT_NEAR (circle::stepRadius (c.files, c.ball), c.stepRadius, tolerance) << c.files << " " << c.ball;
    }

    // Angles run clockwise from the top with y growing downward: file 0 sits at (0, -r), file 2 of
    // 8 a quarter turn on at (r, 0), and marker 4 of 8 at the bottom on radius 0.77.
    expectPoint (circle::stepPoint (2, 8, 0.455f), { 0.455f, 0.0f }, "file 2 of 8");
    expectPoint (circle::stepPoint (0, 8, 0.455f), { 0.0f, -0.455f }, "file 0 at the top");
    expectPoint (circle::markerPoint (4, 8), { 0.0f, 0.77f }, "file 4 of 8 at the bottom");
}

TEST (CircleGeometry, StepsOwnTheirPoints)
{
    // The expected first points fit floor(step × 64 / stepsPerBar): 1 × 64 / 8 = 8, 2 × 64 / 12 =
    // 10.67 → 10, and 12 × 64 / 12 = 64, the first point of the next bar. wrapIndex folds both
    // negative and past-the-end indices into range.
    EXPECT_EQ (circle::firstPointOfStep (1, 8), 8);
    EXPECT_EQ (circle::firstPointOfStep (1, 12), 5);
    EXPECT_EQ (circle::firstPointOfStep (2, 12), 10);
    EXPECT_EQ (circle::firstPointOfStep (12, 12), 64);
    EXPECT_EQ (kovra::wrapIndex (-2, 128), 126);
    EXPECT_EQ (kovra::wrapIndex (129, 128), 1);
}

TEST (Trajectory, HighestFileIndexAndDisplayedCount)
{
    KovraAudioProcessor p (false);
    EXPECT_EQ (p.getHighestFileIndex(), 1);
    EXPECT_EQ (p.getDisplayedFileCount(), 8);

    p.usedSlotsMask.store (1u);
    EXPECT_EQ (p.getHighestFileIndex(), 1) << "only slot 0 in use still reports 1";

    p.usedSlotsMask.store ((1u << 5) | 1u);
    EXPECT_EQ (p.getHighestFileIndex(), 5);

    // The highest index comes from both the used-slot mask and every stored file step. A stored 11
    // raises the displayed count to 12, which spaces the files 360 / 12 = 30 degrees apart.
    p.fileSteps[47].store (11); // beyond the workspace, still counted
    EXPECT_EQ (p.getHighestFileIndex(), 11);
    EXPECT_EQ (p.getDisplayedFileCount(), 12);
    EXPECT_NEAR (circle::fileAngle (1, 12) * 180.0f / circle::pi, 30.0f, 1.0e-4f);

    // A larger ringtracer count takes over from the count derived from the steps.
    p.ringtracerCount.store (16);
    EXPECT_EQ (p.getDisplayedFileCount(), 16);
}

TEST (Trajectory, SetFileStepWritesThePointsOfItsStepOnly)
{
    KovraAudioProcessor p (false);
    drawRecordedPath (p);

    // In straight time step 1 owns points 8 to 15. All eight move onto file 2's ring position,
    // while points 7 and 16 keep the painted path.
    p.setFileStep (1, 2);
    EXPECT_EQ (p.fileSteps[1].load(), 2);
    for (int k = 8; k < 16; ++k)
        expectPoint (trail (p, k), { 0.455f, 0.0f }, "step 1 of straight time owns points 8..15");
    expectPoint (trail (p, 7), { 0.007f, -0.007f }, "point before the step");
    expectPoint (trail (p, 16), { 0.016f, -0.016f }, "point after the step");

    // A requested file of 40 is stored as 15.
    p.setFileStep (3, 40);
    EXPECT_EQ (p.fileSteps[3].load(), 15) << "file clamped to the bank";

    // With triplets a 64-point bar splits into 12 steps, so step 1 owns points 5 to 9.
    // fileSteps[3] still holds 15 from above, so 16 files are displayed and the expected point
    // uses the 16-file angle and radius.
    p.triplet.store (true);
    drawRecordedPath (p);
    p.setFileStep (1, 4);
    for (int k = 5; k < 10; ++k)
        expectPoint (trail (p, k), circle::stepPoint (4, 16, circle::stepRadius (16, 0.18f)), "triplet step 1");
    expectPoint (trail (p, 10), { 0.010f, -0.010f }, "triplet step 2 untouched");
}

TEST (Trajectory, SetFileStepWithTheStoredValueKeepsARecordedPath)
{
    KovraAudioProcessor p (false);
    // Setting the value a step already holds must leave points recorded since then in place; step
    // 2 owns points 16 to 23.
    p.setFileStep (2, 3);
    drawRecordedPath (p);

    p.setFileStep (2, 3);
    for (int k = 16; k < 24; ++k)
        expectPoint (trail (p, k), { (float) k / 1000.0f, -(float) k / 1000.0f }, "recorded path kept");
}

TEST (Trajectory, StepsOutsideTheLaneChangeNothing)
{
    // Straight lanes end at step 31 and triplet lanes at step 47 (four bars of 8 or 12 steps). So
    // 32, 48, negatives and a huge value all fall outside, and neither setter may touch any step
    // or point.
    const struct { bool triplet; int step; } cases[] = {
        { false, 32 }, { true, 48 }, { false, -1 }, { true, -1 }, { false, 1 << 30 },
    };

    for (const auto& c : cases)
    {
        KovraAudioProcessor p (false);
        p.triplet.store (c.triplet);
        drawRecordedPath (p);

        p.setFileStep (c.step, 5);
        p.setTrajectoryForStep (c.step, 5);

        for (int i = 0; i < kovra::laneFileSteps; ++i)
            ASSERT_EQ (p.fileSteps[(size_t) i].load(), 0) << c.step;
        for (int k = 0; k < kovra::lanePoints; ++k)
            ASSERT_EQ (trail (p, k), juce::Point<float> ((float) k / 1000.0f, -(float) k / 1000.0f)) << c.step;
    }

    KovraAudioProcessor p (false);
    p.setFileStep (31, 1);
    EXPECT_EQ (p.fileSteps[31].load(), 1) << "the last step of four straight bars is in range";
}

TEST (Trajectory, SnapshotRecordsTheLaneAndItsShape)
{
    KovraAudioProcessor p (false);
    p.triplet.store (true);
    p.workspaceBars.store (4);
    p.fileSteps[9].store (12);
    drawRecordedPath (p);
    p.laneGeneration.store (7);

    // The snapshot copies the lane's shape: four triplet bars give 12 steps a bar, and file 12
    // makes 13 files. The taken and edited step arrays start equal, so later edits can be compared
    // with what was taken.
    const auto s = p.takeLaneSnapshot();
    EXPECT_EQ (s.bars, 4);
    EXPECT_EQ (s.stepsPerBar, 12);
    EXPECT_EQ (s.fileCount, 13);
    EXPECT_EQ (s.generation, 7u);
    EXPECT_EQ (s.takenSteps[9], 12);
    EXPECT_EQ (s.editedSteps[9], 12);
    EXPECT_EQ (s.getPoint (255), juce::Point<float> (0.255f, -0.255f));

    // A default snapshot describes one straight bar of 8 files with zeroed points.
    const LaneSnapshot fresh;
    EXPECT_EQ (fresh.bars, 1);
    EXPECT_EQ (fresh.fileCount, 8);
    EXPECT_EQ (fresh.stepsPerBar, 8);
    EXPECT_EQ (fresh.getPoint (0), juce::Point<float>());
}

TEST (Trajectory, ChangingOneStepSmoothsBothBoundaries)
{
    KovraAudioProcessor p (false);
    // Every workspace point starts on file 0's position, so any point that moves belongs to a join
    // or to the edited step.
    const auto r = circle::stepRadius (8, 0.18f);
    const auto p0 = circle::stepPoint (0, 8, r);
    const auto p4 = circle::stepPoint (4, 8, r);
    for (int k = 0; k < 128; ++k)
        setTrail (p, k, p0);

    auto s = p.takeLaneSnapshot();
    // Step 2 owns points 16 to 23 and is edited to file 4. Each boundary blends over three points
    // with weights 0.15625, 0.5 and 0.84375, which equal 3t² - 2t³ at t = 0.25, 0.5 and 0.75. The
    // join in covers points 15 to 17 and the join out covers 23 to 25, so only 18 to 22 sit fully
    // on file 4.
    s.editedSteps[2] = 4;
    p.applyLaneSnapshot (s);

    EXPECT_EQ (p.fileSteps[2].load(), 4);
    const auto blend = [] (juce::Point<float> a, juce::Point<float> b, float w) { return a + (b - a) * w; };

    expectPoint (trail (p, 14), p0, "two before the first boundary");
    expectPoint (trail (p, 15), blend (p0, p4, 0.15625f), "join into the step");
    expectPoint (trail (p, 16), blend (p0, p4, 0.5f), "join into the step");
    expectPoint (trail (p, 17), blend (p0, p4, 0.84375f), "join into the step");
    for (int k = 18; k < 23; ++k)
        expectPoint (trail (p, k), p4, "inside the changed step");
    expectPoint (trail (p, 23), blend (p4, p0, 0.15625f), "join out of the step");
    expectPoint (trail (p, 24), blend (p4, p0, 0.5f), "join reaches the next step");
    expectPoint (trail (p, 25), blend (p4, p0, 0.84375f), "join reaches the next step");
    expectPoint (trail (p, 26), p0, "two after the second boundary");
}

TEST (Trajectory, JoinsWrapAroundTheWorkspace)
{
    KovraAudioProcessor p (false);
    const auto r = circle::stepRadius (8, 0.18f);
    const auto p0 = circle::stepPoint (0, 8, r);
    const auto p6 = circle::stepPoint (6, 8, r);
    for (int k = 0; k < 128; ++k)
        setTrail (p, k, p0);

    auto s = p.takeLaneSnapshot();
    // Step 0 starts at point 0, so its incoming join uses the last workspace point 127 plus points
    // 0 and 1. Point 128 was never painted and must stay zero.
    s.editedSteps[0] = 6;
    p.applyLaneSnapshot (s);

    expectPoint (trail (p, 126), p0, "two before the wrapped boundary");
    expectPoint (trail (p, 127), p0 + (p6 - p0) * 0.15625f, "last point joins into step 0");
    expectPoint (trail (p, 0), p0 + (p6 - p0) * 0.5f, "first point");
    expectPoint (trail (p, 1), p0 + (p6 - p0) * 0.84375f, "second point");
    expectPoint (trail (p, 2), p6, "inside step 0");
    EXPECT_EQ (p.trailX[128].load(), 0.0f) << "points beyond the workspace untouched";
}

TEST (Trajectory, UnchangedSnapshotRestoresItsPointsAndSteps)
{
    KovraAudioProcessor p (false);
    p.fileSteps[3].store (5);
    drawRecordedPath (p);
    const auto s = p.takeLaneSnapshot();

    // The audio thread records after the press.
    for (int k = 0; k < 128; ++k)
        setTrail (p, k, { 0.5f, 0.5f });

    // Applying an unedited snapshot overwrites what was recorded after it was taken, putting back
    // the points and steps it holds.
    p.applyLaneSnapshot (s);
    EXPECT_EQ (p.fileSteps[3].load(), 5);
    for (int k = 0; k < 128; ++k)
        ASSERT_EQ (trail (p, k), juce::Point<float> ((float) k / 1000.0f, -(float) k / 1000.0f)) << k;
}

TEST (Trajectory, SnapshotOfAnotherShapeOrGenerationChangesNothing)
{
    // Each case changes the processor after the snapshot is taken. The snapshot must then be
    // refused whole, so neither edited step lands and the path painted afterwards stays.
    const struct { const char* what; std::function<void (KovraAudioProcessor&)> change; } cases[] = {
        { "workspace grew to 4 bars", [] (KovraAudioProcessor& p) { p.workspaceBars.store (4); } },
        { "rhythm became triplet", [] (KovraAudioProcessor& p) { p.triplet.store (true); } },
        { "lanes replaced by a preset switch or undo", [] (KovraAudioProcessor& p) {
              p.fileSteps[2].store (9);
              p.laneGeneration.fetch_add (1);
          } },
    };

    for (const auto& c : cases)
    {
        KovraAudioProcessor p (false);
        auto s = p.takeLaneSnapshot();
        s.editedSteps[2] = 4;
        s.editedSteps[5] = 7;
        c.change (p);
        drawRecordedPath (p);

        p.applyLaneSnapshot (s);

        EXPECT_EQ (p.fileSteps[5].load(), 0) << c.what;
        EXPECT_NE (p.fileSteps[2].load(), 4) << c.what;
        for (int k = 0; k < kovra::lanePoints; ++k)
            ASSERT_EQ (trail (p, k), juce::Point<float> ((float) k / 1000.0f, -(float) k / 1000.0f)) << c.what;
    }

    KovraAudioProcessor p (false);
    auto s = p.takeLaneSnapshot();
    // A snapshot is also refused when its own fields are out of range: here one file, and below an
    // unknown steps-per-bar.
    s.fileCount = 1;
    s.editedSteps[2] = 4;
    p.applyLaneSnapshot (s);
    EXPECT_EQ (p.fileSteps[2].load(), 0) << "a snapshot with fewer than two files is refused";

    // A lane has 8 or 12 steps a bar; any other count would reach past the snapshot's arrays.
    s = p.takeLaneSnapshot();
    s.stepsPerBar = 1000;
    s.editedSteps[2] = 4;
    p.applyLaneSnapshot (s);
    EXPECT_EQ (p.fileSteps[2].load(), 0) << "a snapshot with a steps-per-bar no rhythm has is refused";
}

TEST (Trajectory, PointAtPhaseInterpolatesAndWraps)
{
    KovraAudioProcessor p (false);
    drawRecordedPath (p);
    // Points 0 and 127 are moved off the painted path so the wrap from the last point back to the
    // first is visible.
    setTrail (p, 0, { 1.0f, 0.0f });
    setTrail (p, 127, { 0.0f, 1.0f });

    // Phase is a fraction of the 128 workspace points: 10.5 / 128 lands halfway between points 10
    // and 11, and -0.75 wraps to 0.25.
    EXPECT_EQ (p.getTrajectoryPoint (1.0f), p.getTrajectoryPoint (0.0f));
    expectPoint (p.getTrajectoryPoint (0.0f), { 1.0f, 0.0f }, "phase 0");
    expectPoint (p.getTrajectoryPoint (10.5f / 128.0f), { 0.0105f, -0.0105f }, "halfway between points 10 and 11");
    expectPoint (p.getTrajectoryPoint (-0.75f), p.getTrajectoryPoint (0.25f), "a negative phase wraps");

    // 0.999 × 128 = 127.872, so the result lies 0.872 of the way from point 127 (0, 1) to point 0
    // (1, 0), that is (0.872, 0.128).
    const auto x = 0.999f * 128.0f;
    const auto t = x - 127.0f;
    expectPoint (p.getTrajectoryPoint (0.999f), { t, 1.0f - t }, "between the last and the first point");

    // A non-finite phase yields the origin.
    for (const auto phase : { std::nanf (""), INFINITY, -INFINITY })
        EXPECT_EQ (p.getTrajectoryPoint (phase), juce::Point<float>()) << phase;
}

TEST (Trajectory, RingtracerCursorIsClampedAndIgnoresNonFiniteInput)
{
    KovraAudioProcessor p (false);
    // x is clamped to 1, while an in-range y is kept. A file of 20 is stored as 7 on this fresh
    // processor, which displays 8 files.
    p.setRingtracerCursor (1.5f, -0.25f, 20);
    EXPECT_EQ (p.ringtracerCursorX.load(), 1.0f);
    EXPECT_EQ (p.ringtracerCursorY.load(), -0.25f);
    EXPECT_EQ (p.ringtracerCursorFile.load(), 7);

    // A non-finite coordinate drops the whole call, file included, so the earlier cursor stays.
    p.setRingtracerCursor (std::nanf (""), 0.5f, 2);
    p.setRingtracerCursor (0.5f, INFINITY, 2);
    EXPECT_EQ (p.ringtracerCursorX.load(), 1.0f);
    EXPECT_EQ (p.ringtracerCursorY.load(), -0.25f);
    EXPECT_EQ (p.ringtracerCursorFile.load(), 7);

    // A negative file is stored as 0.
    p.setRingtracerCursor (0.0f, 0.0f, -3);
    EXPECT_EQ (p.ringtracerCursorFile.load(), 0);
}

TEST (Trajectory, ClearEmptiesOnlyTheWorkspace)
{
    KovraAudioProcessor p (false);
    // Every step and every lane point is filled first so the test can see where clearing stops.
    // Steps 0 to 15 and points 0 to 127 form the default workspace; step 16 and point 128 lie past
    // it.
    for (auto& f : p.fileSteps)
        f.store (3);
    drawRecordedPath (p);
    p.ringtracerCursorFile.store (2);
    p.ringtracerPhase.store (0.5f);

    // Besides the workspace, clearing sets the cursor file and the phase to -1.
    p.clearFileTrajectory();

    EXPECT_EQ (p.ringtracerCursorFile.load(), -1);
    EXPECT_EQ (p.ringtracerPhase.load(), -1.0f);
    EXPECT_EQ (p.fileSteps[15].load(), 0);
    EXPECT_EQ (p.fileSteps[16].load(), 3);
    EXPECT_EQ (trail (p, 127), juce::Point<float>());
    EXPECT_EQ (trail (p, 128), juce::Point<float> (0.128f, -0.128f));
}
} // namespace
