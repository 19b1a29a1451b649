#include "editor/logic/PaintGeometry.h"
#include "tests/support/WindowRig.h"

#include <gtest/gtest.h>

namespace kovra::test
{
namespace
{
using namespace kovra::paint;

juce::Colour over (juce::Colour under, juce::Colour top) { return under.overlaidWith (top); }

::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected)
{
    const auto actual = image.getPixelAt (x, y);
    if (coloursClose (actual, expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (false)
                                         << ", expected " << expected.toDisplayString (false);
}

int brightness (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); }

/** Renders blocks on this thread, as the audio thread would, until the sequencer reaches step. */
void playUntilStep (KovraAudioProcessor& p, int step)
{
    p.prepareToPlay (48000.0, 256);
    p.playing.store (true);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    for (int block = 0; block < 4000 && p.currentStep.load() != step; ++block)
        p.processBlock (buffer, midi);

    ASSERT_EQ (p.currentStep.load(), step);
}

/** The pixel row nearest the band's centre that the band covers whole and no row line crosses,
    so the band's colour (and the label box centred on it) shows alone. */
int cleanBandRow (const CaptureStrip& strip, juce::Range<float> band, int rows)
{
    const auto clean = [&] (int y)
    {
        if ((float) y < band.getStart() || (float) y + 1.0f > band.getEnd())
            return false;
        for (int i = 1; i < rows && strip.rowHeight >= 2.0f; ++i)
            if (juce::roundToInt (strip.y0 + (float) i * strip.rowHeight) == y)
                return false;
        return true;
    };

    const int centre = (int) (band.getStart() + band.getLength() / 2.0f);
    for (int d = 0; d < 8; ++d)
        for (const int y : { centre - d, centre + d })
            if (clean (y))
                return y;
    return -1;
}

/** The strip's band at value and, at its right end, the label box over it. */
void expectCaptureValue (const juce::Image& image, juce::Rectangle<int> area, int rows, int value, bool bottomUp,
                         juce::Colour bandColour)
{
    const auto strip = captureStrip (area, rows);
    const auto band = strip.band (rows, value, bottomUp);
    ASSERT_FALSE (band.isEmpty());
    const int y = cleanBandRow (strip, band, rows);
    ASSERT_GE (y, 0);

    const auto banded = over (colour (kovra::palette::lanes::stripBackground), bandColour.withAlpha ((juce::uint8) 0x66));
    EXPECT_TRUE (pixelIs (image, (int) strip.x0 + 1, y, banded));
    EXPECT_TRUE (pixelIs (image, (int) (strip.x0 + strip.width) - 1, y, over (banded, juce::Colours::black.withAlpha ((juce::uint8) 0x80))));
}

//==============================================================================
TEST (PaintWindow, DefaultWindowShowsItsPanelsHuesAndOffShadeAfterOneTick)
{
    WindowRig rig;
    rig.show (1200, 830);
    rig.tick();
    const auto image = rig.snapshot();
    rig.writeScreenshot ("paint-default");

    const auto background = colour (kovra::palette::window::background), panel = colour (kovra::palette::window::panel);
    const auto m = EditorTestAccess::matrixArea (*rig.editor);
    const auto areas = EditorTestAccess::paintAreas (*rig.editor);

    EXPECT_TRUE (pixelIs (image, 10, 70, background));
    EXPECT_TRUE (pixelIs (image, 600, 64, panel)) << "separator";
    EXPECT_TRUE (pixelIs (image, 700, areas.statusLine.getCentreY(), panel)) << "status pill";
    EXPECT_TRUE (pixelIs (image, areas.meter.getCentreX(), areas.meter.getCentreY(), panel)) << "empty meter slot";
    EXPECT_TRUE (pixelIs (image, areas.kickPanel.getRight() - 9, areas.kickPanel.getY() + 32, panel)) << "kick panel";
    EXPECT_TRUE (pixelIs (image, 200, 100, panel)) << "waveform box";
    EXPECT_TRUE (pixelIs (image, 200, 124, over (panel, juce::Colour::fromHSV (0.55f, 1.0f, 0.9f, 1.0f).withAlpha ((juce::uint8) 31))))
        << "scope centre line";

    // Sixteen slice columns tinted in a cycle of eight hues, below the hint text.
    for (int i = 0; i < 16; ++i)
    {
        const int x = m.getX() + (int) (m.getWidth() * rig.processor.getSliceMarker (i)) + 12;
        EXPECT_TRUE (pixelIs (image, x, 300, over (background, indexColour (i % 8).withAlpha ((juce::uint8) 0x30)))) << "slice " << i;
    }

    // FILE SEQ is off: its lane lies under the off shade (between grid lines, above the run of file 0).
    const auto lane = areas.fileSequenceLane;
    EXPECT_TRUE (pixelIs (image, lane.getX() + 46, lane.getY() + 22, over (panel, colour (kovra::palette::lanes::offShade))));
}

TEST (PaintWindow, PlayingDemoShowsPlayheadCursorCellAndCaptureValuesOfTheStep)
{
    WindowRig rig;
    ASSERT_EQ (rig.processor.loadEmbeddedDemo (juce::File (KOVRA_DEMO_SAMPLES_DIR), true), juce::String());
    playUntilStep (rig.processor, 5);
    rig.show (1200, 830);
    rig.tick();
    const auto image = rig.snapshot();
    rig.writeScreenshot ("paint-demo-playing");

    auto& p = rig.processor;
    const auto m = EditorTestAccess::matrixArea (*rig.editor);
    const auto areas = EditorTestAccess::paintAreas (*rig.editor);
    const int slice = p.currentSlice.load(), repeat = p.currentRepeat.load();
    ASSERT_GE (slice, 0);

    // The portion playhead: a white line, much brighter than the matrix a few pixels beside it.
    const int x = (int) matrixPlayheadX (m, p.portionPhase.load());
    EXPECT_GT (brightness (image.getPixelAt (x, m.getBottom() - 10)), brightness (image.getPixelAt (x - 5, m.getBottom() - 10)) + 150);

    // The cursor cell sits on the playing slice and repeat row: accent inside it, less outside.
    EXPECT_EQ (EditorTestAccess::cursorCell (*rig.editor), juce::Point<int> (slice, repeat));
    const int s = cursorColumnSlice (slice, p.matrixSlices.load(), p.dualSlices.load());
    const auto cell = cursorCellArea (m, p.getSliceMarker (s), p.getSliceMarker (s + 1), repeat);
    const auto inside = image.getPixelAt ((int) cell.getCentreX(), (int) cell.getCentreY());
    const auto otherRow = image.getPixelAt ((int) cell.getCentreX(), (int) cell.getCentreY() + (repeat < 3 ? 57 : -57));
    const auto otherColumn = image.getPixelAt ((int) (cell.getCentreX() + (s < 8 ? 1 : -1) * m.getWidth() / 4), (int) cell.getCentreY());
    EXPECT_GT (inside.getGreen(), otherRow.getGreen() + 30);
    EXPECT_GT (inside.getGreen(), otherColumn.getGreen() + 30);

    // The capture strips show the playing slice (bottom up), repeat (top down) and file.
    expectCaptureValue (image, areas.sliceCaptureStrip, p.matrixSlices.load(), slice, true, indexColour (slice));
    expectCaptureValue (image, areas.repeatCaptureStrip, 6, repeat, false, colour (kovra::palette::window::accent));
    const int files = std::max (p.getHighestFileIndex(), p.activeSlot.load()) + 1;
    expectCaptureValue (image, areas.fileCaptureStrip, files, p.activeSlot.load(), true, indexColour (p.activeSlot.load()));

    // The step playhead stands at the lane phase in the gap between the two step lanes.
    const auto so = areas.sliceOrderLane;
    const int stepX = (int) ((float) so.getX() + (float) so.getWidth() * p.lanePhase.load());
    EXPECT_GT (image.getPixelAt (stepX, so.getBottom() + 8).getGreen(), 150);
    EXPECT_TRUE (pixelIs (image, stepX + 4, so.getBottom() + 8, colour (kovra::palette::window::background)));
}

// 8 slices at 16 per bar: the slice strip walks the playing slice of a half-bar window, and
// the slice-order bars stand at fractions of the lane's height. Integer quotients would leave
// the strip empty and put every bar but slice 0's at the top.
TEST (PaintWindow, EightSlicesAtSixteenPerBarSpreadTheStripAndTheLaneBars)
{
    WindowRig rig;
    auto& p = rig.processor;
    TempFolder folder;
    ASSERT_TRUE (p.loadSlot (0, writeRampWav (folder.file ("ramp.wav"), 96000), false).wasOk());
    ASSERT_TRUE (p.activateSlot (0).wasOk());
    p.portionCode.store (1);
    p.setMatrixSlices (8);
    ASSERT_EQ (p.getSlicesPerBar(), 16);
    for (int step = 0; step < 32; ++step)
        p.setMatrixCell (step, step < 16 ? 7 : step % 8, step % 6);

    playUntilStep (p, 2);
    ASSERT_EQ (p.currentSlice.load(), 7);
    rig.show (1200, 830);
    rig.tick();
    const auto image = rig.snapshot();
    rig.writeScreenshot ("paint-eight-slices");

    // The strip's columns are as tall as the ramp's overview over slice 7 of the window.
    const auto box = scopeBox (EditorTestAccess::waveformArea (*rig.editor));
    const auto& overview = p.getActiveSample()->overview;
    const auto drawnHeight = [&] (int column)
    {
        int h = 0;
        for (int y = box.stripTop; y < box.stripTop + 44; ++y)
            h += image.getPixelAt (box.x0 + column, y).getRed() > 110 ? 1 : 0;
        return h;
    };
    for (const int column : { 0, box.stripWidth - 1 })
    {
        const int pos = sliceStripOverviewIndex (column, box.stripWidth, 7.0 / 8.0, 1.0, 0.5, 0.0, 1);
        const float amp = std::min (overview[(size_t) pos], 1.0f) * 44.0f * 0.46f;
        EXPECT_GT (amp, 8.0f);
        EXPECT_NEAR (drawnHeight (column), 2.0f * amp, 2.0f) << "column " << column;
    }

    // Slices 0, 3 and 6 (steps 16, 19, 22): each bar is coloured at its own height, not above it.
    const auto so = EditorTestAccess::paintAreas (*rig.editor).sliceOrderLane;
    const auto panel = colour (kovra::palette::window::panel);
    const auto metrics = stepLaneMetrics (so, 32, false);
    for (const int step : { 16, 19, 22 })
    {
        const int slice = step % 8;
        const float top = (float) so.getY() + (float) (7 - slice) / 7.0f * (float) (so.getHeight() - 10);
        const int x = (int) ((float) so.getX() + (float) step * metrics.columnWidth + metrics.margin) + 2;
        const auto bar = image.getPixelAt (x, (int) top + 5);
        EXPECT_TRUE (coloursClose (bar, over (panel, indexColour (slice).withAlpha ((juce::uint8) 148)), 12)) << "slice " << slice;
        const int clearY = slice == 7 ? (int) top + 14 : (int) top - 4;
        EXPECT_FALSE (coloursClose (image.getPixelAt (x, clearY), bar, 12)) << "slice " << slice;
    }
}

// Stopped, the strips show neither a band nor a label: a value of −1 has no row and no text.
TEST (PaintWindow, StoppedCaptureStripsShowNoValueAndNoLabel)
{
    WindowRig rig;
    rig.show (1200, 830);
    rig.tick();
    const auto areas = EditorTestAccess::paintAreas (*rig.editor);

    const auto onlyRowsAndBackground = [&] (const juce::Image& image, juce::Rectangle<int> area, int rows)
    {
        const auto strip = captureStrip (area, rows);
        const auto plain = colour (kovra::palette::lanes::stripBackground);
        const auto line = over (plain, colour (kovra::palette::text::muted).withAlpha ((juce::uint8) 0x29));
        for (int y = (int) strip.y0 + 1; y < (int) (strip.y0 + strip.height) - 1; ++y)
            for (int x = (int) strip.x0; x < (int) (strip.x0 + strip.width); ++x)
                if (! coloursClose (image.getPixelAt (x, y), plain) && ! coloursClose (image.getPixelAt (x, y), line))
                    return false;
        return true;
    };

    rig.processor.currentSlice.store (3);
    rig.processor.currentRepeat.store (2);
    const auto stopped = rig.snapshot();
    EXPECT_TRUE (onlyRowsAndBackground (stopped, areas.sliceCaptureStrip, 16));
    EXPECT_TRUE (onlyRowsAndBackground (stopped, areas.repeatCaptureStrip, 6));

    // The same values while a step plays do show: the check above would see them.
    rig.processor.currentStep.store (3);
    const auto playing = rig.snapshot();
    EXPECT_FALSE (onlyRowsAndBackground (playing, areas.sliceCaptureStrip, 16));
    EXPECT_FALSE (onlyRowsAndBackground (playing, areas.repeatCaptureStrip, 6));
    rig.processor.currentStep.store (-1);
}
} // namespace
} // namespace kovra::test
