/*
 * Paints the editor's lanes: the slice-order and repeat step lanes, the FILE SEQ lane, the capture
 * strips, the decay and reverse lanes, the transport bar and the start-offset markers. Most
 * top-level draw methods return early when the clip misses their region, confine painting to it,
 * and fill the shared layers.key with the processor values their static picture depends on. They
 * then pass a lambda to a cached layer's draw, and paint the moving parts directly afterwards: the
 * lit playing step or run, playheads, off shades, grids and loop-bar or capture overlays.
 * layers.key is shared by every lane, so each user clears it before adding to it. All values are
 * read from the processor's atomics one load at a time.
 */
#include "editor/KovraAudioProcessorEditor.h"

#include "editor/logic/PaintGeometry.h"
#include "engine/Grid.h"
#include "engine/KovraAudioProcessor.h"
#include "engine/StepCell.h"

#include <algorithm>
#include <cmath>

using namespace kovra::paint;

namespace
{
/** Slice numbers as the step lane labels them, made once rather than on every frame. */
const juce::String& sliceNumberText (int slice)
{
    // Built once on first use; C++ guarantees the static's initialisation runs a single time.
    static const auto texts = []
    {
        std::array<juce::String, 64> t;
        for (int i = 0; i < (int) t.size(); ++i)
            t[(size_t) i] = juce::String (i);
        return t;
    }();
    // Out-of-range slices reuse the end labels: -1 shows "0" and 70 shows "63".
    return texts[(size_t) juce::jlimit (0, 63, slice)];
}

/** Where the lanes start, in beats, at the next PLAY: an edit loop's bar, else the start offset. */
double laneStartBeats (const KovraAudioProcessor& p)
{
    const bool triplet = p.triplet.load();
    const int bars = p.workspaceBars.load();
    const int loopBar = p.editLoopBar.load();

    // An edit loop bar counts only inside the workspace. With bars 4, loopBar 2 starts at 2 *
    // beatsPerBar; a loop bar of 4 or -1 falls through to the start offset.
    if (loopBar >= 0 && loopBar < bars)
        return loopBar * (double) kovra::grid::beatsPerBar;

    // The max keeps wrapIndex from receiving zero steps when workspaceBars is 0.
    const int steps = std::max (1, kovra::grid::stepsPerBar (triplet) * bars);
    // The offset, in steps, is wrapped into the workspace and divided into beats. An offset that
    // wraps to 6, with 4 steps per beat, gives 1.5 beats.
    return kovra::wrapIndex (p.startOffset.load(), steps) / (double) kovra::grid::stepsPerBeat (triplet);
}

/** The FILE SEQ lane's runs of its first fileSteps steps; returns how many. */
int currentFileRuns (const KovraAudioProcessor& processor, int fileSteps, std::array<FileRun, 48>& runs)
{
    // The zeroed local copy gives splitFileRuns one plain array read in a single pass, rather than
    // atomics it would load repeatedly.
    std::array<int, kovra::laneFileSteps> steps {};
    // The clamp keeps the copy loop inside both arrays; a negative count copies nothing.
    fileSteps = juce::jlimit (0, kovra::laneFileSteps, fileSteps);
    for (int i = 0; i < fileSteps; ++i)
        steps[(size_t) i] = processor.fileSteps[(size_t) i].load();

    return splitFileRuns (steps.data(), fileSteps, runs);
}

// Shades a disabled lane; it is painted over the lane's contents.
void fillOffShade (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour (colour (kovra::palette::lanes::offShade));
    g.fillRect (area);
}

/** One step of a step lane: its bar at the slice's or repeat level's height, and its label. */
void drawLaneStep (juce::Graphics& g, juce::Rectangle<int> area, const StepLaneMetrics& metrics, bool repeat, int step,
                   int word, bool current, int slices, const std::array<juce::String, 6>& repeatLabels)
{
    const int slice = cellSliceOf (word, slices);
    // The level is clamped to 0..5, so it always indexes one of the six repeat labels.
    const int level = juce::jlimit (0, 5, kovra::cellRepeat (word));
    // Float column positions avoid the drift that rounding each width to whole pixels would add
    // across many steps.
    const float x = (float) area.getX() + (float) step * metrics.columnWidth;

    // The playing step gets a faint light wash over its whole column height.
    if (current)
    {
        g.setColour (colour (kovra::palette::text::light).withAlpha ((juce::uint8) 0x1a));
        g.fillRect (x, (float) area.getY(), metrics.columnWidth, (float) area.getHeight());
    }

    const float top = stepBarTop (area, metrics.barHeight, repeat, slice, level, slices);
    // The repeat lane uses one accent colour for every level; the slice lane colours each bar by
    // its slice.
    const auto base = repeat ? colour (kovra::palette::window::accent) : indexColour (slice);
    // The playing step's bar is blended 40% toward the light text colour and made nearly opaque.
    // Other bars stay translucent: 0.35 on the repeat lane, 0.58 on the slice lane.
    g.setColour (current ? base.interpolatedWith (colour (kovra::palette::text::light), 0.4f).withAlpha ((juce::uint8) 0xd9)
                         : base.withAlpha (alphaByte (repeat ? 0.35 : 0.58)));
    g.fillRoundedRectangle (x + metrics.margin, top, metrics.barWidth, metrics.barHeight, 2.0f);

    g.setColour (juce::Colours::black);
    // The label is fitted on one line and may shrink to 65% width before being truncated.
    g.drawFittedText (repeat ? repeatLabels[(size_t) level] : sliceNumberText (slice), stepLabelArea (x, top, metrics),
                      juce::Justification::centred, 1, 0.65f);

    // A one-pixel half-alpha separator sits at each column's left edge.
    g.setColour (colour (kovra::palette::window::background).withAlpha ((juce::uint8) 0x80));
    g.fillRect ((int) x, area.getY(), 1, area.getHeight());
}
} // namespace

//==============================================================================
void KovraAudioProcessorEditor::drawBarGrid (juce::Graphics& g, juce::Rectangle<int> area, int columns)
{
    const int bars = processor.workspaceBars.load();
    // An empty workspace draws no bands.
    if (bars < 1)
        return;

    // Each bar gets a very faint band (alpha 9); barGridBand places it from the bar index and the
    // column count the caller passes.
    g.setColour (colour (kovra::palette::text::light).withAlpha ((juce::uint8) 9));
    for (int k = 0; k < bars; ++k)
        g.fillRect (barGridBand (area, k, bars, columns));
}

void KovraAudioProcessorEditor::drawStepGrid (juce::Graphics& g, juce::Rectangle<int> area)
{
    const int perBar = stepGridDivisionsPerBar (processor.triplet.load());
    const int count = perBar * processor.workspaceBars.load();

    // Starting at 1 and stopping before count skips lines at the two outer edges. With no bars,
    // count is 0 and nothing is drawn.
    for (int i = 1; i < count; ++i)
    {
        g.setColour (colour (kovra::palette::text::muted).withAlpha (stepGridLineAlpha (i, perBar)));
        g.fillRect (stepGridLineX (area, i, count), area.getY(), 1, area.getHeight());
    }
}

void KovraAudioProcessorEditor::drawLaneOverlay (juce::Graphics& g, juce::Rectangle<int> area, int progressIndex)
{
    const int bars = processor.workspaceBars.load();
    const int editBar = processor.editLoopBar.load();
    const int playingBar = processor.playingLoopBar.load();
    // An edit loop bar takes precedence over the bar the engine is looping.
    const int bar = editBar >= 0 ? editBar : playingBar;

    if (bar >= 0 && bar < bars)
    {
        // Only a loop the engine plays without an edit bar blinks. Its alpha drops to 0.025 in the
        // dim phase of blinkDim, instead of 0.13.
        const bool blinking = editBar < 0 && playingBar >= 0;
        const double alpha = blinking && blinkDim (juce::Time::getMillisecondCounter()) ? 0.025 : 0.13;
        g.setColour (colour (kovra::palette::lanes::loopBar).withAlpha (alphaByte (alpha)));
        g.fillRect (loopBarBand (area, bar, bars));
    }

    // Callers pass 0 for slice order, 1 for repeat, 2 for the file lane, 3 for decay and -1 for
    // the reverse lane, which has no capture spans.
    if (progressIndex < 0)
        return;

    const auto spans = captureProgress[(size_t) progressIndex].getSpans();
    g.setColour (colour (kovra::palette::capture::span).withAlpha ((juce::uint8) 0x21));
    // Spans whose end is not past their start are skipped.
    for (int i = 0; i < spans.count; ++i)
        if (spans.spans[(size_t) i].end > spans.spans[(size_t) i].start)
            g.fillRect (phaseSpanBand (area, spans.spans[(size_t) i].start, spans.spans[(size_t) i].end));
}

//==============================================================================
void KovraAudioProcessorEditor::drawStepLane (juce::Graphics& g, juce::Rectangle<int> area, bool repeat)
{
    // Nothing here is needed when the repaint does not touch this lane.
    if (! g.clipRegionIntersects (area))
        return;

    // Painting below is confined to the lane.
    const RegionClip clip (g, area);
    const int steps = kovra::grid::stepsPerBar (processor.triplet.load()) * processor.workspaceBars.load();
    const int slices = processor.matrixSlices.load();

    auto& key = layers.key;
    key.clear();
    // The key lists every input the cached steps are drawn from: area, step and slice counts,
    // triplet mode and, below, every cell word. A change to any of them must alter the key.
    key.add (area).add ((std::int64_t) steps).add ((std::int64_t) slices).add ((std::int64_t) processor.triplet.load());
    for (int step = 0; step < steps; ++step)
        key.add ((std::int64_t) processor.cells[(size_t) step].load());

    (repeat ? layers.repeatLane : layers.sliceOrderLane).draw (g, area, key, [&] (juce::Graphics& lg)
                                                               { drawStepLaneSteps (lg, area, repeat, steps, slices, -1); });

    // The playing step's column is painted again from the panel up, lit.
    const int current = processor.currentStep.load();
    // The cached picture lights no step (it is drawn with -1), so the playing column is wiped back
    // to background and redrawn with that step lit.
    const auto column = stepColumnArea (area, current, steps);
    if (g.clipRegionIntersects (column))
    {
        const RegionClip columnClip (g, column);
        g.fillAll (colour (kovra::palette::window::background));
        drawStepLaneSteps (g, area, repeat, steps, slices, current);
    }

    // The off shade goes over the lit column too, so a disabled lane is dimmed throughout.
    if (! (repeat ? processor.repeatEnabled.load() : processor.sliceOrderEnabled.load()))
        fillOffShade (g, area);

    // The grid and overlay change with playback, so they are painted on every paint, outside the
    // cache.
    drawStepGrid (g, area);
    drawLaneOverlay (g, area, repeat ? 1 : 0);
}

void KovraAudioProcessorEditor::drawStepLaneSteps (juce::Graphics& g, juce::Rectangle<int> area, bool repeat, int steps,
                                                   int slices, int current)
{
    // The repeat lane has one row per repeat level (six); the slice lane has one row per slice.
    const int rows = repeat ? 6 : slices;

    g.setColour (colour (kovra::palette::window::panel));
    g.fillRoundedRectangle (area.toFloat(), 5.0f);
    drawBarGrid (g, area, steps);

    if (rows > 1)
    {
        g.setColour (colour (kovra::palette::text::muted).withAlpha ((juce::uint8) 31));
        for (int k = 1; k < rows; ++k)
        {
            const float y = (float) area.getY() + (float) (k * area.getHeight()) / (float) rows;
            g.drawLine ((float) area.getX(), y, (float) area.getRight(), y, 0.5f);
        }
    }

    const auto metrics = stepLaneMetrics (area, steps, repeat);
    // Labels are built once per call rather than once per step.
    std::array<juce::String, 6> repeatLabels;
    if (repeat)
        for (int r = 0; r < 6; ++r)
            repeatLabels[(size_t) r] = repeatRateLabel (r);

    g.setFont (juce::Font (metrics.fontHeight));
    // Only columns touching the clip are drawn, so the lit-column redraw in drawStepLane paints
    // just the playing step and any neighbours its clip reaches.
    for (int step = 0; step < steps; ++step)
        if (g.clipRegionIntersects (stepColumnArea (area, step, steps)))
            drawLaneStep (g, area, metrics, repeat, step, processor.cells[(size_t) step].load(), step == current, slices, repeatLabels);
}

//==============================================================================
void KovraAudioProcessorEditor::drawFileSequenceLane (juce::Graphics& g)
{
    const auto e = areas.editFile;
    const int randomX = fileSequenceRandomButton.getX();
    // The header sits 19 px above the box. It is kept 40 px short of the random button and is at
    // least 1 px wide.
    const juce::Rectangle<int> header { e.getX(), e.getY() - 19, std::max (1, randomX - e.getX() - 40), 18 };
    // The file number is shown in a 32x18 box ending 4 px left of the random button, level with
    // the reset button.
    const juce::Rectangle<int> value { randomX - 36, fileSequenceResetButton.getY(), 32, 18 };

    // Nothing is painted unless the header, the value box or the lane box meets the clip.
    if (! g.clipRegionIntersects (header) && ! g.clipRegionIntersects (value) && ! g.clipRegionIntersects (e))
        return;

    const bool triplet = processor.triplet.load();
    const int bars = processor.workspaceBars.load();
    const bool painting = gestureState.code == kovra::gesture::Code::fileSequenceDraw || gestureState.code == kovra::gesture::Code::fileSequenceFill;
    // While a draw or fill gesture runs, the row count comes from the gesture state so rows stay
    // put mid-gesture. Otherwise it is one more than the highest file index, so a highest index of
    // 3 gives 4 rows.
    const int rows = painting ? gestureState.fileRows : processor.getHighestFileIndex() + 1;
    const int fileSteps = kovra::grid::fileStepsPerBar (triplet) * bars;
    const auto lane = areas.fileSequenceLane;

    auto& key = layers.key;
    key.clear();
    const bool on = processor.fileSequenceEnabled.load();
    // The loaded-slot mask and slot colours are part of the key because run colours and the
    // missing-file marks depend on them.
    key.add (e).add (lane).add ((std::int64_t) rows).add ((std::int64_t) fileSteps).add ((std::int64_t) bars)
        .add ((std::int64_t) triplet).add ((std::int64_t) on).add ((std::int64_t) processor.loadedSlotsMask.load());
    // The same clamp currentFileRuns applies, so the key covers exactly the steps the runs are
    // built from.
    for (int i = 0; i < juce::jlimit (0, kovra::laneFileSteps, fileSteps); ++i)
        key.add ((std::int64_t) processor.fileSteps[(size_t) i].load());
    for (const auto slotColour : viewSnapshot.state->slotColours)
        key.add ((std::int64_t) slotColour);

    // The box's panel is painted unclipped, so the layer reaches a pixel around it. A lane that is
    // off has nothing playing on it: its shade and grid are part of the layer.
    layers.fileSequence.draw (g, e.expanded (1), key, [&] (juce::Graphics& lg)
    {
        // The cache holds the runs with nothing playing; the playing run is lit later, outside it.
        drawFileLaneRuns (lg, rows, fileSteps, -1);
        if (! on)
        {
            fillOffShade (lg, lane);
            drawStepGrid (lg, lane);
        }
    });

    if (g.clipRegionIntersects (header))
        drawTextLine (g, fileSequenceHeader (bars, triplet), header, 10.0f, colour (kovra::palette::text::muted));

    // The value shows the gesture's file while painting, the capture row during a file capture,
    // and otherwise the active slot. A negative number shows "-".
    const int file = painting ? gestureState.file : (gestureState.code == kovra::gesture::Code::fileCapture ? gestureState.captureRow : processor.activeSlot.load());
    if (g.clipRegionIntersects (value))
    {
        g.setColour (colour (kovra::palette::text::muted));
        g.setFont (juce::Font (11.0f));
        g.drawText (file < 0 ? juce::String ("-") : juce::String (file), value.toFloat(), juce::Justification::centredRight, true);
    }

    if (! g.clipRegionIntersects (e))
        return;

    const RegionClip clip (g, e);
    // A lane that is off has its shade and grid in the cached layer, so only an enabled lane gets
    // a lit run, a playhead and a fresh grid.
    if (on)
        drawPlayingFileRun (g, rows, fileSteps);

    // The overlay uses the lane rather than the whole box, with capture progress entry 2.
    drawLaneOverlay (g, lane, 2);
}

void KovraAudioProcessorEditor::drawPlayingFileRun (juce::Graphics& g, int rows, int fileSteps)
{
    const auto lane = areas.fileSequenceLane;
    const int playing = processor.currentFileStep.load();

    // The playing run is painted again from the panel up, lit.
    const auto lit = playingFileRunArea (rows, fileSteps, playing);
    // An empty area comes back when no run holds the playing step.
    if (g.clipRegionIntersects (lit))
    {
        const RegionClip runClip (g, lit);
        g.fillAll (colour (kovra::palette::window::background));
        drawFileLaneRuns (g, rows, fileSteps, playing);
    }

    // The playhead moves smoothly inside a step. With a 320 px lane and 16 steps, cw is 20, so
    // step 3 at phase 0.5 sits 70 px in.
    if (playing >= 0 && playing < fileSteps)
    {
        const float cw = (float) lane.getWidth() / (float) fileSteps;
        const float x = (float) lane.getX() + ((float) playing + processor.fileStepPhase.load()) * cw;
        g.setColour (colour (kovra::palette::text::light).withAlpha ((juce::uint8) 0x80));
        g.drawLine (x, (float) lane.getY(), x, (float) lane.getBottom(), 1.0f);
    }

    // The grid is redrawn because the lit fill above covers it.
    drawStepGrid (g, lane);
}

void KovraAudioProcessorEditor::drawFileLaneRuns (juce::Graphics& g, int rows, int fileSteps, int playingStep)
{
    g.setColour (colour (kovra::palette::window::panel));
    // The panel fill comes before the clip, so the rounded box paints as a whole before runs and
    // grid are limited to it.
    g.fillRoundedRectangle (areas.editFile.toFloat(), 6.0f);

    const RegionClip clip (g, areas.editFile);
    drawFileLaneGrid (g, rows, fileSteps);
    drawFileRuns (g, rows, fileSteps, playingStep);
}

juce::Rectangle<int> KovraAudioProcessorEditor::playingFileRunArea (int rows, int fileSteps, int playingStep) const
{
    std::array<FileRun, 48> runs;
    // Runs are rebuilt from the current atomics, matching what drawFileRuns paints.
    const int count = currentFileRuns (processor, fileSteps, runs);

    // The first run holding the step is used. It is rounded out and grown by 2 px, the same margin
    // drawFileRuns uses in its clip test.
    for (int r = 0; r < count; ++r)
        if (runs[(size_t) r].start <= playingStep && playingStep < runs[(size_t) r].end)
            return fileRunArea (areas.fileSequenceLane, runs[(size_t) r], rows, fileSteps).getSmallestIntegerContainer().expanded (2);

    return {};
}

void KovraAudioProcessorEditor::drawFileLaneGrid (juce::Graphics& g, int rows, int fileSteps)
{
    const auto lane = areas.fileSequenceLane;
    // max(1, …) keeps the column and row sizes finite when there are no steps or rows.
    const float cw = (float) lane.getWidth() / (float) std::max (1, fileSteps);
    const float rh = (float) lane.getHeight() / (float) std::max (1, rows);

    drawBarGrid (g, lane, fileSteps);
    g.setColour (colour (kovra::palette::window::background).withAlpha ((juce::uint8) 0x73));
    // Column lines are rounded to the nearest pixel so each is one crisp pixel wide.
    for (int j = 1; j < fileSteps; ++j)
        g.fillRect (juce::roundToInt ((float) lane.getX() + (float) j * cw), lane.getY(), 1, lane.getHeight());
    for (int j = 1; j < rows; ++j)
        g.fillRect (lane.getX(), juce::roundToInt ((float) lane.getY() + (float) j * rh), lane.getWidth(), 1);
}

void KovraAudioProcessorEditor::drawFileRuns (juce::Graphics& g, int rows, int fileSteps, int playingStep)
{
    const auto lane = areas.fileSequenceLane;
    std::array<FileRun, 48> runs;
    const int count = currentFileRuns (processor, fileSteps, runs);
    // The count is clamped after the runs are built, so fileRunArea lays runs out on the same
    // bounded step count.
    fileSteps = juce::jlimit (0, kovra::laneFileSteps, fileSteps);
    const auto loaded = processor.loadedSlotsMask.load();
    // File numbers are drawn only when a row is at least 9 px tall.
    const bool numbered = (float) lane.getHeight() / (float) std::max (1, rows) >= 9.0f;

    for (int r = 0; r < count; ++r)
    {
        const auto& run = runs[(size_t) r];
        const bool playing = run.start <= playingStep && playingStep < run.end;
        // Only files 0..15 can be present, which also keeps the shift within the mask. File 2 is
        // present when mask bit 2 (value 4) is set.
        const bool present = run.file >= 0 && run.file <= 15 && (loaded & (1u << run.file)) != 0;
        // Slot colours come from the timer's snapshot: no lock is taken for them while painting.
        const auto snapshotColour = present ? viewSnapshot.state->slotColours[(size_t) run.file] : 0u;
        // A missing file is muted. A present one uses its snapshot colour, or indexColour when
        // that colour is 0.
        const auto runColour = ! present ? colour (kovra::palette::text::muted)
                                         : (snapshotColour != 0 ? juce::Colour (snapshotColour) : indexColour (run.file));
        const auto area = fileRunArea (lane, run, rows, fileSteps);
        // Runs outside the clip, with a 2 px margin, are skipped.
        if (! g.clipRegionIntersects (area.getSmallestIntegerContainer().expanded (2)))
            continue;

        // Playing runs are drawn at 0.65 alpha and others at 0.35.
        g.setColour (runColour.withAlpha (alphaByte (playing ? 0.65 : 0.35)));
        g.fillRoundedRectangle (area, 2.0f);

        // A missing file's run is crossed by a diagonal from bottom-left to top-right.
        if (! present)
        {
            g.setColour (colour (kovra::palette::window::background));
            g.drawLine (area.getX(), area.getBottom(), area.getRight(), area.getY(), 1.0f);
        }

        // The number is inset 2 px on each side, with widths clamped at 0 so tiny runs give empty
        // rather than negative boxes.
        if (numbered)
            drawTextLine (g, juce::String (run.file),
                          juce::Rectangle<float> (area.getX() + 2.0f, area.getY(), std::max (area.getWidth() - 4.0f, 0.0f),
                                                  std::max (area.getHeight(), 0.0f)).toNearestInt(),
                          11.0f, playing ? colour (kovra::palette::text::light) : runColour);
    }
}

//==============================================================================
void KovraAudioProcessorEditor::drawCaptureStrip (juce::Graphics& g, juce::Rectangle<int> area, int rows, int value,
                                                  bool bottomUp, bool repeatLabels, bool capturing)
{
    if (! g.clipRegionIntersects (area))
        return;

    const RegionClip clip (g, area);
    // Strips use a separate background while a capture is running.
    g.setColour (colour (capturing ? kovra::palette::capture::stripBackground : kovra::palette::lanes::stripBackground));
    g.fillRoundedRectangle (area.toFloat(), 4.0f);

    const auto strip = captureStrip (area, rows);
    // Row lines are drawn only when rows are at least 2 px tall; denser ones would merge into a
    // fill.
    if (strip.rowHeight >= 2.0f)
    {
        g.setColour (colour (kovra::palette::text::muted).withAlpha ((juce::uint8) 0x29));
        for (int i = 1; i < rows; ++i)
            g.fillRect (strip.x0, (float) juce::roundToInt (strip.y0 + (float) i * strip.rowHeight), strip.width, 1.0f);
    }

    // Stopped, the value is −1: no band, and no label that would read "-1".
    const auto band = strip.band (rows, value, bottomUp);
    if (band.isEmpty())
        return;

    // A capture is red; otherwise repeat strips use the accent and slice strips use the value's
    // colour.
    const auto bandColour = capturing ? colour (kovra::palette::capture::red) : (repeatLabels ? colour (kovra::palette::window::accent) : indexColour (value));
    g.setColour (bandColour.withAlpha ((juce::uint8) 0x66));
    g.fillRect (strip.x0, band.getStart(), strip.width, band.getLength());

    const auto text = repeatLabels ? repeatRateLabel (value) : juce::String (value);
    const juce::Font font (10.0f);
    // The label box is at most 12 px tall and no taller than the strip. It is as wide as the text
    // plus 4 px, capped at the strip width, and right-aligned in the strip.
    const float bh = std::min (strip.height, 12.0f);
    const float bw = std::min (std::ceil (font.getStringWidthFloat (text)) + 4.0f, strip.width);
    const float top = strip.labelTop (band, bh);
    const float left = strip.x0 + strip.width - bw;

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    g.fillRect (left, top, bw, bh);
    g.setColour (colour (kovra::palette::text::light));
    g.setFont (font);
    g.drawText (text, juce::Rectangle<float> (left + 2.0f, top, std::max (bw - 4.0f, 0.0f), std::max (bh, 0.0f)),
                juce::Justification::centredRight, true);
}

//==============================================================================
void KovraAudioProcessorEditor::drawDecayLane (juce::Graphics& g)
{
    const auto d = areas.decayLane, dv = areas.decayValueStrip;
    // The region covers both the lane and its value strip.
    const auto region = decayLaneRegion (d, dv);
    if (! g.clipRegionIntersects (region))
        return;

    const RegionClip clip (g, region);

    const bool on = processor.decayLaneEnabled.load();
    // A non-negative capture value means a decay capture is in progress.
    const bool capturing = processor.decayCaptureValue.load() >= 0.0f;
    const float level = decayLaneLevel();
    const auto curve = colour (capturing ? kovra::palette::capture::red : kovra::palette::lanes::decayCurve);

    // The curve is inset 5 px at the top and bottom of the lane, and sizes are clamped at 0.
    const juce::Rectangle<int> q { d.getX(), d.getY() + 5, std::max (d.getWidth(), 0), std::max (d.getHeight() - 10, 0) };
    LanePathKey path;
    path.bounds = q.toFloat();
    // One value per point over the workspace. Reads are clamped to the last stored point, so a
    // longer count repeats that value.
    path.count = processor.workspaceBars.load() * kovra::grid::pointsPerBar;
    for (int i = 0; i < path.count; ++i)
        path.values[(size_t) i] = processor.decayPoints[(size_t) juce::jmin (i, kovra::lanePoints - 1)].load();
    painted.decayPathCache.rebuild (path);

    // The path cache counts its rebuilds: a new count is a new curve.
    auto& key = layers.key;
    key.clear();
    // The curve colour is keyed because it turns red during a capture.
    key.add (region).add (d).add (dv).add ((std::int64_t) painted.decayPathCache.getRebuildCount()).add ((std::int64_t) curve.getARGB())
        .add ((std::int64_t) processor.workspaceBars.load()).add ((std::int64_t) processor.triplet.load());
    layers.decay.draw (g, region, key, [&] (juce::Graphics& lg) { drawDecayLaneFrame (lg, curve); });

    // The header is drawn on every paint because its level moves with playback.
    drawTextLine (g, decayHeaderText(), { d.getX(), d.getY() - 18, d.getWidth(), 20 }, 11.0f, curve);

    const float phase = processor.lanePhase.load();
    // The playhead appears only while the lane is on and the lanes are running (phase ≥ 0).
    if (on && phase >= 0.0f)
    {
        const float x = (float) q.getX() + phase * (float) q.getWidth();
        g.setColour (curve.withAlpha ((juce::uint8) 0xcc));
        g.drawLine (x, (float) q.getY(), x, (float) q.getBottom(), 1.0f);
    }

    g.setColour (curve.withAlpha ((juce::uint8) 56));
    g.fillRect (decayValueBar (dv, level));

    // A disabled lane shades both the curve box and the value strip.
    if (! on)
    {
        g.setColour (colour (kovra::palette::lanes::offShade));
        g.fillRoundedRectangle (d.toFloat(), 5.0f);
        g.fillRoundedRectangle (dv.toFloat(), 4.0f);
    }

    drawLaneOverlay (g, d, 3);
}

void KovraAudioProcessorEditor::drawDecayLaneFrame (juce::Graphics& g, juce::Colour curve)
{
    // Holds only what changes with the curve, colour or layout: panel, filled area, step grid,
    // stroked line and the value strip's background.
    const auto d = areas.decayLane;
    g.setColour (colour (kovra::palette::window::panel));
    g.fillRoundedRectangle (d.toFloat(), 5.0f);

    g.setColour (curve.withAlpha ((juce::uint8) 23));
    g.fillPath (painted.decayPathCache.getFillPath());
    // The grid goes between the fill and the line, so the stroke stays on top of it.
    drawStepGrid (g, d);
    g.setColour (curve.withAlpha ((juce::uint8) 0xa6));
    g.strokePath (painted.decayPathCache.getLinePath(), juce::PathStrokeType (1.1f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (colour (kovra::palette::lanes::stripBackground));
    g.fillRoundedRectangle (areas.decayValueStrip.toFloat(), 4.0f);
}

float KovraAudioProcessorEditor::decayLaneLevel() const
{
    // A disabled lane reports 1.0, the level used when the lane does not shape decay.
    if (! processor.decayLaneEnabled.load())
        return 1.0f;

    // During a capture the level follows the gesture's display value.
    if (processor.decayCaptureValue.load() >= 0.0f)
        return gestureState.decayCaptureDisplay;

    // The audio thread publishes the value it plays only while the lanes run: stopped, that is
    // the last one played, or one from before a load. The lane's own value where the next
    // playback starts is what it will play.
    if (processor.lanePhase.load() < 0.0f)
        return processor.getDecayValueAt (laneStartBeats (processor));

    // While running, the level is the value the audio thread last published.
    return processor.decayValue.load();
}

juce::String KovraAudioProcessorEditor::decayHeaderText() const
{
    // The envelope comes from the timer's snapshot, not from a copy under the engine lock.
    const auto& settings = viewSnapshot.state->decay;
    return decayHeader (settings.minMs, settings.maxMs, decayLaneLevel());
}

//==============================================================================
void KovraAudioProcessorEditor::drawReverseLane (juce::Graphics& g)
{
    const auto rv = areas.reverseLane;
    const auto region = reverseLaneRegion (rv);
    if (! g.clipRegionIntersects (region))
        return;

    const RegionClip clip (g, region);

    // Steps match the slice lanes, so reverse cells line up with their columns.
    const int steps = kovra::grid::stepsPerBar (processor.triplet.load()) * processor.workspaceBars.load();
    auto& key = layers.key;
    key.clear();
    key.add (region).add ((std::int64_t) steps).add ((std::int64_t) processor.triplet.load())
        .add ((std::int64_t) processor.reverseLaneEnabled.load());
    for (int i = 0; i < steps; ++i)
        key.add ((std::int64_t) processor.reverseSteps[(size_t) juce::jmin (i, kovra::laneSteps - 1)].load());
    layers.reverse.draw (g, region, key, [this] (juce::Graphics& lg) { drawReverseLaneCells (lg); });

    // Passing -1 draws only the loop-bar band, with no capture spans.
    drawLaneOverlay (g, rv, -1);

    // The playhead is drawn while a step is current, with the phase clamped to 0..1 so it stays
    // inside the lane.
    if (processor.currentStep.load() >= 0 && rv.getHeight() > 0)
    {
        g.setColour (colour (kovra::palette::window::accent));
        g.fillRect (juce::roundToInt ((float) rv.getX() + (float) rv.getWidth() * juce::jlimit (0.0f, 1.0f, processor.lanePhase.load())),
                    rv.getY(), 1, rv.getHeight());
    }
}

void KovraAudioProcessorEditor::drawReverseLaneCells (juce::Graphics& g)
{
    const auto rv = areas.reverseLane;
    // The title sits 18 px above the lane and is part of the cached layer.
    const juce::Rectangle<int> title { rv.getX(), rv.getY() - 18, rv.getWidth(), 20 };
    if (g.clipRegionIntersects (title))
        drawTextLine (g, "REVERSE", title, 11.0f, colour (kovra::palette::text::muted));

    g.setColour (colour (kovra::palette::window::panel));
    g.fillRoundedRectangle (rv.toFloat(), 4.0f);

    const int steps = kovra::grid::stepsPerBar (processor.triplet.load()) * processor.workspaceBars.load();
    const bool on = processor.reverseLaneEnabled.load();
    // Set cells use the accent at 0.525 alpha when the lane is on and 0.126 when it is off; clear
    // cells are a faint muted fill.
    const auto setColour = colour (kovra::palette::window::accent).withAlpha (alphaByte (on ? 0.525 : 0.126));
    const auto clearColour = colour (kovra::palette::text::muted).withAlpha ((juce::uint8) 20);

    for (int i = 0; i < steps; ++i)
    {
        g.setColour (processor.reverseSteps[(size_t) juce::jmin (i, kovra::laneSteps - 1)].load() ? setColour : clearColour);
        g.fillRoundedRectangle (reverseCellArea (rv, i, steps), 2.0f);
    }

    drawStepGrid (g, rv);
}

//==============================================================================
void KovraAudioProcessorEditor::drawTransportBar (juce::Graphics& g)
{
    const auto t = areas.transportBar;
    const auto region = transportBarRegion (t);
    if (! g.clipRegionIntersects (region))
        return;

    const RegionClip clip (g, region);

    const int editBar = processor.editLoopBar.load();
    const int bar = editBar >= 0 ? editBar : processor.playingLoopBar.load();
    // Only an engine-played loop with no edit bar blinks. dim is in the key, so each blink phase
    // changes the cached picture.
    const bool dim = bar >= 0 && editBar < 0 && blinkDim (juce::Time::getMillisecondCounter());

    auto& key = layers.key;
    key.clear();
    key.add (region).add ((std::int64_t) processor.triplet.load()).add ((std::int64_t) processor.workspaceBars.load())
        .add ((std::int64_t) bar).add ((std::int64_t) (editBar >= 0)).add ((std::int64_t) dim);
    layers.transport.draw (g, region, key, [&] (juce::Graphics& lg) { drawTransportFrame (lg, bar, editBar >= 0, dim); });

    const float phase = processor.transportPhase.load();
    // A negative phase means stopped, and no playhead is drawn.
    if (phase >= 0.0f)
    {
        const float x = (float) t.getX() + (float) t.getWidth() * phase;
        g.setColour (colour (kovra::palette::text::light));
        g.drawLine (x, (float) t.getY(), x, (float) t.getBottom(), 2.0f);
    }
}

void KovraAudioProcessorEditor::drawTransportFrame (juce::Graphics& g, int bar, bool editing, bool dim)
{
    const auto t = areas.transportBar;
    // The header sits 17 px above the bar.
    drawTextLine (g, transportHeader (bar, editing), { t.getX(), t.getY() - 17, t.getWidth(), 16 }, 10.0f, colour (kovra::palette::text::muted));

    const int bars = processor.workspaceBars.load();
    const int perBar = kovra::grid::stepsPerBar (processor.triplet.load());
    const int steps = perBar * bars;
    // max(1, …) keeps the step width finite with no steps.
    const float sw = (float) t.getWidth() / (float) std::max (1, steps);

    g.setColour (colour (kovra::palette::window::panel));
    g.fillRoundedRectangle (t.toFloat(), 3.0f);
    drawBarGrid (g, t, steps);

    // When a bar is looped, that bar is tinted and every other bar is darkened. Each band spans
    // perBar * sw; with 16 steps per bar and sw 5, a band is 80 px.
    if (bar >= 0)
    {
        for (int i = 0; i < bars; ++i)
        {
            g.setColour (i == bar ? colour (kovra::palette::lanes::loopBar).withAlpha (alphaByte (dim ? 0.025 : 0.18))
                                  : juce::Colours::black.withAlpha ((juce::uint8) 0x26));
            g.fillRect ((float) t.getX() + (float) (i * perBar) * sw, (float) t.getY(), (float) perBar * sw, (float) t.getHeight());
        }
    }

    drawTransportTicks (g, steps, sw);
}

void KovraAudioProcessorEditor::drawTransportTicks (juce::Graphics& g, int steps, float stepWidth)
{
    const auto t = areas.transportBar;
    const bool triplet = processor.triplet.load();
    const int perBar = kovra::grid::stepsPerBar (triplet);
    const auto muted = colour (kovra::palette::text::muted);

    for (int i = 0; i < steps; ++i)
    {
        // Ticks are truncated to whole pixels at each step's left edge.
        const int x = (int) ((float) t.getX() + (float) i * stepWidth);
        g.setColour (muted.withAlpha (transportTickAlpha (i, triplet)));
        g.fillRect (x, t.getY(), 1, t.getHeight());

        const auto label = transportBeatLabel (i, triplet);
        // Labels appear only where transportBeatLabel gives text, in a box 4 steps wide less 3 px.
        // Labels on bar starts are opaque and the rest are at 115 alpha.
        if (label.isNotEmpty())
            drawTextLine (g, label, { x + 3, t.getY(), (int) (4.0f * stepWidth) - 3, t.getHeight() }, 10.0f,
                          muted.withAlpha ((juce::uint8) (i % perBar == 0 ? 255 : 115)));
    }
}

void KovraAudioProcessorEditor::drawStartOffsetMarkers (juce::Graphics& g)
{
    const int steps = kovra::grid::stepsPerBar (processor.triplet.load()) * processor.workspaceBars.load();
    // The offset is wrapped into the workspace, so the marker always lands within the lanes.
    const int n = wrapStartOffset (processor.startOffset.load(), steps);
    const auto so = areas.sliceOrderLane, lane = areas.fileSequenceLane, t = areas.transportBar;
    const float xs = startMarkerX (so, n, steps), xl = startMarkerX (lane, n, steps);

    // Each test box starts 1 px left of the marker and is 10 px wide, enough for the line and the
    // 8 px flag. The slice-lane test spans down to the transport bar's bottom.
    if (! g.clipRegionIntersects ({ (int) std::floor (xs) - 1, so.getY(), 10, t.getBottom() - so.getY() })
        && ! g.clipRegionIntersects ({ (int) std::floor (xl) - 1, lane.getY(), 10, lane.getHeight() }))
        return;

    // A zero offset draws the marker faintly (alpha 64) rather than hiding it.
    g.setColour (colour (kovra::palette::window::accent).withAlpha ((juce::uint8) (n != 0 ? 255 : 64)));
    // One line runs from the slice-order lane's top to the transport bar's top; the file lane has
    // its own line.
    drawLineInRegion (g, { xs, (float) so.getY(), xs, (float) t.getY() }, 1.0f);
    drawLineInRegion (g, { xl, (float) lane.getY(), xl, (float) lane.getBottom() }, 1.0f);

    // Each area gets an 8 px triangular flag at its top edge, on the marker. Painting is confined
    // to the triangle's region.
    for (const auto a : { lane, so, t })
    {
        const float x = startMarkerX (a, n, steps);
        const float y = (float) a.getY();
        juce::Path triangle;
        triangle.addTriangle (x, y, x + 8.0f, y, x, y + 8.0f);
        const RegionClip clip (g, shapeRegion (triangle.getBounds()));
        g.fillPath (triangle);
    }
}
