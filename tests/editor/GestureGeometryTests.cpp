/*
 * Checks the gesture geometry against the window's opening layout. The tests cover which gesture a
 * press starts, how pointer coordinates map to slices, rows, steps, levels, files and offsets, how
 * drawn values fill skipped steps, and the status and hint texts. Each test builds its areas from
 * openingAreas and, where slices matter, from evenly spaced markers, so every expected number can
 * be traced by hand from the rectangles. The functions take plain rectangles and arrays, so no
 * window or processor is created.
 */
#include "editor/logic/GestureGeometry.h"

#include <gtest/gtest.h>

#include <array>

using namespace kovra::gesture;

namespace
{
// The areas of the window at its opening size, 1200 x 830.
Areas openingAreas()
{
    // Each rectangle is x, y, width, height in editor pixels. Each capture or value strip sits at
    // x 886, right of the 862 px lanes, with the same y and height as its lane, and the
    // expectations below depend on these exact numbers.
    Areas a;
    a.matrix = { 20, 195, 862, 172 };
    a.sliceOrderLane = { 20, 410, 862, 75 };
    a.repeatLane = { 20, 507, 862, 45 };
    a.reverseLane = { 20, 574, 862, 14 };
    a.decayLane = { 20, 610, 862, 61 };
    a.transportBar = { 20, 691, 862, 18 };
    a.sliceCaptureStrip = { 886, 410, 32, 75 };
    a.repeatCaptureStrip = { 886, 507, 32, 45 };
    a.decayValueStrip = { 886, 610, 32, 61 };
    a.fileSequenceLane = { 374, 78, 504, 113 };
    a.fileCaptureStrip = { 886, 78, 32, 113 };
    a.waveform = { 20, 78, 344, 113 };
    a.kickPanel = { 930, 8, 174, 60 };
    a.meter = { 1176, 20, 6, 34 };
    return a;
}

std::array<double, 65> uniformMarkers (int count)
{
    // Holds count + 1 boundaries from 0 to 1, marker i at i / count, so count 16 puts marker 4 at
    // 0.25. The 65 entries leave room for 64 slices, and the unused tail stays 0.
    std::array<double, 65> m {};
    for (int i = 0; i <= count; ++i)
        m[(size_t) i] = (double) i / count;
    return m;
}
} // namespace

TEST (GestureGeometry, PressesStartTheGestureOfTheirAreaButtonAndModifiers)
{
    const auto a = openingAreas();
    // At offset 0 the 8 × 10 px handle sits at the bar's top-left corner, so (24, 695) lies on it
    // and (600, 700) does not.
    const auto handle = startHandle (a.transportBar, 0, 32); // (20, 691, 8, 10)

    struct Case
    {
        const char* what;
        juce::Point<int> at;
        Button button;
        bool shift, alt;
        Code code;
        bool toggleLoopBar, popup;
    };

    // Each area is probed with several buttons. A middle press in a capture strip starts nothing,
    // a right press in the decay value strip only opens the popup, and Alt turns a matrix press
    // into a marker move. On the transport bar the handle, Shift and a plain press each lead
    // somewhere different.
    const Case cases[] = {
        { "left in the slice capture strip", { 900, 480 }, Button::left, false, false, Code::sliceCapture, false, false },
        { "left in the repeat capture strip", { 900, 510 }, Button::left, false, false, Code::repeatCapture, false, false },
        { "left in the file capture strip", { 900, 100 }, Button::left, false, false, Code::fileCapture, false, false },
        { "middle in a capture strip starts nothing", { 900, 480 }, Button::middle, false, false, Code::none, false, false },
        { "left on the transport bar away from the handle", { 600, 700 }, Button::left, false, false, Code::none, true, false },
        { "left on the start handle", { 24, 695 }, Button::left, false, false, Code::startOffsetDrag, false, false },
        { "shift anywhere on the transport bar", { 600, 700 }, Button::left, true, false, Code::startOffsetDrag, false, false },
        { "right on the transport bar starts nothing", { 600, 700 }, Button::right, false, false, Code::none, false, false },
        { "right in the FILE SEQ lane", { 400, 100 }, Button::right, false, false, Code::fileSequenceFill, false, false },
        { "right in the decay lane", { 400, 640 }, Button::right, false, false, Code::decayFill, false, false },
        { "right in the slice-order lane", { 400, 450 }, Button::right, false, false, Code::sliceOrderFill, false, false },
        { "right in the repeat lane", { 400, 520 }, Button::right, false, false, Code::repeatFill, false, false },
        { "right in the decay value strip opens the popup", { 900, 640 }, Button::right, false, false, Code::none, false, true },
        { "left in the decay value strip", { 900, 640 }, Button::left, false, false, Code::decayValueCapture, false, false },
        { "right in the reverse lane", { 400, 580 }, Button::right, false, false, Code::reversePaint, false, false },
        { "middle in the reverse lane", { 400, 580 }, Button::middle, false, false, Code::reversePaint, false, false },
        { "left in the decay lane", { 400, 640 }, Button::left, false, false, Code::decayDraw, false, false },
        { "left in the FILE SEQ lane", { 400, 100 }, Button::left, false, false, Code::fileSequenceDraw, false, false },
        { "right in the matrix", { 400, 250 }, Button::right, false, false, Code::matrixCapture, false, false },
        { "alt in the matrix", { 400, 250 }, Button::left, false, true, Code::markerMove, false, false },
        { "left in the slice-order lane", { 400, 450 }, Button::left, false, false, Code::sliceOrderDraw, false, false },
        { "left in the repeat lane", { 400, 520 }, Button::left, false, false, Code::repeatDraw, false, false },
        { "outside every area", { 5, 5 }, Button::left, false, false, Code::none, false, false },
    };

    for (const auto& c : cases)
    {
        const auto plan = planPress (a, c.at, c.at.toFloat(), c.button, c.shift, c.alt, handle);
        EXPECT_EQ (plan.code, c.code) << c.what;
        EXPECT_EQ (plan.toggleLoopBar, c.toggleLoopBar) << c.what;
        EXPECT_EQ (plan.openEnvelopePopup, c.popup) << c.what;
    }
}

TEST (GestureGeometry, MatrixPositionIsAFractionSoTheSliceFollowsThePointer)
{
    const auto a = openingAreas();
    const auto m = uniformMarkers (16);

    // Integer division would put every point of the matrix on slice 0.
    EXPECT_EQ (sliceAt (matrixPosition (316, a.matrix), m.data(), 16), 5);
    // x 316 is (316 − 20) / 862 ≈ 0.343, between markers 5/16 and 6/16, hence slice 5 above. The
    // last pixel, 881, gives slice 15, and points beyond either edge clamp to slices 0 and 15.
    EXPECT_EQ (sliceAt (matrixPosition (20, a.matrix), m.data(), 16), 0);
    EXPECT_EQ (sliceAt (matrixPosition (881, a.matrix), m.data(), 16), 15);
    EXPECT_EQ (sliceAt (matrixPosition (5000, a.matrix), m.data(), 16), 15);
    EXPECT_EQ (sliceAt (matrixPosition (-50, a.matrix), m.data(), 16), 0);

    // A marker exactly at the position belongs to the slice it starts.
    EXPECT_EQ (sliceAt (0.25, m.data(), 16), 4);

    // Rows count down from the matrix top. 71 px below y 195 is row 2, the last pixel 366 is row
    // 5, and anything lower clamps to row 5.
    EXPECT_EQ (matrixRow (195, a.matrix), 0);
    EXPECT_EQ (matrixRow (266, a.matrix), 2);
    EXPECT_EQ (matrixRow (366, a.matrix), 5);
    EXPECT_EQ (matrixRow (900, a.matrix), 5);
}

TEST (GestureGeometry, TheNearestInnerMarkerKeepsTheLowerOnATie)
{
    const auto m = uniformMarkers (16);
    // Only markers 1 to 15 count as inner. Just past 3/16 picks 3, and the midpoint 3.5/16 is a
    // tie that keeps the lower 3. The ends 0 and 1 pick markers 1 and 15 instead of 0 and 16.
    EXPECT_EQ (nearestInnerMarker (3.0 / 16 + 0.001, m.data(), 16), 3);
    EXPECT_EQ (nearestInnerMarker (3.5 / 16, m.data(), 16), 3);
    EXPECT_EQ (nearestInnerMarker (0.0, m.data(), 16), 1);
    EXPECT_EQ (nearestInnerMarker (1.0, m.data(), 16), 15);
}

TEST (GestureGeometry, LaneFormulasFindStepSliceLevelAndFile)
{
    const auto a = openingAreas();

    // Two bars give 32 steps across 862 px, so x 302 is 282 × 32 / 862 ≈ 10.5, step 10. Four bars
    // in triplet time give 96 steps, so x 881 is step 95. x 10, left of the lane, clamps to 0.
    EXPECT_EQ (stepAt (302, a.sliceOrderLane, 2, false), 10);
    EXPECT_EQ (stepAt (881, a.sliceOrderLane, 2, false), 31);
    EXPECT_EQ (stepAt (10, a.sliceOrderLane, 2, false), 0);
    EXPECT_EQ (stepAt (881, a.sliceOrderLane, 4, true), 95);

    // Slice rows run upward, from slice 0 at the bottom pixel to 15 at the top. Repeat levels run
    // downward, from 0 at the top to 5 at the bottom.
    EXPECT_EQ (sliceOrderSliceAt (a.sliceOrderLane.getBottom() - 1, a.sliceOrderLane, 16), 0);
    EXPECT_EQ (sliceOrderSliceAt (a.sliceOrderLane.getY(), a.sliceOrderLane, 16), 15);
    EXPECT_EQ (repeatLevelAt (a.repeatLane.getY(), a.repeatLane), 0);
    EXPECT_EQ (repeatLevelAt (a.repeatLane.getBottom() - 1, a.repeatLane), 5);

    // Two rows: the top row is file 1, the bottom one file 0.
    EXPECT_EQ (fileAt (80, a.fileSequenceLane, 2), 1);
    EXPECT_EQ (fileAt (190, a.fileSequenceLane, 2), 0);
    EXPECT_EQ (fileStepAt (377, a.fileSequenceLane, 16), 0);
    EXPECT_EQ (fileStepAt (877, a.fileSequenceLane, 16), 15);
}

TEST (GestureGeometry, DecayLevelsAreFractionsNotZeroOrOne)
{
    const auto a = openingAreas();
    // A 5 px margin is left at each end, so (671 − 5 − 640) / (61 − 10) = 26/51. A lane 10 px high
    // leaves a zero span, and the test expects a non-finite level for it.
    EXPECT_NEAR (decayLevelAt (640, a.decayLane), 26.0f / 51.0f, 1e-6f);
    EXPECT_EQ (decayLevelAt (a.decayLane.getY() + 5, a.decayLane), 1.0f);
    EXPECT_EQ (decayLevelAt (a.decayLane.getBottom() - 5, a.decayLane), 0.0f);
    EXPECT_EQ (decayLevelAt (0, a.decayLane), 1.0f);
    EXPECT_FALSE (std::isfinite (decayLevelAt (3, { 0, 0, 10, 10 })));

    EXPECT_EQ (decayPointAt (20, a.decayLane, 128), 0);
    EXPECT_EQ (decayPointAt (881, a.decayLane, 128), 127);

    // Step k of n between levels a and b is a + (b − a) × k / n, so step 1 of 4 from 0 to 1 is
    // 0.25. A zero span gives the end level.
    EXPECT_FLOAT_EQ (interpolateLevel (1, 4, 0.0f, 1.0f), 0.25f);
    EXPECT_FLOAT_EQ (interpolateLevel (0, 0, 0.2f, 0.7f), 0.7f);
}

TEST (GestureGeometry, PaintedFilesInterpolateWithHalvesToEven)
{
    // From file 1 at step 0 to file 0 at step 4: the middle step is 0.5, which goes to 0.
    const int expected[] = { 1, 1, 0, 0, 0 };
    // from + (to − from) × k / n, rounded half to even: 1 − k/4 gives 1, 0.75, 0.5, 0.25, 0, which
    // become 1, 1, 0, 0, 0.
    for (int k = 0; k <= 4; ++k)
        EXPECT_EQ (interpolateFile (k, 4, 1, 0), expected[k]) << k;

    EXPECT_EQ (interpolateFile (1, 2, 2, 5), 4); // 3.5 goes to 4
    EXPECT_EQ (interpolateFile (0, 0, 3, 7), 7);
}

TEST (GestureGeometry, AMovePacketIsTheRunOfEqualNeighbours)
{
    // Runs come back as half-open [first, end) pairs. Index 5 lies in the run of 1s at 4..7, so
    // the result is (4, 8).
    const int steps[] = { 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 2, 2, 2, 2, 2, 2 };
    EXPECT_EQ (equalRunAround (steps, 16, 5), std::make_pair (4, 8));
    EXPECT_EQ (equalRunAround (steps, 16, 0), std::make_pair (0, 4));
    EXPECT_EQ (equalRunAround (steps, 16, 15), std::make_pair (10, 16));
    EXPECT_EQ (equalRunAround (steps, 12, 11), std::make_pair (10, 12)); // no run beyond the workspace
}

TEST (GestureGeometry, CaptureStripRowsAreCountedFromTheTop)
{
    const juce::Rectangle<int> strip { 886, 410, 32, 75 };
    EXPECT_EQ (captureRowAt (411, strip, 16), 0);
    EXPECT_EQ (captureRowAt (484, strip, 16), 15);
    EXPECT_EQ (captureRowAt (300, strip, 16), 0);
    EXPECT_EQ (captureRowAt (900, strip, 6), 5);
    // With two rows over the 73 px from y 411, the split falls between 411 + 36 and 411 + 37: 36 ×
    // 2 / 73 < 1 and 37 × 2 / 73 > 1.
    EXPECT_EQ (captureRowAt (411 + 73 / 2, strip, 2), 0);
    EXPECT_EQ (captureRowAt (411 + 73 / 2 + 1, strip, 2), 1);
}

TEST (GestureGeometry, TransportBarHandleLoopBarAndStartOffset)
{
    const juce::Rectangle<int> bar { 20, 691, 862, 18 };

    // 862 px over 32 steps is 26.9375 px per step, so offset 8 puts the handle at 20 + 8 × 26.9375
    // = 235.5. Offset −1 wraps to the handle of offset 31.
    EXPECT_EQ (startHandle (bar, 0, 32), juce::Rectangle<float> (20.0f, 691.0f, 8.0f, 10.0f));
    EXPECT_EQ (startHandle (bar, 8, 32).getX(), 235.5f);
    EXPECT_EQ (startHandle (bar, -1, 32).getX(), startHandle (bar, 31, 32).getX());

    // Two loop bars split the transport bar at 431 px. x 600 is 580 px in, so it falls in bar 1,
    // and x 5000 clamps to bar 1.
    EXPECT_EQ (loopBarAt (600, bar, 2), 1);
    EXPECT_EQ (loopBarAt (100, bar, 2), 0);
    EXPECT_EQ (loopBarAt (5000, bar, 2), 1);

    // The offset is (x − grab − 20) / 26.9375 rounded down. x 237 with no grab gives 217 / 26.9375
    // ≈ 8.06, so offset 8.
    EXPECT_EQ (startOffsetAt (237, bar, 0.0f, 32), 8);
    // Pressed 2.5 px right of the handle at offset 8, the press itself keeps offset 8: the
    // quotient is exactly 8 and must not fall to 7.
    EXPECT_EQ (startOffsetAt (238, bar, 2.5f, 32), 8);
    // With the 2.5 px grab, x 237 gives 214.5 / 26.9375 ≈ 7.96, so offset 7. x 10 and x 5000 clamp
    // to 0 and 31.
    EXPECT_EQ (startOffsetAt (237, bar, 2.5f, 32), 7);
    EXPECT_EQ (startOffsetAt (10, bar, 0.0f, 32), 0);
    EXPECT_EQ (startOffsetAt (5000, bar, 0.0f, 32), 31);
}

TEST (GestureGeometry, StatusTextsOfTheGestures)
{
    // Grid names are 1/n, with a t suffix in triplet time; the capture statuses embed these names.
    EXPECT_EQ (quantizeName (16, false), "1/16");
    EXPECT_EQ (quantizeName (8, true), "1/8t");
    EXPECT_EQ (matrixStatus (5, "16", "1/16"), "Slice 5 / repeat 16 / capture 1/16 during PLAY");
    EXPECT_EQ (captureStatus (Code::sliceCapture, "0", "1/16"), "SLICE ORDER capture: 0 / quantize 1/16 during PLAY");
    EXPECT_EQ (captureStatus (Code::repeatCapture, "1/64", "1/8"), "REPEAT capture: 1/64 / quantize 1/8 during PLAY");
    EXPECT_EQ (captureStatus (Code::fileCapture, "3", "1/8"), "FILE SEQ capture: 3 / quantize 1/8 during PLAY");
    EXPECT_EQ (markerStatus (3), "Marker 3 / Alt + drag to adjust slice markers.");
    EXPECT_EQ (fileStatus (0, false, 0), "File 0 / paint 1/8 (empty / missing: silence)");
    EXPECT_EQ (fileStatus (3, true, 0x8), "File 3 / move packet");
    EXPECT_EQ (startOffsetStatus (8), "Start offset : +8 steps");
    EXPECT_EQ (reverseStatus (true), "Reverse / on");
}

TEST (GestureGeometry, HoverHintsGoByAreaAndTooltipsFitOneLine)
{
    const auto a = openingAreas();
    // A hint is chosen by the area under the point, including the 6 px meter at x 1176. A point in
    // no area gets an empty hint.
    EXPECT_EQ (areaHint (a, { 400, 250 }), "Click or drag to play and record slices and repeats in the matrix.");
    EXPECT_EQ (areaHint (a, { 900, 640 }), "Drag to set the decay value.");
    EXPECT_EQ (areaHint (a, { 900, 480 }), "Draw the slice order for each step.");
    EXPECT_EQ (areaHint (a, { 1178, 30 }), "Master output level; red indicates clipping.");
    EXPECT_EQ (areaHint (a, { 5, 5 }), "");

    // Lines are joined with " | ", and a CRLF counts as a single break.
    EXPECT_EQ (tooltipAsStatusLine ("Line one\r\nline two"), "Line one | line two");
    EXPECT_EQ (tooltipAsStatusLine ("a\nb\nc"), "a | b | c");
}
