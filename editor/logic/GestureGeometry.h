#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <utility>

/** The arithmetic of the main window's mouse gestures and hover hints: which gesture a press
    starts, which step, slice, row or level lies under the pointer, and the texts a gesture
    shows. Everything here is a pure function of rectangles and numbers, so it is tested
    without a window. Integer formulas divide toward zero; positions along the matrix and
    levels are fractions computed in floating point. */
namespace kovra::gesture
{
/** The running gesture, none while none runs. */
enum class Code
{
    none,
    matrixCapture,
    sliceOrderDraw,
    repeatDraw,
    markerMove,
    fileSequenceDraw,
    decayValueCapture,
    decayDraw,
    decayFill,
    sliceOrderFill,
    repeatFill,
    fileSequenceFill,
    startOffsetDrag,
    sliceCapture,
    repeatCapture,
    fileCapture,
    reversePaint
};

/** The drawn areas of the main window that gestures and hover hints test, in editor coordinates. */
struct Areas
{
    juce::Rectangle<int> matrix, sliceOrderLane, repeatLane, reverseLane, fileSequenceLane, decayLane,
        decayValueStrip, transportBar, sliceCaptureStrip, repeatCaptureStrip, fileCaptureStrip, waveform,
        kickPanel, meter;
};

enum class Button
{
    left,
    middle,
    right
};

/** What a press does: start a gesture, toggle the editing loop bar, or open the envelope popup. */
struct PressPlan
{
    Code code = Code::none;
    bool toggleLoopBar = false;
    bool openEnvelopePopup = false;
};

/** Classifies a press at position (integer) and exact (floating point) by area, button and
    modifiers; startHandle is the start-offset handle on the transport bar. */
PressPlan planPress (const Areas& areas, juce::Point<int> position, juce::Point<float> exact, Button button,
                     bool shift, bool alt, juce::Rectangle<float> startHandle) noexcept;

//==============================================================================
/** Matrix steps in the workspace: sixteenths or sixteenth triplets over every bar. */
int workspaceSteps (int bars, bool triplet) noexcept;
/** File steps in the workspace: eighths or eighth triplets over every bar. */
int workspaceFileSteps (int bars, bool triplet) noexcept;

/** The matrix step under x in a lane area. */
int stepAt (int x, juce::Rectangle<int> area, int bars, bool triplet) noexcept;
/** Fraction of the matrix width at x; not finite for an empty matrix. */
double matrixPosition (int x, juce::Rectangle<int> matrix) noexcept;
/** The slice whose span holds position p: the inner markers at or before p, counted until the first after it. */
int sliceAt (double p, const double* markers, int sliceCount) noexcept;
/** The inner marker 1..sliceCount-1 nearest to p; on a tie the lower one. */
int nearestInnerMarker (double p, const double* markers, int sliceCount) noexcept;
/** The repeat row 0..5 of the matrix under y. */
int matrixRow (int y, juce::Rectangle<int> matrix) noexcept;
/** The slice drawn in the slice-order lane at y: 0 at the bottom. */
int sliceOrderSliceAt (int y, juce::Rectangle<int> lane, int sliceCount) noexcept;
/** The repeat level drawn in the repeat lane at y: 0 at the top. */
int repeatLevelAt (int y, juce::Rectangle<int> lane) noexcept;
/** The row of a capture strip under y, 0 at the top, in single precision. */
int captureRowAt (int y, juce::Rectangle<int> strip, int rows) noexcept;
/** The decay level at y in a decay area: 1 five pixels below the top, 0 five above the bottom;
    not finite when the area is too low to hold a range. */
float decayLevelAt (int y, juce::Rectangle<int> area) noexcept;
/** The decay point under x among points points. */
int decayPointAt (int x, juce::Rectangle<int> lane, int points) noexcept;
/** The file step under x among fileSteps steps. */
int fileStepAt (int x, juce::Rectangle<int> lane, int fileSteps) noexcept;
/** The file of the FILE SEQ row under y: the top row is the highest file. */
int fileAt (int y, juce::Rectangle<int> lane, int rows) noexcept;
/** The run [first, end) of neighbours of step s that hold the same file, within count steps. */
std::pair<int, int> equalRunAround (const int* steps, int count, int s) noexcept;
/** The file at k of d steps from one painted file to the next, nearest with halves to even. */
int interpolateFile (int k, int d, int from, int to) noexcept;
/** The decay level at k of d points from one drawn level to the next. */
float interpolateLevel (int k, int d, float from, float to) noexcept;

/** The 8 x 10 start-offset handle at the top of the transport bar. */
juce::Rectangle<float> startHandle (juce::Rectangle<int> bar, int startOffset, int steps) noexcept;
/** The workspace bar under x on the transport bar. */
int loopBarAt (int x, juce::Rectangle<int> bar, int bars) noexcept;
/** The start offset that a drag at x sets, keeping the distance grab from the handle. */
int startOffsetAt (int x, juce::Rectangle<int> bar, float grab, int steps) noexcept;

//==============================================================================
/** The name of a capture grid of 1/quantize notes, the one the quantise box shows: in triplet
    time its notes are triplets, "1/16t". */
juce::String quantizeName (int quantize, bool triplet);
juce::String matrixStatus (int slice, const juce::String& repeatLabel, const juce::String& quantize);
juce::String captureStatus (Code code, const juce::String& value, const juce::String& quantize);
juce::String markerStatus (int marker);
juce::String fileStatus (int file, bool movePacket, juce::uint32 loadedSlotsMask);
juce::String startOffsetStatus (int offset);
juce::String reverseStatus (bool on);

/** The hint for a painted area under position, empty elsewhere. */
juce::String areaHint (const Areas& areas, juce::Point<int> position);
/** A tooltip as one status line: carriage returns dropped, line feeds shown as " | ". */
juce::String tooltipAsStatusLine (const juce::String& tooltip);
} // namespace kovra::gesture
