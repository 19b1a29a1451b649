/*
 * Turns layout rectangles and playback values into what painting needs: positions of meters,
 * lamps, lane bars, capture strips and connectors, indices into 4096-entry overviews, header and
 * status texts, and alpha bytes. A second group returns the integer rectangle that each moving or
 * changing element can touch, grown by a pixel or more, so only that part is repainted. Several
 * pairs share one formula so that the repainted area matches what is drawn: scopeArea and
 * sliceStripArea reuse scopeBox, matrixPlayheadArea reuses matrixPlayheadX, and most repaint areas
 * end in grownArea or verticalLineArea.
 */
#include "editor/logic/PaintGeometry.h"

#include "engine/Grid.h"
#include "engine/Lanes.h"
#include "engine/PortionCode.h"
#include "engine/StepCell.h"

#include <cmath>

namespace kovra::paint
{
juce::Rectangle<int> shapeRegion (juce::Rectangle<float> bounds) noexcept
{
    // One extra pixel on every side covers anti-aliasing at the edges: bounds (1.5, 2.2, 3, 1)
    // give (1, 2, 4, 2), then (0, 1, 6, 4).
    return bounds.getSmallestIntegerContainer().expanded (1);
}

void drawLineInRegion (juce::Graphics& g, juce::Line<float> line, float thickness)
{
    const auto ends = juce::Rectangle<float> (line.getStart(), line.getEnd());
    // The region is the box spanned by the two ends, widened by half the stroke. The RegionClip
    // object is built from it before drawing and lasts until the function returns.
    const RegionClip clip (g, shapeRegion (ends.expanded (thickness * 0.5f)));
    g.drawLine (line, thickness);
}

std::uint8_t alphaByte (double fraction) noexcept
{
    // Clamped to 0..255, so fractions above 1 give 255; 0.65 gives 165.75, rounded to 166.
    return (std::uint8_t) juce::jlimit (0, 255, juce::roundToInt (fraction * 255.0));
}

juce::Colour indexColour (int index)
{
    return kovra::defaultColourForIndex (index);
}

//==============================================================================
int meterFillHeight (float level, int height) noexcept
{
    // level is taken as linear amplitude, converted to decibels with a floor of -60, then mapped
    // linearly from -60..0 dB to 0..1. Level 0.1 is -20 dB, two thirds, so 23 px of 34; zero or
    // negative levels give 0, and levels of 1 or more give a full bar.
    const double db = level > 0.0f ? std::max (20.0 * std::log10 ((double) level), -60.0) : -60.0;
    const double f = juce::jlimit (0.0, 1.0, (db + 60.0) / 60.0);
    return std::max (juce::roundToInt (height * f), 0);
}

float titleFontHeight (int tempoX) noexcept
{
    return tempoX >= 110 ? 27.0f : 17.0f;
}

juce::Rectangle<float> beatLampArea (juce::Rectangle<int> tempo, int lamp) noexcept
{
    // Four lamps split the tempo's width, each a quarter wide less 1 px, in a 4 px strip 3 px
    // below it.
    const float w = (float) tempo.getWidth() / 4.0f;
    return { (float) tempo.getX() + (float) lamp * w, (float) tempo.getBottom() + 3.0f, w - 1.0f, 4.0f };
}

std::uint8_t beatLampAlpha (float beatPhase, int lamp) noexcept
{
    // Only the lamp selected by the integer part of beatPhase lights, fading exponentially through
    // the beat from full (lamp 0) or from 0.6 of full. At phase 1.5, lamp 1 gets (0.4 + 0.6 e^-3)
    // × 0.6 ≈ 0.258, alpha 66; a negative phase leaves all four lamps at 0.1.
    if (beatPhase >= 0.0f && (int) beatPhase == lamp)
    {
        const double v = (0.4 + 0.6 * std::exp (-6.0 * ((double) beatPhase - lamp))) * (lamp == 0 ? 1.0 : 0.6);
        return v <= 0.0 ? 0 : (v >= 1.0 ? 255 : alphaByte (v));
    }

    return alphaByte (0.1);
}

ScopeBox scopeBox (juce::Rectangle<int> v) noexcept
{
    // The inner box is inset 10 px; the scope leaves 20 px below it, and the slice strip is the
    // bottom 44 px, a quarter of the inner width wide. For a 113 px waveform the inner height is
    // 93, the scope 73, and the strip starts 49 px below y0.
    ScopeBox box;
    box.x0 = v.getX() + 10;
    box.y0 = v.getY() + 10;
    box.innerWidth = std::max (0, v.getWidth() - 20);
    box.innerHeight = std::max (0, v.getHeight() - 20);
    box.scopeHeight = std::max (0, box.innerHeight - 20);
    box.stripTop = box.y0 + box.innerHeight - 44;
    box.stripWidth = std::max (0, box.innerWidth / 4);
    return box;
}

int sliceStripOverviewIndex (int column, int columns, double m0, double m1, double windowBars,
                             double selectedPortion, int loopBars) noexcept
{
    if (columns <= 0 || loopBars <= 0)
        return 0;

    // The column's place in the window [m0, m1] becomes bars, is shifted by selectedPortion,
    // wrapped into the loop, then scaled to 4096. Example: 100 columns, column 50, window 0..1 of
    // 2 bars, portion 0, loop of 4 bars gives 1 bar, a quarter of 4096 = 1024.
    const double inWindow = m0 + column * (m1 - m0) / columns;
    const double bars = std::fmod (windowBars * inWindow + selectedPortion, (double) loopBars);
    const double pos = bars / loopBars * 4096.0;
    // Non-finite results give 0, and a negative fmod result clamps to 0.
    return std::isfinite (pos) ? juce::jlimit (0, 4095, (int) pos) : 0;
}

juce::Range<int> kickOverviewRange (int column, int columns, float inPercent, float outPercent) noexcept
{
    // With no columns, the range is the single entry at the start.
    if (columns <= 0)
        return { 0, 1 };

    const double span = (double) outPercent - inPercent;
    // The column's share of the in..out percentage span, scaled from percent to 4096 entries: 100
    // columns over 0..50 % give column 0 the range 0..21, since 20.48 rounds up.
    const double from = (column * span / columns + inPercent) / 100.0 * 4096.0;
    const double to = ((column + 1) * span / columns + inPercent) / 100.0 * 4096.0;
    const int a = juce::jlimit (0, 4095, (int) from);
    // The end is at least one past the start, so every column reads at least one entry.
    const int e = juce::jlimit (a + 1, 4096, (int) std::ceil (to));
    return { a, e };
}

juce::String kickTitle (bool hasSample, const juce::String& kickPath, const juce::String& displayName)
{
    if (hasSample)
        return "KICK / " + displayName;
    // A path without a loaded sample shows as missing; no path at all asks for a choice.
    return kickPath.isNotEmpty() ? "KICK / Missing WAV" : "KICK / choose WAV";
}

juce::String kickIntervalText (int triggerBeats)
{
    if (triggerBeats == 4)
        return "1 bar";
    // Any value other than 4 or 2 shows as a quarter.
    return triggerBeats == 2 ? "1/2" : "1/4";
}

juce::String fileColumnHeader (int editedSlot)
{
    return editedSlot < 0 ? juce::String ("LOOP LIBRARY") : "EDIT FILE " + juce::String (editedSlot);
}

juce::String statusLineText (int presetTargetMode, const juce::String& hoverHint, const juce::String& statusText)
{
    // Any non-zero target mode overrides both the hover hint and the status text.
    if (presetTargetMode != 0)
        return "Click target slot";
    return hoverHint.isNotEmpty() ? hoverHint : statusText;
}

juce::Rectangle<float> connectorBox (juce::Rectangle<int> u) noexcept
{
    // Two pixels outside the controls on each side, with sizes floored at zero.
    return juce::Rectangle<int> (u.getX() - 2, u.getY() - 2, std::max (u.getWidth() + 4, 0), std::max (u.getHeight() + 4, 0)).toFloat();
}

juce::Path matrixConnector (juce::Rectangle<int> controls, juce::Rectangle<int> m)
{
    const auto box = connectorBox (controls);
    const float cy = box.getY() + box.getHeight() * 0.5f;
    const float mid = (float) (m.getY() + m.getHeight() / 2);
    const float x = (float) m.getX();

    // The line runs from the box's left edge at its middle to 10 px left of the matrix, then
    // vertically to the matrix's middle, then 3 px into it. Corners are rounded by 3 px, the box
    // is outlined with 5 px corners, and a chevron 4 px long and 6 px tall points right at the
    // end.
    juce::Path line;
    line.startNewSubPath (box.getX(), cy);
    line.lineTo (x - 10.0f, cy);
    line.lineTo (x - 10.0f, mid);
    line.lineTo (x + 3.0f, mid);

    auto path = line.createPathWithRoundedCorners (3.0f);
    path.addRoundedRectangle (box, 5.0f);
    path.startNewSubPath (x - 1.0f, mid - 3.0f);
    path.lineTo (x + 3.0f, mid);
    path.lineTo (x - 1.0f, mid + 3.0f);
    return path;
}

std::array<float, 8> fileConnectorKey (juce::Rectangle<int> controls, juce::Rectangle<int> list, juce::Rectangle<int> row) noexcept
{
    // The key holds the numbers the path is built from: the start at the box's right middle, the
    // end 4 px into the list at the row's middle, and the box itself.
    const auto box = connectorBox (controls);
    return { box.getRight(), box.getY() + box.getHeight() * 0.5f,
             (float) (list.getX() + 4), (float) (row.getY() + row.getHeight() / 2),
             box.getX(), box.getY(), box.getWidth(), box.getHeight() };
}

juce::Path fileConnector (const std::array<float, 8>& key, juce::Rectangle<int> list)
{
    const juce::Point<float> from { key[0], key[1] }, to { key[2], key[3] };
    // The elbow is 7 px left of the list, 11 px left of the end point when the key came from the
    // same list.
    const float elbow = (float) list.getX() - 7.0f;

    juce::Path line;
    line.startNewSubPath (from);
    line.lineTo (elbow, from.y);
    line.lineTo (elbow, to.y);
    line.lineTo (to);

    auto path = line.createPathWithRoundedCorners (3.0f);
    path.addRoundedRectangle (key[4], key[5], key[6], key[7], 5.0f);
    // The chevron opens to the left, 4 px back and 3 px either side of the end.
    path.startNewSubPath (to.x - 4.0f, to.y - 3.0f);
    path.lineTo (to);
    path.lineTo (to.x - 4.0f, to.y + 3.0f);
    return path;
}

juce::Rectangle<int> connectorRepaintBounds (const juce::Path& connector) noexcept
{
    // An empty path gives an empty area; otherwise the result is 2 px around its integer bounds.
    if (connector.isEmpty())
        return {};
    return connector.getBounds().getSmallestIntegerContainer().expanded (2);
}

juce::RectangleList<int> strokeReach (const juce::Path& path, float thickness)
{
    // Each flattened piece, widened by half the stroke and its round caps, the distance a
    // stroker's own flattening may stray from this one, and a pixel of anti-aliasing.
    const float margin = thickness * 0.5f + juce::Path::defaultToleranceForMeasurement + 1.0f;
    juce::RectangleList<int> reach;

    // One rectangle per flattened segment rather than the whole bounds, so an elbowed connector
    // repaints only strips along its legs.
    for (juce::PathFlatteningIterator piece (path); piece.next();)
        reach.add (juce::Rectangle<float> ({ piece.x1, piece.y1 }, { piece.x2, piece.y2 }).expanded (margin).getSmallestIntegerContainer());

    return reach;
}

float borderFlashAlpha (double nowMs, double startMs) noexcept
{
    // The flash starts at alpha 0.5 and falls with the square of the remaining fraction over 400
    // ms: 200 ms in, t is 0.5 and alpha 0.125. A startMs of zero or below means no flash, and
    // times before startMs clamp t to 1.
    const double t = startMs > 0.0 ? juce::jlimit (0.0, 1.0, 1.0 - (nowMs - startMs) / 400.0) : 0.0;
    return (float) (0.5 * t * t);
}

//==============================================================================
juce::Rectangle<int> repeatLabelArea (juce::Rectangle<int> m, int row) noexcept
{
    // Row tops come from (height × row) / 6 in integers, while every label is height / 6 tall. A
    // 172 px matrix puts row 1 at +28 and row 5 at +143, each 28 tall.
    return { m.getRight() + 8, m.getY() + (m.getHeight() * row) / 6, 40, m.getHeight() / 6 };
}

float trailFade (double nowMs, double newestEntryMs) noexcept
{
    // A linear fade from 1 to 0 over the 487.5 ms after the newest entry.
    return (float) juce::jlimit (0.0, 1.0, 1.0 - (nowMs - newestEntryMs) / 487.5);
}

float matrixPlayheadX (juce::Rectangle<int> m, float phase) noexcept
{
    // Clamped 1 px inside both matrix edges, so the line stays visible at phase 0 and 1.
    const float x = (float) m.getX() + (float) m.getWidth() * phase;
    if (x < (float) m.getX() + 1.0f)
        return (float) m.getX() + 1.0f;
    return std::min (x, (float) m.getRight() - 1.0f);
}

int cursorColumnSlice (int cursorSlice, int matrixSlices, bool dualSlices) noexcept
{
    // Wrapped into at least one slice; with dual slices an odd slice drops to the even one before
    // it, so 5 becomes 4.
    const int s = kovra::wrapIndex (cursorSlice, std::max (1, matrixSlices));
    return dualSlices ? s - (s % 2) : s;
}

juce::Rectangle<float> cursorCellArea (juce::Rectangle<int> m, double left, double right, int row) noexcept
{
    // The cell spans the fractions left..right of the width and one of six rows, inset 1 px on
    // each side, with sizes floored at zero.
    const double x = m.getX() + m.getWidth() * left;
    const double w = m.getWidth() * (right - left);
    const double rowHeight = m.getHeight() / 6.0;
    return { (float) (x + 1.0), (float) (m.getY() + rowHeight * row + 1.0),
             (float) std::max (w - 2.0, 0.0), (float) std::max (rowHeight - 2.0, 0.0) };
}

//==============================================================================
juce::Rectangle<float> barGridBand (juce::Rectangle<int> area, int bar, int bars, int columns) noexcept
{
    const float w = (float) area.getWidth();
    // The left edge steps by width / bars while the band's width is width / columns; the two
    // counts are used independently.
    return { (float) area.getX() + (float) bar * w / (float) std::max (1, bars), (float) area.getY(),
             w / (float) std::max (1, columns), (float) area.getHeight() };
}

int stepGridDivisionsPerBar (bool triplet) noexcept
{
    return triplet ? 4 : 2;
}

int stepGridLineX (juce::Rectangle<int> area, int line, int count) noexcept
{
    return area.getX() + (line * area.getWidth()) / std::max (1, count);
}

std::uint8_t stepGridLineAlpha (int line, int divisionsPerBar) noexcept
{
    // Lines that fall on a bar boundary get alpha 0.3, and the rest 0.19 (48).
    return alphaByte (line % std::max (1, divisionsPerBar) == 0 ? 0.3 : 0.19);
}

juce::Rectangle<float> loopBarBand (juce::Rectangle<int> area, int bar, int bars) noexcept
{
    const float w = (float) area.getWidth() / (float) std::max (1, bars);
    return { (float) area.getX() + (float) bar * w, (float) area.getY(), w, (float) area.getHeight() };
}

bool blinkDim (std::uint32_t millisecondCounter) noexcept
{
    // Dim during the second 200 ms of every 400 ms of the counter.
    return ((millisecondCounter / 200) % 2) == 1;
}

juce::Rectangle<float> phaseSpanBand (juce::Rectangle<int> area, float p0, float p1) noexcept
{
    const float w = (float) area.getWidth();
    return { (float) area.getX() + w * p0, (float) area.getY(), (p1 - p0) * w, (float) area.getHeight() };
}

StepLaneMetrics stepLaneMetrics (juce::Rectangle<int> area, int steps, bool repeatLane) noexcept
{
    StepLaneMetrics m;
    m.columnWidth = (float) area.getWidth() / (float) std::max (1, steps);
    // Columns under 14 px count as narrow and get smaller type and a 0.5 px margin. 862 px over 64
    // steps is 13.5 px, which is narrow, so bars are 12.5 px; over 32 steps a column is 26.9 px
    // with 2 px margins.
    const bool narrow = m.columnWidth < 14.0f;
    m.fontHeight = narrow ? 9.0f : (repeatLane ? 10.0f : 11.0f);
    m.margin = narrow ? 0.5f : 2.0f;
    m.barWidth = std::max (m.columnWidth - 2.0f * m.margin, 1.0f);
    // Bars are 10 px tall, or the lane's height if that is smaller.
    m.barHeight = (float) std::min (area.getHeight(), 10);
    m.labelInset = narrow ? 0 : 1;
    return m;
}

float stepBarTop (juce::Rectangle<int> area, float barHeight, bool repeatLane, int slice, int level, int matrixSlices) noexcept
{
    // travel is the height the bar can move through. The repeat lane puts level 0 at the top and 5
    // at the bottom. The slice lane puts slice 0 at the bottom and the last slice at the top, so
    // with 8 slices, slice 0 gives f = 7 / 7 = 1; a single slice clamps the divisor to 1 and sits
    // at the top.
    const float travel = (float) area.getHeight() - barHeight;
    const float f = repeatLane ? (float) level / 5.0f
                               : (float) (matrixSlices - slice - 1) / (float) std::max (1, matrixSlices - 1);
    return (float) area.getY() + f * travel;
}

int cellSliceOf (int cellWord, int matrixSlices) noexcept
{
    // The slice field of the cell word, wrapped into at least one slice.
    return kovra::wrapIndex (kovra::cellSlice (cellWord), std::max (1, matrixSlices));
}

juce::Rectangle<int> stepLabelArea (float x, float top, const StepLaneMetrics& m) noexcept
{
    // The label box follows the bar, inset by labelInset on each side, and its sizes are never
    // negative.
    const int k = m.labelInset;
    return { juce::roundToInt (x + m.margin) + k, juce::roundToInt (top),
             std::max (0, juce::roundToInt (m.barWidth) - 2 * k), std::max (0, juce::roundToInt (m.barHeight)) };
}

juce::String fileSequenceHeader (int bars, bool triplet)
{
    return "FILE SEQ / " + juce::String (bars) + (triplet ? " BAR(S) / 1/8T" : " BAR(S) / 1/8");
}

int splitFileRuns (const int* fileSteps, int count, std::array<FileRun, 48>& runs) noexcept
{
    int n = 0;
    // count is clamped to 0..48 so runs never overflows, and a zero or negative count gives no
    // runs.
    count = juce::jlimit (0, (int) runs.size(), count);

    for (int j = 0; j < count;)
    {
        // Extends i over the steps equal to step j, making each run [start, end) with its file.
        // {2, 2, 5, 5, 5, 2} gives (0, 2, 2), (2, 5, 5) and (5, 6, 2), and the function returns 3.
        int i = j + 1;
        while (i < count && fileSteps[i] == fileSteps[j])
            ++i;
        runs[(size_t) n++] = { j, i, fileSteps[j] };
        j = i;
    }

    return n;
}

juce::Rectangle<float> fileRunArea (juce::Rectangle<int> lane, const FileRun& run, int rows, int fileSteps) noexcept
{
    rows = std::max (1, rows);
    const float cw = (float) lane.getWidth() / (float) std::max (1, fileSteps);
    const float rh = (float) lane.getHeight() / (float) rows;
    // File 0 is the bottom row with higher files above, and out-of-range files clamp to the top or
    // bottom row. The run is inset 1 px and kept at least 2 px tall.
    const int row = juce::jlimit (0, rows - 1, rows - run.file - 1);
    return { (float) lane.getX() + (float) run.start * cw + 1.0f, (float) lane.getY() + (float) row * rh + 1.0f,
             (float) (run.end - run.start) * cw - 2.0f, std::max (rh - 2.0f, 2.0f) };
}

CaptureStrip captureStrip (juce::Rectangle<int> area, int rows) noexcept
{
    CaptureStrip s;
    // Inset 3 px horizontally and 1 px vertically, with the rows sharing the remaining height
    // equally.
    s.x0 = (float) area.getX() + 3.0f;
    s.width = (float) std::max (0, area.getWidth() - 6);
    s.y0 = (float) area.getY() + 1.0f;
    s.height = (float) std::max (0, area.getHeight() - 2);
    s.rowHeight = s.height / (float) std::max (1, rows);
    return s;
}

juce::Range<float> CaptureStrip::band (int rows, int value, bool bottomUp) const noexcept
{
    // Values outside 0..rows - 1 give an empty band.
    if (value < 0 || value >= rows)
        return {};

    // bottomUp counts rows from the bottom, so with rowHeight 10 and 6 rows, value 1 starts 40 px
    // below y0. The band is at least 2 px tall, clipped to the strip.
    const float t = (float) (bottomUp ? rows - value - 1 : value) * rowHeight + y0;
    const float start = std::max (y0, t);
    const float end = std::min (y0 + height, t + std::max (rowHeight, 2.0f));
    return end > start ? juce::Range<float> (start, end) : juce::Range<float>();
}

float CaptureStrip::labelTop (juce::Range<float> b, float boxHeight) const noexcept
{
    // Centred on the band and clamped into the strip; a box taller than the strip sits at y0.
    const float top = (b.getStart() + b.getEnd()) * 0.5f - boxHeight * 0.5f;
    return juce::jlimit (y0, std::max (y0, y0 + height - boxHeight), top);
}

juce::String decayHeader (float minMs, float maxMs, float level)
{
    // Linear in level between the two times: 10 to 500 ms at level 0.5 gives 255 ms.
    return "DECAY  /  " + juce::String (juce::roundToInt (minMs + (maxMs - minMs) * level)) + " ms";
}

juce::Rectangle<float> decayValueBar (juce::Rectangle<int> strip, float level) noexcept
{
    // Inset 5 px on every side and growing up from the bottom: a 61 px strip gives 51 px of
    // travel, and level 0.2 gives a 10.2 px bar.
    const float vh = (float) std::max (strip.getHeight() - 10, 0);
    const float bottom = (float) strip.getY() + 5.0f + vh;
    return { (float) strip.getX() + 5.0f, bottom - vh * level, (float) std::max (strip.getWidth() - 10, 0), vh * level };
}

juce::Rectangle<float> reverseCellArea (juce::Rectangle<int> lane, int step, int steps) noexcept
{
    // Cells are inset 1 px at the sides and 3 px at the top and bottom.
    const float cw = (float) lane.getWidth() / (float) std::max (1, steps);
    return { (float) lane.getX() + (float) step * cw + 1.0f, (float) lane.getY() + 3.0f,
             std::max (cw - 2.0f, 0.0f), (float) std::max (lane.getHeight() - 6, 0) };
}

juce::String transportHeader (int loopBar, bool editing)
{
    // A negative loopBar means no bar is selected. Bars are shown counting from 1, and the arrow
    // shows while not editing.
    if (loopBar < 0)
        return "MASTER / TRANSPORT";
    return "MASTER / LOOP BAR " + juce::String (loopBar + 1) + (editing ? "" : " -> FULL");
}

std::uint8_t transportTickAlpha (int step, bool triplet) noexcept
{
    // Strongest at each bar start, then at half bars, then on beats, and faintest on other steps;
    // grid supplies the step counts.
    const int bar = grid::stepsPerBar (triplet);
    if (step % bar == 0)
        return alphaByte (0.65);
    if (step % (bar / 2) == 0)
        return alphaByte (0.48);
    return alphaByte (step % grid::stepsPerBeat (triplet) == 0 ? 0.3 : 0.1);
}

juce::String transportBeatLabel (int step, bool triplet)
{
    const int beatSteps = grid::stepsPerBeat (triplet);
    if (step % beatSteps != 0)
        return {};
    // Only beat steps get a label, as bar.beat with both counted from 1.
    return juce::String (step / grid::stepsPerBar (triplet) + 1) + "." + juce::String ((step / beatSteps) % grid::beatsPerBar + 1);
}

int wrapStartOffset (int offset, int steps) noexcept
{
    // With no steps the result is 0, rather than wrapping by zero.
    return steps > 0 ? kovra::wrapIndex (offset, steps) : 0;
}

float startMarkerX (juce::Rectangle<int> area, int n, int steps) noexcept
{
    return (float) area.getX() + (float) n * (float) area.getWidth() / (float) std::max (1, steps);
}

//==============================================================================
juce::Rectangle<int> verticalLineArea (float x, float thickness, int top, int bottom) noexcept
{
    if (bottom <= top || ! std::isfinite (x))
        return {};

    // Covers the stroke's width plus 1 px on each side and 1 px above and below: x 100.25 at 1.5
    // px gives left 98, right 102, width 4. A non-finite x or an empty span gives nothing.
    const int left = (int) std::floor (x - thickness * 0.5f) - 1;
    const int right = (int) std::ceil (x + thickness * 0.5f) + 1;
    return { left, top - 1, right - left, bottom - top + 2 };
}

juce::Rectangle<int> grownArea (juce::Rectangle<int> area) noexcept
{
    // An empty area stays empty rather than becoming a 2 × 2 square around its origin.
    return area.isEmpty() ? juce::Rectangle<int>() : area.expanded (1);
}

std::array<juce::Rectangle<int>, 8> outlineBands (juce::Rectangle<int> box, int radius) noexcept
{
    // Eight bands around the box grown by 1: the top, bottom, left and right edges 3 px thick,
    // then the four corners as squares of radius + 3. Together they cover the outline but not the
    // inside.
    const auto o = box.expanded (1);
    constexpr int edge = 3;
    const int corner = radius + 3;
    return { o.withHeight (edge), o.withTop (o.getBottom() - edge), o.withWidth (edge), o.withLeft (o.getRight() - edge),
             o.withSize (corner, corner), o.withLeft (o.getRight() - corner).withHeight (corner),
             o.withTop (o.getBottom() - corner).withWidth (corner), o.withLeft (o.getRight() - corner).withTop (o.getBottom() - corner) };
}

juce::Rectangle<int> scopeArea (juce::Rectangle<int> v) noexcept
{
    const auto box = scopeBox (v);
    // The same box that painting uses, grown by 1.
    return grownArea ({ box.x0, box.y0, box.innerWidth, box.scopeHeight });
}

juce::Rectangle<int> sliceStripArea (juce::Rectangle<int> v) noexcept
{
    const auto box = scopeBox (v);
    return grownArea ({ box.x0, box.stripTop, box.stripWidth, 44 });
}

juce::Rectangle<int> kickPhaseArea (juce::Rectangle<int> k, float phase) noexcept
{
    // The phase line runs 6 px in from each side, between y + 15 and y + 35 of the panel; the
    // negated test also rejects NaN.
    const int n = std::max (0, k.getWidth() - 12);
    if (! (phase >= 0.0f) || n <= 0)
        return {};
    return verticalLineArea ((float) (k.getX() + 6) + (float) n * phase, 1.0f, k.getY() + 15, k.getY() + 35);
}

juce::Rectangle<int> matrixPlayheadArea (juce::Rectangle<int> m, float phase) noexcept
{
    if (! (phase >= 0.0f) || m.isEmpty())
        return {};
    return verticalLineArea (matrixPlayheadX (m, phase), 1.5f, m.getY() + 3, m.getBottom());
}

juce::Rectangle<int> cursorColumnArea (juce::Rectangle<int> m, double left, double right) noexcept
{
    const double x0 = m.getX() + m.getWidth() * left, x1 = m.getX() + m.getWidth() * right;
    // The column between the two fractions, rounded outwards and clipped to the matrix before
    // growing.
    const int l = (int) std::floor (std::min (x0, x1)), r = (int) std::ceil (std::max (x0, x1));
    return grownArea (juce::Rectangle<int> (l, m.getY(), r - l, m.getHeight()).getIntersection (m));
}

juce::Rectangle<int> stepColumnArea (juce::Rectangle<int> lane, int step, int steps) noexcept
{
    if (steps <= 0 || step < 0 || step >= steps)
        return {};
    const float d = (float) lane.getWidth() / (float) steps;
    const float x = (float) lane.getX() + (float) step * d;
    // Floor and ceil keep partly covered pixels; invalid steps give nothing.
    const int l = (int) std::floor (x), r = (int) std::ceil (x + d);
    return grownArea (juce::Rectangle<int> (l, lane.getY(), r - l, lane.getHeight()));
}

juce::Rectangle<int> stepPlayheadArea (juce::Rectangle<int> so, juce::Rectangle<int> rp, float phase) noexcept
{
    if (! (phase >= 0.0f))
        return {};
    // One line covers both step lanes and the gap between them, from the slice-order lane's top to
    // the repeat lane's bottom.
    const float x = (float) so.getX() + (float) so.getWidth() * juce::jlimit (0.0f, 1.0f, phase);
    return verticalLineArea (x, 1.5f, so.getY(), rp.getBottom());
}

juce::Rectangle<int> reversePlayheadArea (juce::Rectangle<int> rv, float phase) noexcept
{
    if (! (phase >= 0.0f) || rv.getHeight() <= 0)
        return {};
    // Rounded to a single pixel column, then grown by 1.
    const int x = juce::roundToInt ((float) rv.getX() + (float) rv.getWidth() * juce::jlimit (0.0f, 1.0f, phase));
    return grownArea ({ x, rv.getY(), 1, rv.getHeight() });
}

juce::Rectangle<int> decayPlayheadArea (juce::Rectangle<int> d, float phase) noexcept
{
    // The line spans the lane less 5 px at top and bottom, the same range that decayLevelAt maps
    // to levels.
    const int h = std::max (d.getHeight() - 10, 0);
    if (! (phase >= 0.0f) || h <= 0)
        return {};
    return verticalLineArea ((float) d.getX() + phase * (float) std::max (d.getWidth(), 0), 1.0f, d.getY() + 5, d.getY() + 5 + h);
}

juce::Rectangle<int> decayHeaderArea (juce::Rectangle<int> d) noexcept
{
    // The text ("DECAY  /  n ms") stays well within 180 px; the lane's buttons sit further right.
    return grownArea ({ d.getX(), d.getY() - 18, std::min (d.getWidth(), 180), 20 });
}

juce::Rectangle<int> transportPlayheadArea (juce::Rectangle<int> t, float phase) noexcept
{
    if (! (phase >= 0.0f))
        return {};
    // A 2 px line over the bar's full height.
    return verticalLineArea ((float) t.getX() + (float) t.getWidth() * phase, 2.0f, t.getY(), t.getBottom());
}

juce::Rectangle<int> transportBarRegion (juce::Rectangle<int> t) noexcept
{
    // Includes the 17 px header above the bar.
    return { t.getX(), t.getY() - 17, t.getWidth(), std::max (0, t.getHeight() + 17) };
}

juce::Rectangle<int> decayLaneRegion (juce::Rectangle<int> d, juce::Rectangle<int> dv) noexcept
{
    // The horizontal union of the lane and its value strip, ignoring whichever is empty, from the
    // header 18 px above the lane down to the lane's bottom.
    const int left = d.isEmpty() ? dv.getX() : (dv.isEmpty() ? d.getX() : std::min (d.getX(), dv.getX()));
    const int right = d.isEmpty() ? dv.getRight() : (dv.isEmpty() ? d.getRight() : std::max (d.getRight(), dv.getRight()));
    return { left, d.getY() - 18, right - left, d.getBottom() - (d.getY() - 18) };
}

juce::Rectangle<int> reverseLaneRegion (juce::Rectangle<int> rv) noexcept
{
    // The lane plus its 18 px header above.
    return { rv.getX(), rv.getY() - 18, rv.getWidth(), std::max (0, rv.getHeight() + 18) };
}

juce::Rectangle<int> fileSequencePlayheadArea (juce::Rectangle<int> lane, float position, int fileSteps) noexcept
{
    if (! (position >= 0.0f) || fileSteps <= 0)
        return {};
    const float x = (float) lane.getX() + position * (float) lane.getWidth() / (float) fileSteps;
    return verticalLineArea (x, 1.0f, lane.getY(), lane.getBottom());
}

juce::Rectangle<int> fileSequenceValueArea (int randomButtonX, int resetButtonY) noexcept
{
    // A 32 by 18 box whose left edge is 36 px left of the random button, at the reset button's y.
    return grownArea ({ randomButtonX - 36, resetButtonY, 32, 18 });
}
} // namespace kovra::paint
