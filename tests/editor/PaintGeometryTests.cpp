#include "editor/logic/PaintGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

using namespace kovra::paint;

namespace
{
const juce::Rectangle<int> matrix { 20, 195, 862, 172 };
const juce::Rectangle<int> sliceLane { 20, 410, 862, 75 };
const juce::Rectangle<int> repeatLane { 20, 507, 862, 45 };
} // namespace

TEST (PaintGeometry, AlphaFractionsRoundHalvesToEven)
{
    const std::pair<double, int> cases[] = { { 0.13, 33 }, { 0.65, 166 }, { 0.8, 204 }, { 0.3, 76 },
                                             { 0.1, 26 },  { 0.025, 6 },  { 0.525, 134 }, { 0.126, 32 },
                                             { 0.48, 122 }, { 0.18, 46 }, { 1.5, 255 },  { -0.2, 0 } };
    for (auto [fraction, byte] : cases)
        EXPECT_EQ (alphaByte (fraction), byte) << fraction;

    // The same byte the framework gives for the same fraction.
    EXPECT_EQ (juce::Colours::white.withAlpha (0.3f).getAlpha(), alphaByte (0.3));
}

TEST (PaintGeometry, MeterFillsOnADecibelScale)
{
    const std::pair<float, int> cases[] = { { 1.0f, 34 }, { 2.0f, 34 }, { 0.1f, 23 }, { 0.001f, 0 }, { 0.0f, 0 }, { -1.0f, 0 } };
    for (auto [level, height] : cases)
        EXPECT_EQ (meterFillHeight (level, 34), height) << level;
}

TEST (PaintGeometry, TitleShrinksWhenTheTempoSliderMovesLeft)
{
    EXPECT_EQ (titleFontHeight (136), 27.0f);
    EXPECT_EQ (titleFontHeight (110), 27.0f);
    EXPECT_EQ (titleFontHeight (74), 17.0f);
}

TEST (PaintGeometry, BeatLampsFlashOnTheirBeatAndTheDownbeatIsBrightest)
{
    for (int lamp = 0; lamp < 4; ++lamp)
        EXPECT_EQ (beatLampAlpha (-1.0f, lamp), 26);

    EXPECT_EQ (beatLampAlpha (0.0f, 0), 255);
    EXPECT_EQ (beatLampAlpha (1.0f, 1), 153); // 0.6 of full
    EXPECT_EQ (beatLampAlpha (1.5f, 1), 66);
    EXPECT_EQ (beatLampAlpha (1.5f, 0), 26);
    EXPECT_EQ (beatLampAlpha (1.5f, 2), 26);
    EXPECT_EQ (beatLampAlpha (3.99f, 3), 61);

    const auto lamp1 = beatLampArea ({ 136, 20, 152, 26 }, 1);
    EXPECT_EQ (lamp1, juce::Rectangle<float> (174.0f, 49.0f, 37.0f, 4.0f));
}

TEST (PaintGeometry, ScopeBoxLeavesTheSliceStripInTheBottomLeftQuarter)
{
    const auto box = scopeBox ({ 20, 78, 344, 113 });
    EXPECT_EQ (box.x0, 30);
    EXPECT_EQ (box.y0, 88);
    EXPECT_EQ (box.innerWidth, 324);
    EXPECT_EQ (box.scopeHeight, 73);
    EXPECT_EQ (box.stripTop, 137);
    EXPECT_EQ (box.stripWidth, 81);

    const auto tiny = scopeBox ({ 0, 0, 10, 10 });
    EXPECT_EQ (tiny.innerWidth, 0);
    EXPECT_EQ (tiny.scopeHeight, 0);
    EXPECT_EQ (tiny.stripWidth, 0);
}

// 8 slices at 16 per bar make a half-bar window: slice 3 of it is the loop's sixteenth 3,
// so the strip walks overview points 768..1023. Taking 8 / 16 as an integer
// would read one point for every column and draw a flat strip.
TEST (PaintGeometry, SliceStripWalksThePlayingSliceOfAHalfBarWindow)
{
    const int columns = 81;
    const double m0 = 3.0 / 8.0, m1 = 4.0 / 8.0;
    const double windowBars = 8.0 / 16.0;

    EXPECT_EQ (sliceStripOverviewIndex (0, columns, m0, m1, windowBars, 0.0, 1), 768);
    EXPECT_EQ (sliceStripOverviewIndex (columns - 1, columns, m0, m1, windowBars, 0.0, 1), 1020);

    int previous = -1;
    for (int i = 0; i < columns; ++i)
    {
        const int p = sliceStripOverviewIndex (i, columns, m0, m1, windowBars, 0.0, 1);
        EXPECT_GT (p, previous);
        previous = p;
    }

    // The second half of a 1-bar loop (portion 0.5), and the wrap at the loop's end.
    EXPECT_EQ (sliceStripOverviewIndex (0, columns, m0, m1, windowBars, 0.5, 1), 2816);
    EXPECT_EQ (sliceStripOverviewIndex (0, 10, 0.0, 0.1, 2.0, 0.0, 1), 0);
    EXPECT_EQ (sliceStripOverviewIndex (0, 10, 0.5, 0.6, 2.0, 0.0, 1), 0);
    EXPECT_EQ (sliceStripOverviewIndex (0, 10, 0.5, 0.6, 2.0, 0.0, 2), 2048);
}

TEST (PaintGeometry, KickColumnsCoverTheChosenPartOfTheSampleWithoutGaps)
{
    for (auto [in, out] : { std::pair<float, float> { 0.0f, 100.0f }, { 25.0f, 50.0f }, { 10.0f, 10.0f } })
    {
        const int n = 162;
        auto previous = kickOverviewRange (0, n, in, out);
        EXPECT_EQ (previous.getStart(), (int) (in / 100.0f * 4096.0f));

        for (int i = 1; i < n; ++i)
        {
            const auto r = kickOverviewRange (i, n, in, out);
            EXPECT_GE (r.getLength(), 1);
            EXPECT_LE (r.getStart(), previous.getEnd());
            EXPECT_LE (r.getEnd(), 4096);
            previous = r;
        }
    }

    EXPECT_EQ (kickOverviewRange (161, 162, 0.0f, 100.0f).getEnd(), 4096);
}

TEST (PaintGeometry, TextsOfTheTopBarAndStatusLine)
{
    EXPECT_EQ (kickTitle (true, "/x/k.wav", "k"), "KICK / k");
    EXPECT_EQ (kickTitle (false, "/x/k.wav", ""), "KICK / Missing WAV");
    EXPECT_EQ (kickTitle (false, "", ""), "KICK / choose WAV");
    EXPECT_EQ (kickIntervalText (4), "1 bar");
    EXPECT_EQ (kickIntervalText (2), "1/2");
    EXPECT_EQ (kickIntervalText (1), "1/4");
    EXPECT_EQ (fileColumnHeader (-1), "LOOP LIBRARY");
    EXPECT_EQ (fileColumnHeader (3), "EDIT FILE 3");

    EXPECT_EQ (statusLineText (1, "hint", "status"), "Click target slot");
    EXPECT_EQ (statusLineText (2, "", "status"), "Click target slot");
    EXPECT_EQ (statusLineText (0, "hint", "status"), "hint");
    EXPECT_EQ (statusLineText (0, "", "status"), "status");
}

TEST (PaintGeometry, BorderFlashFadesQuadraticallyOver400Ms)
{
    EXPECT_EQ (borderFlashAlpha (1000.0, 0.0), 0.0f);
    EXPECT_FLOAT_EQ (borderFlashAlpha (1000.0, 1000.0), 0.5f);
    EXPECT_FLOAT_EQ (borderFlashAlpha (1200.0, 1000.0), 0.125f);
    EXPECT_EQ (borderFlashAlpha (1400.0, 1000.0), 0.0f);
    EXPECT_EQ (alphaByte (borderFlashAlpha (1000.0, 1000.0)), 128);
}

TEST (PaintGeometry, MatrixRowsLabelsPlayheadAndCursorCell)
{
    const int labelTops[] = { 195, 223, 252, 281, 309, 338 };
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ (repeatLabelArea (matrix, row), juce::Rectangle<int> (890, labelTops[row], 40, 28));

    EXPECT_EQ (matrixPlayheadX (matrix, 0.0f), 21.0f);
    EXPECT_EQ (matrixPlayheadX (matrix, 0.5f), 451.0f);
    EXPECT_EQ (matrixPlayheadX (matrix, 1.0f), 881.0f);

    EXPECT_EQ (cursorColumnSlice (5, 16, true), 4);
    EXPECT_EQ (cursorColumnSlice (5, 16, false), 5);
    EXPECT_EQ (cursorColumnSlice (21, 16, false), 5);

    const auto cell = cursorCellArea (matrix, 0.25, 0.375, 2);
    EXPECT_FLOAT_EQ (cell.getX(), 236.5f);
    EXPECT_FLOAT_EQ (cell.getWidth(), 105.75f);
    EXPECT_NEAR (cell.getY(), 195.0f + 172.0f / 3.0f + 1.0f, 1e-3);
    EXPECT_NEAR (cell.getHeight(), 172.0f / 6.0f - 2.0f, 1e-3);

    EXPECT_EQ (trailFade (1000.0, 1000.0), 1.0f);
    EXPECT_FLOAT_EQ (trailFade (1243.75, 1000.0), 0.5f);
    EXPECT_EQ (trailFade (2000.0, 1000.0), 0.0f);
}

TEST (PaintGeometry, StepGridDrawsTwoDivisionsPerBarStraightAndFourInTriplet)
{
    // Two straight bars: lines 1..3 at quarters of the lane, the bar line (2) stronger.
    const int c = stepGridDivisionsPerBar (false) * 2;
    EXPECT_EQ (c, 4);
    EXPECT_EQ (stepGridLineX (sliceLane, 1, c), 235);
    EXPECT_EQ (stepGridLineX (sliceLane, 2, c), 451);
    EXPECT_EQ (stepGridLineAlpha (1, 2), 48);
    EXPECT_EQ (stepGridLineAlpha (2, 2), 76);
    EXPECT_EQ (stepGridDivisionsPerBar (true), 4);
    EXPECT_EQ (stepGridLineAlpha (4, 4), 76);
    EXPECT_EQ (stepGridLineAlpha (2, 4), 48);
}

TEST (PaintGeometry, OverlayBandsAreFractionsOfTheLane)
{
    // Bar 1 of 4 over an 862-px lane starts at 215.5, not at an integer quotient.
    EXPECT_EQ (loopBarBand (sliceLane, 1, 4), juce::Rectangle<float> (235.5f, 410.0f, 215.5f, 75.0f));
    EXPECT_EQ (barGridBand (sliceLane, 1, 2, 32), juce::Rectangle<float> (451.0f, 410.0f, 26.9375f, 75.0f));
    EXPECT_FLOAT_EQ (phaseSpanBand (sliceLane, 0.1f, 0.4f).getX(), 20.0f + 86.2f);
    EXPECT_NEAR (phaseSpanBand (sliceLane, 0.1f, 0.4f).getWidth(), 258.6f, 1e-3);

    EXPECT_FALSE (blinkDim (0));
    EXPECT_FALSE (blinkDim (199));
    EXPECT_TRUE (blinkDim (200));
    EXPECT_FALSE (blinkDim (400));
}

// Repeat level r and slice F are spread over the lane's height as fractions: with integer
// quotients every repeat level below 5 would sit at the top.
TEST (PaintGeometry, StepBarsAreSpreadOverTheLaneHeight)
{
    const auto metrics = stepLaneMetrics (repeatLane, 32, true);
    EXPECT_FLOAT_EQ (metrics.columnWidth, 26.9375f);
    EXPECT_EQ (metrics.barHeight, 10.0f);

    const float travel = 45.0f - 10.0f;
    for (int level = 0; level <= 5; ++level)
        EXPECT_FLOAT_EQ (stepBarTop (repeatLane, 10.0f, true, 0, level, 16), 507.0f + travel * (float) level / 5.0f);

    EXPECT_FLOAT_EQ (stepBarTop (sliceLane, 10.0f, false, 0, 0, 8), 410.0f + 65.0f);
    EXPECT_FLOAT_EQ (stepBarTop (sliceLane, 10.0f, false, 7, 0, 8), 410.0f);
    EXPECT_FLOAT_EQ (stepBarTop (sliceLane, 10.0f, false, 3, 0, 8), 410.0f + 65.0f * 4.0f / 7.0f);
}

TEST (PaintGeometry, StepLaneMetricsFollowTheColumnWidth)
{
    struct Case
    {
        int width, steps;
        bool repeat;
        float font, margin, barWidth;
        int inset;
    };
    const Case cases[] = {
        { 862, 32, false, 11.0f, 2.0f, 22.9375f, 1 },
        { 862, 32, true, 10.0f, 2.0f, 22.9375f, 1 },
        { 862, 96, false, 9.0f, 0.5f, 862.0f / 96.0f - 1.0f, 0 },
        { 40, 96, true, 9.0f, 0.5f, 1.0f, 0 },
    };
    for (const auto& c : cases)
    {
        const auto m = stepLaneMetrics ({ 0, 0, c.width, 45 }, c.steps, c.repeat);
        EXPECT_EQ (m.fontHeight, c.font);
        EXPECT_EQ (m.margin, c.margin);
        EXPECT_FLOAT_EQ (m.barWidth, c.barWidth);
        EXPECT_EQ (m.labelInset, c.inset);
    }

    const auto m = stepLaneMetrics (sliceLane, 32, false);
    EXPECT_EQ (stepLabelArea (20.0f, 475.0f, m), juce::Rectangle<int> (23, 475, 21, 10));

    // Slice bits 4-5 live in bits 7-8 of the cell word; the slice wraps to the count.
    EXPECT_EQ (cellSliceOf (0x80 | 0x30 | 5, 64), 21);
    EXPECT_EQ (cellSliceOf (0x80 | 5, 16), 5);
}

TEST (PaintGeometry, FileRunsSplitAtEveryChangeAndStackFileZeroAtTheBottom)
{
    const int steps[] = { 0, 0, 1, 1, 1, 3, 0, 0 };
    std::array<FileRun, 48> runs;
    ASSERT_EQ (splitFileRuns (steps, 8, runs), 4);
    EXPECT_EQ (runs[1].start, 2);
    EXPECT_EQ (runs[1].end, 5);
    EXPECT_EQ (runs[1].file, 1);
    EXPECT_EQ (runs[3].start, 6);
    EXPECT_EQ (runs[3].end, 8);
    EXPECT_EQ (splitFileRuns (steps, 0, runs), 0);

    const juce::Rectangle<int> lane { 374, 78, 504, 113 };
    const auto bottom = fileRunArea (lane, runs[0], 4, 16);
    EXPECT_FLOAT_EQ (bottom.getX(), 375.0f);
    EXPECT_FLOAT_EQ (bottom.getY(), 78.0f + 3.0f * 113.0f / 4.0f + 1.0f);
    EXPECT_FLOAT_EQ (bottom.getWidth(), 2.0f * 31.5f - 2.0f);
    EXPECT_FLOAT_EQ (fileRunArea (lane, runs[2], 4, 16).getY(), 79.0f);

    // Rows thinner than 2 px still draw 2-px runs.
    EXPECT_EQ (fileRunArea ({ 0, 0, 100, 20 }, runs[0], 16, 16).getHeight(), 2.0f);
}

TEST (PaintGeometry, CaptureStripBandsAndLabels)
{
    const juce::Rectangle<int> strip { 886, 410, 32, 75 };

    const auto s16 = captureStrip (strip, 16);
    EXPECT_EQ (s16.x0, 889.0f);
    EXPECT_EQ (s16.width, 26.0f);
    EXPECT_FLOAT_EQ (s16.rowHeight, 73.0f / 16.0f);

    // Bottom-up: value 0 is the bottom row; top-down: the top row.
    EXPECT_FLOAT_EQ (s16.band (16, 0, true).getStart(), 411.0f + 15.0f * 73.0f / 16.0f);
    EXPECT_FLOAT_EQ (s16.band (16, 0, true).getEnd(), 484.0f);
    EXPECT_FLOAT_EQ (s16.band (16, 0, false).getStart(), 411.0f);

    // Stopped (−1) or beyond the rows: no band, hence no label either.
    EXPECT_TRUE (s16.band (16, -1, true).isEmpty());
    EXPECT_TRUE (s16.band (16, 16, true).isEmpty());

    // 64 rows under 2 px still show a 2-px band, clipped to the column.
    const auto s64 = captureStrip (strip, 64);
    EXPECT_LT (s64.rowHeight, 2.0f);
    EXPECT_FLOAT_EQ (s64.band (64, 10, true).getLength(), 2.0f);
    EXPECT_FLOAT_EQ (s64.band (64, 0, true).getEnd(), 484.0f);

    // The label box is centred on the band and kept inside the column.
    EXPECT_FLOAT_EQ (s16.labelTop (s16.band (16, 0, false), 12.0f), 411.0f);
    EXPECT_FLOAT_EQ (s16.labelTop (s16.band (16, 0, true), 12.0f), 484.0f - 12.0f);
    const auto mid = s16.band (16, 8, true);
    EXPECT_FLOAT_EQ (s16.labelTop (mid, 12.0f), mid.getStart() + mid.getLength() / 2.0f - 6.0f);
}

TEST (PaintGeometry, DecayHeaderAndValueStrip)
{
    EXPECT_EQ (decayHeader (40.0f, 500.0f, 0.5f), "DECAY  /  270 ms");
    EXPECT_EQ (decayHeader (40.0f, 500.0f, 1.0f), "DECAY  /  500 ms");
    EXPECT_EQ (decayHeader (40.0f, 41.0f, 0.5f), "DECAY  /  40 ms"); // 40.5 to even

    const juce::Rectangle<int> strip { 886, 610, 32, 61 };
    EXPECT_EQ (decayValueBar (strip, 1.0f), juce::Rectangle<float> (891.0f, 615.0f, 22.0f, 51.0f));
    EXPECT_EQ (decayValueBar (strip, 0.0f).getHeight(), 0.0f);
    EXPECT_FLOAT_EQ (decayValueBar (strip, 0.5f).getY(), 640.5f);
}

TEST (PaintGeometry, TransportTicksLabelsAndHeader)
{
    EXPECT_EQ (transportHeader (-1, false), "MASTER / TRANSPORT");
    EXPECT_EQ (transportHeader (1, true), "MASTER / LOOP BAR 2");
    EXPECT_EQ (transportHeader (1, false), "MASTER / LOOP BAR 2 -> FULL");

    const std::tuple<int, bool, int, const char*> cases[] = {
        { 0, false, 166, "1.1" }, { 4, false, 76, "1.2" }, { 8, false, 122, "1.3" },
        { 3, false, 26, "" },     { 16, false, 166, "2.1" }, { 28, false, 76, "2.4" },
        { 6, true, 76, "1.2" },   { 12, true, 122, "1.3" }, { 24, true, 166, "2.1" }, { 4, true, 26, "" },
    };
    for (auto [step, triplet, alpha, label] : cases)
    {
        EXPECT_EQ (transportTickAlpha (step, triplet), alpha) << step;
        EXPECT_EQ (transportBeatLabel (step, triplet), juce::String (label)) << step;
    }
}

TEST (PaintGeometry, StartMarkersSitAtTheWrappedOffset)
{
    EXPECT_EQ (wrapStartOffset (8, 32), 8);
    EXPECT_EQ (wrapStartOffset (-1, 32), 31);
    EXPECT_EQ (wrapStartOffset (40, 32), 8);
    EXPECT_EQ (wrapStartOffset (5, 0), 0);

    EXPECT_FLOAT_EQ (startMarkerX (sliceLane, 8, 32), 20.0f + 215.5f);
    EXPECT_FLOAT_EQ (startMarkerX ({ 374, 78, 504, 113 }, 8, 32), 374.0f + 126.0f);
    EXPECT_EQ (startMarkerX (sliceLane, 0, 32), 20.0f);

    EXPECT_EQ (fileSequenceHeader (2, false), "FILE SEQ / 2 BAR(S) / 1/8");
    EXPECT_EQ (fileSequenceHeader (4, true), "FILE SEQ / 4 BAR(S) / 1/8T");

    EXPECT_EQ (reverseCellArea ({ 20, 574, 862, 14 }, 1, 32),
               juce::Rectangle<float> (20.0f + 26.9375f + 1.0f, 577.0f, 24.9375f, 8.0f));
}

TEST (PaintGeometry, ConnectorsRunFromTheirControlBoxesIntoTheMatrixAndTheSelectedRow)
{
    // The four matrix controls under the matrix at 1200 × 830.
    const juce::Rectangle<int> matrixControls { 20, 369, 313, 17 };
    EXPECT_EQ (connectorBox (matrixControls), juce::Rectangle<float> (18.0f, 367.0f, 317.0f, 21.0f));

    const auto toMatrix = matrixConnector (matrixControls, matrix);
    EXPECT_EQ (toMatrix.getBounds(), juce::Rectangle<float> (10.0f, 278.0f, 325.0f, 110.0f));
    EXPECT_EQ (connectorRepaintBounds (toMatrix), juce::Rectangle<int> (8, 276, 329, 114));
    EXPECT_TRUE (connectorRepaintBounds ({}).isEmpty());

    // Pitch, volume, loop bars and portion to row 0 of the list.
    const juce::Rectangle<int> list { 930, 126, 250, 594 };
    const auto key = fileConnectorKey ({ 125, 369, 757, 17 }, list, { 930, 126, 250, 37 });
    EXPECT_EQ (key[0], 884.0f);
    EXPECT_EQ (key[1], 377.5f);
    EXPECT_EQ (key[2], 934.0f);
    EXPECT_EQ (key[3], 144.0f);

    const auto toRow = fileConnector (key, list);
    EXPECT_EQ (toRow.getBounds().getRight(), 934.0f);
    EXPECT_EQ (toRow.getBounds().getY(), 141.0f);
    EXPECT_EQ (toRow.getBounds().getX(), 123.0f);
}

// Each moving element's repaint area covers its line or box and one pixel either side for the
// anti-aliasing of a fractional position; nothing is repainted where nothing is drawn.
namespace
{
struct Touched
{
    int pixels = 0;
    /** Touched pixels whose centre lies in no area of the reach. */
    int outside = 0;
};

/** Strokes in white on black at a display scale and sorts the touched pixels by the reach. */
Touched strokeTouches (float scale, const std::function<void (juce::Graphics&)>& stroke, const juce::RectangleList<int>& reach)
{
    juce::Image image (juce::Image::RGB, (int) (1200 * scale), (int) (830 * scale), true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.setColour (juce::Colours::white);
        stroke (g);
    }

    Touched t;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.0f)
            {
                ++t.pixels;
                const juce::Point<float> centre (((float) x + 0.5f) / scale, ((float) y + 0.5f) / scale);
                t.outside += std::any_of (reach.begin(), reach.end(), [&] (juce::Rectangle<int> r) { return r.toFloat().contains (centre); }) ? 0 : 1;
            }
    return t;
}
} // namespace

// Every pixel a one-pixel rounded outline touches, stroked as the window strokes it through the
// middle of its edge pixels, lies in one of its bands; the box's middle lies in none.
TEST (PaintGeometry, OutlineBandsHoldEveryPixelTheOutlineTouches)
{
    for (const auto& [box, radius] : { std::pair { juce::Rectangle<int> { 20, 78, 344, 113 }, 6 },
                                       std::pair { juce::Rectangle<int> { 5, 7, 40, 30 }, 6 },
                                       std::pair { juce::Rectangle<int> { 10, 10, 80, 45 }, 12 } })
    {
        const auto bands = outlineBands (box, radius);
        juce::RectangleList<int> reach;
        for (const auto& band : bands)
            reach.add (band);
        EXPECT_FALSE (reach.containsPoint (box.getCentre()));
        // Three pixels inside an edge, away from the corners, is out of reach: the scope's
        // repaints come no nearer.
        EXPECT_FALSE (reach.containsPoint ({ box.getCentreX(), box.getY() + 3 }));
        EXPECT_FALSE (reach.containsPoint ({ box.getX() + 3, box.getCentreY() }));

        for (const float scale : { 1.0f, 1.5f, 2.0f })
        {
            const auto t = strokeTouches (scale, [&, r = radius, b = box] (juce::Graphics& g)
            {
                g.drawRoundedRectangle ((float) b.getX() + 0.5f, (float) b.getY() + 0.5f, (float) b.getWidth() - 1.0f,
                                        (float) b.getHeight() - 1.0f, (float) r, 1.0f);
            }, reach);
            EXPECT_GT (t.pixels, 0);
            EXPECT_EQ (t.outside, 0) << box.toString() << " radius " << radius << " at scale " << scale;
        }
    }
}

// The connectors of a 1200 x 830 window stroked as the window strokes them: every touched pixel
// lies in the reach, and the middle of the boxes they bend round does not.
TEST (PaintGeometry, StrokeReachHoldsEveryPixelAConnectorTouches)
{
    const juce::Rectangle<int> list { 930, 126, 250, 594 };
    const auto toRow = fileConnector (fileConnectorKey ({ 125, 369, 757, 17 }, list, { 930, 126, 250, 37 }), list);
    const auto toMatrix = matrixConnector ({ 20, 369, 313, 17 }, matrix);

    for (const auto& [path, middle] : { std::pair { &toRow, juce::Point<int> (500, 250) }, std::pair { &toMatrix, juce::Point<int> (150, 300) } })
    {
        const auto reach = strokeReach (*path, 1.0f);
        EXPECT_TRUE (path->getBounds().contains (middle.toFloat()));
        EXPECT_FALSE (reach.containsPoint (middle));

        for (const float scale : { 1.0f, 1.5f, 2.0f })
        {
            const auto t = strokeTouches (scale, [p = path] (juce::Graphics& g)
            {
                g.strokePath (*p, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }, reach);
            EXPECT_GT (t.pixels, 0);
            EXPECT_EQ (t.outside, 0) << "at scale " << scale;
        }
    }
}

TEST (PaintGeometry, RepaintAreasCoverWhatMovesWithAPixelToSpare)
{
    const juce::Rectangle<int> matrix { 20, 195, 862, 172 }, lane { 20, 410, 862, 75 }, reverse { 20, 574, 862, 14 },
        kick { 930, 8, 174, 60 }, decay { 20, 600, 862, 40 }, transport { 20, 700, 862, 18 }, files { 370, 100, 500, 80 },
        waveform { 20, 78, 344, 113 };
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* what;
        juce::Rectangle<int> actual, expected;
    };

    for (const auto& c : std::vector<Case> {
             // A 1.5-px line at 100.5 covers 99.75..101.25: pixels 98..102 with the spare ones.
             { "line at 100.5", verticalLineArea (100.5f, 1.5f, 10, 50), { 98, 9, 5, 42 } },
             { "2-px line at 100", verticalLineArea (100.0f, 2.0f, 0, 10), { 98, -1, 4, 12 } },
             // Phase 0 keeps the playhead a pixel inside the matrix (x 21), from 3 px under its top.
             { "matrix playhead at 0", matrixPlayheadArea (matrix, 0.0f), { 19, 197, 4, 171 } },
             { "matrix playhead stopped", matrixPlayheadArea (matrix, -1.0f), {} },
             { "matrix playhead NaN", matrixPlayheadArea (matrix, nan), {} },
             // Slices 4..5 of 16 even slices: x 235.5 to 289.375.
             { "cursor column", cursorColumnArea (matrix, 0.25, 0.3125), { 234, 194, 57, 174 } },
             // Step 4 of 16 spans x 235.5 to 289.375 as well.
             { "step column", stepColumnArea (lane, 4, 16), { 234, 409, 57, 77 } },
             { "step past the lane", stepColumnArea (lane, 16, 16), {} },
             { "no step", stepColumnArea (lane, -1, 16), {} },
             // Half way: the one-pixel reverse playhead at round(20 + 431).
             { "reverse playhead", reversePlayheadArea (reverse, 0.5f), { 450, 573, 3, 16 } },
             // The kick line at 936 + 162 / 2, 15 to 35 px under the panel's top.
             { "kick line", kickPhaseArea (kick, 0.5f), { 1015, 22, 4, 22 } },
             { "kick stopped", kickPhaseArea (kick, -1.0f), {} },
             // The decay playhead over the curve area, 5 px inside the lane's top and bottom.
             { "decay playhead", decayPlayheadArea (decay, 0.5f), { 449, 604, 4, 32 } },
             { "decay header", decayHeaderArea (decay), { 19, 581, 182, 22 } },
             // The transport's 2-px playhead at 106.2.
             { "transport playhead", transportPlayheadArea (transport, 0.1f), { 104, 699, 5, 20 } },
             { "transport region", transportBarRegion (transport), { 20, 683, 862, 35 } },
             // The header 18 px above the lane; the value strip 4 px right of it, 32 wide.
             { "decay region", decayLaneRegion (decay, { 886, 600, 32, 40 }), { 20, 582, 898, 58 } },
             { "decay region without a strip", decayLaneRegion (decay, {}), { 20, 582, 862, 58 } },
             { "reverse region", reverseLaneRegion (reverse), { 20, 556, 862, 32 } },
             // File step 2.5 of 8 at 370 + 2.5 × 62.5.
             { "FILE SEQ playhead", fileSequencePlayheadArea (files, 2.5f, 8), { 524, 99, 4, 82 } },
             { "FILE SEQ stopped", fileSequencePlayheadArea (files, -1.0f, 8), {} },
             { "FILE SEQ value", fileSequenceValueArea (900, 59), { 863, 58, 34, 20 } },
             // The scope 10 px inside the box, 20 px above the slice strip's bottom; the strip a quarter wide.
             { "scope", scopeArea (waveform), { 29, 87, 326, 75 } },
             { "slice strip", sliceStripArea (waveform), { 29, 136, 83, 46 } } })
        EXPECT_EQ (c.actual, c.expected) << c.what;
}
