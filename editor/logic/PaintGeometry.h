#pragma once

#include "editor/parts/Palette.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

/** Geometry, colours and texts of the main window's painting, as plain functions of the
    numbers they are drawn from, so that every rule can be checked without a window.

    Where a quotient is only meaningful as a fraction (column widths, row heights, band
    widths, bar positions, the slice window in bars) it is taken in floating point: an
    integer quotient would flatten the slice strip and stack every repeat bar at the top. */
namespace kovra::paint
{
inline juce::Colour colour (std::uint32_t argb) { return juce::Colour (argb); }

/** Paints within one region until the end of the scope. A window paint's clip is cut into
    many pieces around the controls, and every path filled under it pays for each piece;
    within one region of the window there are few. */
struct RegionClip
{
    RegionClip (juce::Graphics& g, juce::Rectangle<int> region) : state (g) { g.reduceClipRegion (region); }

    juce::Graphics::ScopedSaveState state;
};

/** The whole pixels a shape within these bounds can reach, with a pixel of antialiasing around:
    a clip narrowed to it (see RegionClip) leaves the shape's pixels as they were. */
juce::Rectangle<int> shapeRegion (juce::Rectangle<float> bounds) noexcept;

/** Graphics::drawLine within the line's own shape region, for a line drawn under a frame's clip. */
void drawLineInRegion (juce::Graphics&, juce::Line<float>, float thickness);

/** The alpha byte of a fraction: f × 255 to the nearest integer, halves to even, within 0..255. */
std::uint8_t alphaByte (double fraction) noexcept;

/** The colour of slice, slot or file index i: eight hues that repeat. */
juce::Colour indexColour (int index);

//==============================================================================
// Top of the window

/** Height of the level meter's bar for a level m in a meter h pixels high (−60 dB to 0 dB). */
int meterFillHeight (float level, int height) noexcept;

/** The title's font height: smaller when the tempo slider leaves little room. */
float titleFontHeight (int tempoX) noexcept;

/** Lamp 0..3 under the tempo slider. */
juce::Rectangle<float> beatLampArea (juce::Rectangle<int> tempo, int lamp) noexcept;

/** The alpha byte of lamp 0..3 at a beat phase (0..4 in the bar, negative before playback). */
std::uint8_t beatLampAlpha (float beatPhase, int lamp) noexcept;

/** The inner geometry of the waveform box. */
struct ScopeBox
{
    int x0 = 0, y0 = 0;
    int innerWidth = 0, innerHeight = 0;
    int scopeHeight = 0;
    int stripTop = 0, stripWidth = 0;
};

ScopeBox scopeBox (juce::Rectangle<int> waveformArea) noexcept;

/** The overview point of strip column i of n while slice window [m0, m1) plays: the slice's
    place in the loop, windowBars long from the portion, wrapping at the loop's end. */
int sliceStripOverviewIndex (int column, int columns, double m0, double m1, double windowBars,
                             double selectedPortion, int loopBars) noexcept;

/** The overview points [begin, end) behind kick waveform column i of n for in and out in percent. */
juce::Range<int> kickOverviewRange (int column, int columns, float inPercent, float outPercent) noexcept;

juce::String kickTitle (bool hasSample, const juce::String& kickPath, const juce::String& displayName);
juce::String kickIntervalText (int triggerBeats);

/** "LOOP LIBRARY", or "EDIT FILE n" while slot n is edited. */
juce::String fileColumnHeader (int editedSlot);

/** The status line shows the target prompt first, then a hover hint, then the status. */
juce::String statusLineText (int presetTargetMode, const juce::String& hoverHint, const juce::String& statusText);

/** The rounded box around a group of controls whose bounds unite to `controls`. */
juce::Rectangle<float> connectorBox (juce::Rectangle<int> controls) noexcept;

/** From the box around the matrix controls out to the left, up and into the matrix's left edge. */
juce::Path matrixConnector (juce::Rectangle<int> controls, juce::Rectangle<int> matrix);

/** The end points and box of the file connector: eight numbers that tell when it must be rebuilt. */
std::array<float, 8> fileConnectorKey (juce::Rectangle<int> controls, juce::Rectangle<int> list, juce::Rectangle<int> row) noexcept;

/** From the box around the per-file controls to the left edge of the selected row of the list. */
juce::Path fileConnector (const std::array<float, 8>& key, juce::Rectangle<int> list);

/** The area to repaint for a connector: its bounds in whole pixels, 2 px wider on every side. */
juce::Rectangle<int> connectorRepaintBounds (const juce::Path& connector) noexcept;

/** Where a stroke of this thickness along path can paint, piece by piece: far less than its
    bounds where the path bends round an empty middle. */
juce::RectangleList<int> strokeReach (const juce::Path& path, float thickness);

/** The alpha (0..1) of the border flash at nowMs after a switch seen at startMs (0: none). */
float borderFlashAlpha (double nowMs, double startMs) noexcept;

//==============================================================================
// Matrix

/** The repeat-rate label of matrix row 0..5, right of the matrix. */
juce::Rectangle<int> repeatLabelArea (juce::Rectangle<int> matrix, int row) noexcept;

/** The trail's fade, 1 when its newest entry is fresh, 0 after 487.5 ms. */
float trailFade (double nowMs, double newestEntryMs) noexcept;

/** The playhead's x for a portion phase, kept one pixel inside the matrix. */
float matrixPlayheadX (juce::Rectangle<int> matrix, float phase) noexcept;

/** The first slice of the cursor's column: wrapped to the count, even when slices play in pairs. */
int cursorColumnSlice (int cursorSlice, int matrixSlices, bool dualSlices) noexcept;

/** The cursor cell of row 0..5 in the column [left, right) (fractions of the matrix width). */
juce::Rectangle<float> cursorCellArea (juce::Rectangle<int> matrix, double left, double right, int row) noexcept;

//==============================================================================
// Lanes and overlays

/** The faint band one column wide at the start of bar k of bars. */
juce::Rectangle<float> barGridBand (juce::Rectangle<int> area, int bar, int bars, int columns) noexcept;

/** Divisions of the step grid per bar: 2 in straight time, 4 in triplet. */
int stepGridDivisionsPerBar (bool triplet) noexcept;

/** x of inner step-grid line i of count (integer pixels). */
int stepGridLineX (juce::Rectangle<int> area, int line, int count) noexcept;

/** Alpha byte of step-grid line i: stronger where it is a bar line. */
std::uint8_t stepGridLineAlpha (int line, int divisionsPerBar) noexcept;

/** The loop bar's band over a lane. */
juce::Rectangle<float> loopBarBand (juce::Rectangle<int> area, int bar, int bars) noexcept;

/** Whether the 200-ms blink of a released loop bar is in its dim phase. */
bool blinkDim (std::uint32_t millisecondCounter) noexcept;

/** A captured span [p0, p1] of the workspace phase over a lane. */
juce::Rectangle<float> phaseSpanBand (juce::Rectangle<int> area, float p0, float p1) noexcept;

/** The fixed metrics of a step lane with `steps` columns. */
struct StepLaneMetrics
{
    float columnWidth = 0.0f;
    float margin = 0.0f;
    float barWidth = 1.0f;
    float barHeight = 0.0f;
    float fontHeight = 9.0f;
    int labelInset = 0;
};

StepLaneMetrics stepLaneMetrics (juce::Rectangle<int> area, int steps, bool repeatLane) noexcept;

/** The top of a step's bar: repeat level 0 at the top, slice 0 at the bottom. */
float stepBarTop (juce::Rectangle<int> area, float barHeight, bool repeatLane, int slice, int level, int matrixSlices) noexcept;

/** A cell word's slice within the matrix's slice count. */
int cellSliceOf (int cellWord, int matrixSlices) noexcept;

/** The label rectangle of a step's bar whose left edge is x + margin and top is y. */
juce::Rectangle<int> stepLabelArea (float x, float top, const StepLaneMetrics& metrics) noexcept;

/** "FILE SEQ / n BAR(S) / 1/8", with a T in triplet. */
juce::String fileSequenceHeader (int bars, bool triplet);

/** A run of equal file indexes over the file steps [start, end). */
struct FileRun
{
    int start = 0;
    int end = 0;
    int file = 0;
};

/** The maximal runs of the first count file steps; returns how many were written. */
int splitFileRuns (const int* fileSteps, int count, std::array<FileRun, 48>& runs) noexcept;

/** The rectangle of a run in a lane of `rows` file rows (file 0 at the bottom). */
juce::Rectangle<float> fileRunArea (juce::Rectangle<int> lane, const FileRun& run, int rows, int fileSteps) noexcept;

/** A capture strip's inner column and rows. */
struct CaptureStrip
{
    float x0 = 0.0f, y0 = 0.0f, width = 0.0f, height = 0.0f;
    float rowHeight = 0.0f;

    /** The band of a value row, empty when the value lies outside 0..rows − 1. */
    juce::Range<float> band (int rows, int value, bool bottomUp) const noexcept;
    /** The top of a label box of height bh centred on the band, kept inside the column. */
    float labelTop (juce::Range<float> band, float boxHeight) const noexcept;
};

CaptureStrip captureStrip (juce::Rectangle<int> area, int rows) noexcept;

/** "DECAY  /  n ms" for a level h between the envelope's minimum and maximum decay. */
juce::String decayHeader (float minMs, float maxMs, float level);

/** The level bar of the decay value strip. */
juce::Rectangle<float> decayValueBar (juce::Rectangle<int> strip, float level) noexcept;

/** Step i of the reverse lane. */
juce::Rectangle<float> reverseCellArea (juce::Rectangle<int> lane, int step, int steps) noexcept;

/** "MASTER / TRANSPORT", or the loop bar, with " -> FULL" once the editing loop was released. */
juce::String transportHeader (int loopBar, bool editing);

/** Alpha byte of the transport tick at step i: bar start, half bar, beat or step. */
std::uint8_t transportTickAlpha (int step, bool triplet) noexcept;

/** "bar.beat" of a step that starts a beat, else empty. */
juce::String transportBeatLabel (int step, bool triplet);

/** The start offset wrapped into 0..steps − 1. */
int wrapStartOffset (int offset, int steps) noexcept;

/** x of the start-offset marker of step n of steps over an area. */
float startMarkerX (juce::Rectangle<int> area, int n, int steps) noexcept;

//==============================================================================
// Areas a frame repaints: what one moving element covers, in whole pixels, with the pixel of
// anti-aliasing either side that a fractional position smears into. Empty where nothing is drawn.

/** A vertical line of the given thickness at x from top to bottom. */
juce::Rectangle<int> verticalLineArea (float x, float thickness, int top, int bottom) noexcept;

/** An area grown by one pixel on every side, as a repaint of it must be. */
juce::Rectangle<int> grownArea (juce::Rectangle<int> area) noexcept;

/** Where a one-pixel outline of box with corners of this radius can paint: four bands along its
    edges, from a pixel outside to two pixels inside, and a square at each corner reaching two
    pixels past the radius. A paint whose clip meets none of them need not stroke the outline. */
std::array<juce::Rectangle<int>, 8> outlineBands (juce::Rectangle<int> box, int radius) noexcept;

/** The scrolling scope inside the waveform box. */
juce::Rectangle<int> scopeArea (juce::Rectangle<int> waveformArea) noexcept;

/** The strip under the scope that shows the waveform of the playing slice. */
juce::Rectangle<int> sliceStripArea (juce::Rectangle<int> waveformArea) noexcept;

/** The kick's playhead in the kick panel at a kick phase (negative: none). */
juce::Rectangle<int> kickPhaseArea (juce::Rectangle<int> kickPanel, float phase) noexcept;

/** The matrix playhead at a portion phase (negative: none). */
juce::Rectangle<int> matrixPlayheadArea (juce::Rectangle<int> matrix, float phase) noexcept;

/** The cursor's column, [left, right) in fractions of the matrix width, over the matrix's height. */
juce::Rectangle<int> cursorColumnArea (juce::Rectangle<int> matrix, double left, double right) noexcept;

/** The column of step i of steps in a step lane. */
juce::Rectangle<int> stepColumnArea (juce::Rectangle<int> lane, int step, int steps) noexcept;

/** The step playhead that runs down across the slice-order and repeat lanes at a lane phase. */
juce::Rectangle<int> stepPlayheadArea (juce::Rectangle<int> sliceOrderLane, juce::Rectangle<int> repeatLane, float phase) noexcept;

/** The one-pixel playhead of the reverse lane at a lane phase. */
juce::Rectangle<int> reversePlayheadArea (juce::Rectangle<int> reverseLane, float phase) noexcept;

/** The decay lane's playhead at a lane phase (negative: none). */
juce::Rectangle<int> decayPlayheadArea (juce::Rectangle<int> decayLane, float phase) noexcept;

/** The decay lane's header, whose text shows the current decay time. */
juce::Rectangle<int> decayHeaderArea (juce::Rectangle<int> decayLane) noexcept;

/** The transport playhead at a transport phase (negative: none). */
juce::Rectangle<int> transportPlayheadArea (juce::Rectangle<int> transportBar, float phase) noexcept;

/** The transport bar with its header above it. */
juce::Rectangle<int> transportBarRegion (juce::Rectangle<int> transportBar) noexcept;

/** The decay lane and its value strip, with the header above them. */
juce::Rectangle<int> decayLaneRegion (juce::Rectangle<int> decayLane, juce::Rectangle<int> valueStrip) noexcept;

/** The reverse lane with its title above it. */
juce::Rectangle<int> reverseLaneRegion (juce::Rectangle<int> reverseLane) noexcept;

/** The FILE SEQ playhead at a position in file steps (negative: none). */
juce::Rectangle<int> fileSequencePlayheadArea (juce::Rectangle<int> lane, float position, int fileSteps) noexcept;

/** The FILE SEQ lane's value box, left of its "random" button and level with its "reset" button. */
juce::Rectangle<int> fileSequenceValueArea (int randomButtonX, int resetButtonY) noexcept;
} // namespace kovra::paint
