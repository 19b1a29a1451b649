/*
 * Pure geometry and wording for the main window's mouse gestures, with no state between calls.
 * planPress maps a press position, button and modifiers to a gesture code or a flag in a plan. The
 * ...At functions turn a pixel inside a lane, strip or bar into a step, row, level or index
 * clamped to its valid range. Integer mappings multiply in 64 bits before dividing and use a
 * divide that returns 0 for a zero-sized area, so a collapsed layout yields index 0. The rest
 * builds status-line and hint strings from values the caller passes.
 */
#include "editor/logic/GestureGeometry.h"

#include "engine/Grid.h"

#include <cmath>

namespace kovra::gesture
{
namespace
{
// Clamps the 64-bit value before narrowing, so a large product never wraps when cast to int.
int clampInt (long long v, int lo, int hi) noexcept
{
    return (int) (v < lo ? lo : (v > hi ? hi : v));
}

// Integer division toward zero that a degenerate (empty) area cannot turn into a crash.
long long divide (long long numerator, int denominator) noexcept
{
    return denominator > 0 ? numerator / denominator : 0;
}
} // namespace

PressPlan planPress (const Areas& a, juce::Point<int> p, juce::Point<float> exact, Button button, bool shift, bool alt,
                     juce::Rectangle<float> handle) noexcept
{
    // A default plan, with no code and no flag set, is what a press outside every area gets.
    PressPlan plan;

    if (button == Button::left)
    {
        // Capture strips are tested before the transport bar and lanes, so a point lying in both
        // resolves to a capture.
        if (a.sliceCaptureStrip.contains (p))
            return { Code::sliceCapture };
        if (a.repeatCaptureStrip.contains (p))
            return { Code::repeatCapture };
        if (a.fileCaptureStrip.contains (p))
            return { Code::fileCapture };

        if (a.transportBar.contains (p))
        {
            // Shift, or a press inside the start handle tested with the unrounded point, drags the
            // start offset; any other left press on the bar toggles that bar's loop.
            if (shift || handle.contains (exact))
                return { Code::startOffsetDrag };
            plan.toggleLoopBar = true;
            return plan;
        }
    }

    // Right presses on these four lanes fill rather than draw; any right press outside them falls
    // through to the checks below, so a right press in the matrix still captures.
    if (button == Button::right)
    {
        if (a.fileSequenceLane.contains (p))
            return { Code::fileSequenceFill };
        if (a.decayLane.contains (p))
            return { Code::decayFill };
        if (a.sliceOrderLane.contains (p))
            return { Code::sliceOrderFill };
        if (a.repeatLane.contains (p))
            return { Code::repeatFill };
        if (a.decayValueStrip.contains (p))
        {
            plan.openEnvelopePopup = true;
            return plan;
        }
    }

    // The first area containing the point wins where areas overlap, so this order decides which
    // gesture starts.
    if (a.reverseLane.contains (p))
        return { Code::reversePaint };
    if (a.decayLane.contains (p))
        return { Code::decayDraw };
    if (a.decayValueStrip.contains (p))
        return { Code::decayValueCapture };
    if (a.fileSequenceLane.contains (p))
        return { Code::fileSequenceDraw };
    // Alt in the matrix moves a slice marker instead of capturing.
    if (a.matrix.contains (p))
        return { alt ? Code::markerMove : Code::matrixCapture };
    if (a.sliceOrderLane.contains (p))
        return { Code::sliceOrderDraw };
    if (a.repeatLane.contains (p))
        return { Code::repeatDraw };
    return plan;
}

//==============================================================================
int workspaceSteps (int bars, bool triplet) noexcept { return grid::stepsPerBar (triplet) * bars; }

int workspaceFileSteps (int bars, bool triplet) noexcept { return grid::fileStepsPerBar (triplet) * bars; }

int stepAt (int x, juce::Rectangle<int> area, int bars, bool triplet) noexcept
{
    // Multiplying before dividing keeps whole steps exact: with stepsPerBar 16, 4 bars, area x 0
    // and width 400, x 150 gives 4*16*150/400 = 24, clamped to 0..63.
    const long long inBar = (long long) grid::stepsPerBar (triplet) * (x - area.getX());
    return clampInt (divide (bars * inBar, area.getWidth()), 0, workspaceSteps (bars, triplet) - 1);
}

double matrixPosition (int x, juce::Rectangle<int> matrix) noexcept
{
    // Not clamped: below 0 or above 1 outside the matrix.
    return (x - matrix.getX()) / (double) matrix.getWidth();
}

int sliceAt (double p, const double* markers, int sliceCount) noexcept
{
    // The loop stops at the first marker beyond p and keeps the last index before it; markers[0]
    // is never read, so any p before markers[1] is slice 0. Markers {0, .25, .5, .75} with p .6
    // give slice 2.
    int slice = 0;
    for (int i = 1; i < sliceCount && markers[i] <= p; ++i)
        slice = i;
    return slice;
}

int nearestInnerMarker (double p, const double* markers, int sliceCount) noexcept
{
    // Only markers 1 to sliceCount-1 are candidates; the strict comparison keeps the lower index
    // on a tie.
    int best = 1;
    for (int i = 2; i < sliceCount; ++i)
        if (std::abs (markers[i] - p) < std::abs (markers[best] - p))
            best = i;
    return best;
}

int matrixRow (int y, juce::Rectangle<int> matrix) noexcept
{
    // Six equal bands from the top: height 60, y 25 below the top gives 25*6/60 = 2.
    return clampInt (divide ((long long) (y - matrix.getY()) * 6, matrix.getHeight()), 0, 5);
}

int sliceOrderSliceAt (int y, juce::Rectangle<int> lane, int sliceCount) noexcept
{
    // Counted up from the bottom, so slice 0 is the lowest band: height 80, 4 slices, y 30 above
    // the bottom gives 30*4/80 = 1.
    return clampInt (divide ((long long) (lane.getBottom() - y) * sliceCount, lane.getHeight()), 0, sliceCount - 1);
}

int repeatLevelAt (int y, juce::Rectangle<int> lane) noexcept
{
    // Six levels from the top, level 0 at the top edge.
    return clampInt (divide ((long long) (y - lane.getY()) * 6, lane.getHeight()), 0, 5);
}

int captureRowAt (int y, juce::Rectangle<int> strip, int rows) noexcept
{
    // One pixel at top and bottom is left out of the scale, and a strip 2 pixels tall or less
    // divides by 1; strip y 100, height 42, 4 rows, y 121 gives (121-101)*4/40 = 2.
    const float scaled = (float) (y - (strip.getY() + 1)) * (float) rows / (float) juce::jmax (strip.getHeight() - 2, 1);
    const float row = std::floor (scaled);
    return row < 0.0f ? 0 : (row > (float) (rows - 1) ? rows - 1 : (int) row);
}

float decayLevelAt (int y, juce::Rectangle<int> area) noexcept
{
    // Five pixels at each edge are margins: bottom-5 maps to 0 and top+5 to 1, so area y 0, height
    // 110, y 55 gives (110-5-55)/100 = 0.5.
    const float v = (float) (area.getY() + area.getHeight() - 5 - y) / (float) (area.getHeight() - 10);
    // A height of exactly 10 divides by zero, and that infinite or NaN value is returned without
    // clamping.
    if (! std::isfinite (v))
        return v;
    return juce::jlimit (0.0f, 1.0f, v);
}

int decayPointAt (int x, juce::Rectangle<int> lane, int points) noexcept
{
    // points equal columns across the lane's width, clamped to 0..points-1.
    return clampInt (divide ((long long) points * (x - lane.getX()), lane.getWidth()), 0, points - 1);
}

int fileStepAt (int x, juce::Rectangle<int> lane, int fileSteps) noexcept
{
    // fileSteps equal columns across the lane's width, clamped to 0..fileSteps-1.
    return clampInt (divide ((long long) fileSteps * (x - lane.getX()), lane.getWidth()), 0, fileSteps - 1);
}

int fileAt (int y, juce::Rectangle<int> lane, int rows) noexcept
{
    // The row from the top is flipped so file 0 is the bottom row: 16 rows, height 160, y 5 below
    // the top gives row 0 and file 15.
    const int row = clampInt (divide ((long long) rows * (y - lane.getY()), lane.getHeight()), 0, rows - 1);
    return rows - 1 - row;
}

std::pair<int, int> equalRunAround (const int* steps, int count, int s) noexcept
{
    // Grows both ways over neighbours equal to steps[s] and returns the half-open range;
    // {3,5,5,5,2} with s 2 gives {1, 4}.
    int first = s;
    int end = s + 1;
    while (first > 0 && steps[first - 1] == steps[s])
        --first;
    while (end < count && steps[end] == steps[s])
        ++end;
    return { first, end };
}

int interpolateFile (int k, int d, int from, int to) noexcept
{
    // A span of zero length takes the target directly; k 1, d 4, from 0 to 2 gives 0.5, which
    // rounds to 0 under the default mode.
    if (d == 0)
        return to;
    // nearbyint rounds in the current mode, halves to even; lround would round them away from zero.
    return (int) std::nearbyint ((double) k * (to - from) / d + from);
}

float interpolateLevel (int k, int d, float from, float to) noexcept
{
    // The same straight line as interpolateFile, left unrounded.
    if (d == 0)
        return to;
    return (float) k / (float) d * (to - from) + from;
}

juce::Rectangle<float> startHandle (juce::Rectangle<int> bar, int startOffset, int steps) noexcept
{
    // The offset is wrapped into 0..steps-1, negatives too, so -3 with 16 steps gives 13; the 8x10
    // handle sits at that step's left edge.
    const int n = steps > 0 ? (int) (((startOffset % steps) + steps) % steps) : 0;
    const double hx = bar.getX() + (double) n * bar.getWidth() / (steps > 0 ? steps : 1);
    return { (float) hx, (float) bar.getY(), 8.0f, 10.0f };
}

int loopBarAt (int x, juce::Rectangle<int> bar, int bars) noexcept
{
    // bars equal parts across the bar's width, clamped to 0..bars-1.
    return clampInt (divide ((long long) bars * (x - bar.getX()), bar.getWidth()), 0, bars - 1);
}

int startOffsetAt (int x, juce::Rectangle<int> bar, float grab, int steps) noexcept
{
    // grab is subtracted from x before scaling, and the 1e-5 nudge keeps a position landing on a
    // step edge from falling a step short through float error; bar x 0, width 320, 16 steps, x
    // 100, grab 4 gives 96*16/320 = 4.8, so step 4.
    if (bar.getWidth() <= 0 || steps <= 0)
        return 0;
    const float scaled = ((float) (x - bar.getX()) - grab) * (float) steps;
    const double n = std::floor (scaled / (double) bar.getWidth() + 1.0e-5);
    // A non-finite result, as from a non-finite grab, falls back to step 0.
    if (! std::isfinite (n))
        return 0;
    return n < 0.0 ? 0 : (n > steps - 1 ? steps - 1 : (int) n);
}

//==============================================================================
juce::String quantizeName (int quantize, bool triplet)
{
    // 16 with triplet gives "1/16t".
    return "1/" + juce::String (quantize) + (triplet ? "t" : "");
}

juce::String matrixStatus (int slice, const juce::String& repeatLabel, const juce::String& quantize)
{
    return "Slice " + juce::String (slice) + " / repeat " + repeatLabel + " / capture " + quantize + " during PLAY";
}

juce::String captureStatus (Code code, const juce::String& value, const juce::String& quantize)
{
    // Any code other than the repeat and slice captures is labelled FILE SEQ.
    const char* lane = code == Code::repeatCapture ? "REPEAT" : (code == Code::sliceCapture ? "SLICE ORDER" : "FILE SEQ");
    return juce::String (lane) + " capture: " + value + " / quantize " + quantize + " during PLAY";
}

juce::String markerStatus (int marker)
{
    return "Marker " + juce::String (marker) + " / Alt + drag to adjust slice markers.";
}

juce::String fileStatus (int file, bool movePacket, juce::uint32 loadedSlotsMask)
{
    // Bit n of the mask marks slot n as loaded; files outside 0..15 count as empty without
    // shifting past the mask's width, and file 3 with mask 0b1000 is loaded.
    const bool loaded = file >= 0 && file <= 15 && (loadedSlotsMask & (1u << (juce::uint32) file)) != 0;
    return "File " + juce::String (file) + (movePacket ? " / move packet" : " / paint 1/8")
         + (loaded ? "" : " (empty / missing: silence)");
}

juce::String startOffsetStatus (int offset) { return "Start offset : +" + juce::String (offset) + " steps"; }

juce::String reverseStatus (bool on) { return juce::String ("Reverse / ") + (on ? "on" : "off"); }

juce::String areaHint (const Areas& a, juce::Point<int> p)
{
    // The first listed area containing p gives the hint, so where areas overlap the earlier entry
    // wins.
    const std::pair<const juce::Rectangle<int>*, const char*> table[] = {
        { &a.matrix, "Click or drag to play and record slices and repeats in the matrix." },
        { &a.sliceOrderLane, "Draw the slice order for each step." },
        { &a.sliceCaptureStrip, "Draw the slice order for each step." },
        { &a.repeatLane, "Draw the repeat rate for each step." },
        { &a.repeatCaptureStrip, "Draw the repeat rate for each step." },
        { &a.fileSequenceLane, "Draw the file selection for each FILE SEQ step." },
        { &a.fileCaptureStrip, "Draw the file selection for each FILE SEQ step." },
        { &a.reverseLane, "Click or drag to toggle reverse steps; right-click to clear." },
        { &a.decayLane, "Draw the decay envelope values for each step." },
        { &a.decayValueStrip, "Drag to set the decay value." },
        { &a.transportBar, "Click a bar to toggle its editing loop; drag the start handle or Shift-drag to offset playback." },
        { &a.waveform, "Selected WAV waveform. Alt-drag in the matrix to adjust slice markers." },
        { &a.kickPanel, "Kick waveform and playback settings." },
        { &a.meter, "Master output level; red indicates clipping." },
    };

    for (const auto& [area, hint] : table)
        if (area->contains (p))
            return hint;
    return {};
}

juce::String tooltipAsStatusLine (const juce::String& tooltip)
{
    // Carriage returns are dropped and each line break becomes " | ", so "A\r\nB" becomes "A | B"
    // on one status line.
    return tooltip.removeCharacters ("\r").replace ("\n", " | ");
}
} // namespace kovra::gesture
