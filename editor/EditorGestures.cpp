/*
 * Turns mouse presses and drags on the editor into edits. mouseDown closes any edit transaction a
 * lost release left open, resets the per-gesture fields of gestureState and asks
 * gesture::planPress which gesture the press starts. beginGesture opens one edit transaction for
 * that gesture and seeds its anchors. The press position and every later mouseDrag then go through
 * handleMatrixDrag, which dispatches on gestureState.code to one drag handler per gesture kind.
 * mouseUp ends live captures, closes the transaction and sets the code back to none. Between
 * events, gestureState keeps the last step, decay point, run bounds and lane snapshot, so drag
 * handlers can fill the gaps between sampled pointer positions.
 */
#include "editor/KovraAudioProcessorEditor.h"

#include "editor/logic/GestureGeometry.h"
#include "engine/CaptureWords.h"
#include "engine/Grid.h"
#include "engine/KovraAudioProcessor.h"
#include "engine/StepCell.h"

#include <cmath>
#include <tuple>

namespace gesture = kovra::gesture;

namespace
{
// Right wins when both right and left are down. Any other state, including no button reported,
// counts as middle.
gesture::Button buttonOf (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return gesture::Button::right;
    if (e.mods.isLeftButtonDown())
        return gesture::Button::left;
    return gesture::Button::middle;
}

// Reads the workspace bars and the triplet flag fresh from the processor's atomics on every call.
int workspaceStepsOf (const KovraAudioProcessor& p)
{
    return gesture::workspaceSteps (p.workspaceBars.load(), p.triplet.load());
}

// mouseDown stores this count, and dragFileSequence compares against it to notice a grid change in
// the middle of a gesture.
int workspaceFileStepsOf (const KovraAudioProcessor& p)
{
    return gesture::workspaceFileSteps (p.workspaceBars.load(), p.triplet.load());
}
} // namespace

//==============================================================================
void KovraAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // A press never nests in a gesture whose release was lost.
    if (gestureState.transactionOpen)
    {
        // The flag is cleared together with the end call, so mouseUp will not close the same
        // transaction a second time.
        gestureState.transactionOpen = false;
        processor.endEditTransaction();
    }

    // A value of -1 means "no anchor yet": the freehand file and decay drags take their first drag
    // position as the anchor, and a runStart of -1 means no equal run was selected.
    gestureState.runStart = gestureState.runEnd = gestureState.fileStep = -1;
    gestureState.decayIndex = -1;
    // One row per file index, e.g. a highest index of 3 gives 4 rows. The count is fixed for the
    // whole gesture, so the row under the pointer keeps its meaning.
    gestureState.fileRows = processor.getHighestFileIndex() + 1;
    gestureState.fileStepCount = workspaceFileStepsOf (processor);
    // takenSteps keeps the lane as it was at the press, which the run detection reads.
    // dragFileSequence writes into editedSteps and reapplies the whole snapshot on each event.
    gestureState.laneSnapshot = processor.takeLaneSnapshot();
    gestureState.code = gesture::Code::none;

    // The handle rectangle is needed both by planPress, to recognise a press on the start handle,
    // and by the grab offset below.
    const auto handle = gesture::startHandle (areas.transportBar, processor.startOffset.load(), workspaceStepsOf (processor));
    const auto plan = gesture::planPress (gestureAreas(), e.getPosition(), e.position, buttonOf (e), e.mods.isShiftDown(),
                                          e.mods.isAltDown(), handle);

    // Toggling a loop bar and opening the envelope popup are one-shot actions. They return before
    // beginGesture, so no transaction opens and the code stays none.
    if (plan.toggleLoopBar)
    {
        const int bar = gesture::loopBarAt (e.x, areas.transportBar, processor.workspaceBars.load());
        processor.toggleEditLoopBar (bar);
        repaint();
        return;
    }

    if (plan.openEnvelopePopup)
        return showEnvelopePopup();

    // Stores how far from the handle's left edge the press landed, so the handle stays under the
    // same point while dragged. For example, a handle at x=100 and a press at x=104 give 4. A
    // press off the handle uses 0.
    if (plan.code == gesture::Code::startOffsetDrag)
        gestureState.startHandleGrab = handle.contains (e.position) ? e.position.x - handle.getX() : 0.0f;

    beginGesture (e, plan.code);
}

// Records the gesture kind, opens its transaction, seeds the anchors that kind needs, and then
// runs the first drag step at the press position, so a click without movement already edits.
void KovraAudioProcessorEditor::beginGesture (const juce::MouseEvent& e, gesture::Code code)
{
    gestureState.code = code;

    // Code none opens nothing, and mouseUp only ends a transaction when transactionOpen is set, so
    // the begin and end calls stay paired.
    if (code != gesture::Code::none)
    {
        processor.beginEditTransaction();
        gestureState.transactionOpen = true;
    }

    const auto p = e.getPosition();

    switch (code)
    {
        // Capture gestures switch their lane on first: slice order or repeat is enabled, and file
        // capture selects file mode 1, the sequence mode.
        case gesture::Code::sliceCapture: processor.setSliceOrderEnabled (true); break;
        case gesture::Code::repeatCapture: processor.setRepeatEnabled (true); break;
        case gesture::Code::fileCapture: setFileMode (1); break;

        case gesture::Code::reversePaint:
        {
            // The value to paint is decided once per press. A left press on a normal step paints
            // reversed, a left press on a reversed step paints normal, and a right press always
            // paints normal. The whole drag then writes that single value.
            gestureState.reverseStep = gesture::stepAt (p.x, areas.reverseLane, processor.workspaceBars.load(), processor.triplet.load());
            gestureState.reverseValue = ! e.mods.isRightButtonDown() && ! processor.reverseSteps[(size_t) gestureState.reverseStep].load();
            break;
        }

        case gesture::Code::markerMove:
        {
            const auto markers = currentSliceMarkers();
            // Picks the inner marker nearest the press, measured in matrix position. dragMarker
            // later refuses index 0 and index matrixSlices, so the outer edges cannot move.
            gestureState.marker = gesture::nearestInnerMarker (gesture::matrixPosition (p.x, areas.matrix), markers.data(),
                                                       processor.matrixSlices.load());
            break;
        }

        case gesture::Code::fileSequenceDraw:
        {
            const int s = gesture::fileStepAt (p.x, areas.fileSequenceLane, gestureState.fileStepCount);
            const int file = gesture::fileAt (p.y, areas.fileSequenceLane, gestureState.fileRows);
            const auto& steps = gestureState.laneSnapshot.takenSteps;
            // When the press lands on a step that already holds the file under the pointer, the
            // whole run of equal steps around it is selected. Drags then rewrite steps [runStart,
            // runEnd) together. Otherwise drawing is freehand.
            if (steps[(size_t) s] == file)
                std::tie (gestureState.runStart, gestureState.runEnd) = gesture::equalRunAround (steps.data(), gestureState.fileStepCount, s);
            break;
        }

        default: break;
    }

    // The four fill gestures leave keyboard focus where it is. Every other gesture takes focus so
    // the editor's key shortcuts apply, but only while the editor is showing.
    const bool rightFill = code == gesture::Code::decayFill || code == gesture::Code::sliceOrderFill || code == gesture::Code::repeatFill
                        || code == gesture::Code::fileSequenceFill;

    if (! rightFill && isShowing())
        grabKeyboardFocus();

    // Runs the timer callback at once instead of waiting for the next tick, right after the
    // capture lane was switched on.
    if (code == gesture::Code::sliceCapture || code == gesture::Code::repeatCapture || code == gesture::Code::fileCapture)
        timerCallback();

    handleMatrixDrag (p);
}

void KovraAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    handleMatrixDrag (e.getPosition());
}

void KovraAudioProcessorEditor::mouseUp (const juce::MouseEvent&)
{
    // Every release clears all capture progress and ends live captures, whatever the gesture was.
    for (auto& progress : captureProgress)
        progress.active = false;

    processor.endLiveCaptures();

    if (gestureState.transactionOpen)
    {
        gestureState.transactionOpen = false;
        processor.endEditTransaction();
    }

    gestureState.code = gesture::Code::none;
    pushCursorTrail();
    repaint();
}

// If the code was reset to none during a press, for example by switchRhythm or workspaceChanged,
// the remaining drag events of that press do nothing.
void KovraAudioProcessorEditor::handleMatrixDrag (juce::Point<int> position)
{
    switch (gestureState.code)
    {
        case gesture::Code::sliceCapture:
        case gesture::Code::repeatCapture:
        case gesture::Code::fileCapture: return dragCaptureStrip (position);
        case gesture::Code::matrixCapture: return dragMatrixCell (position);
        case gesture::Code::sliceOrderDraw:
        case gesture::Code::repeatDraw: return dragStepLane (position);
        case gesture::Code::markerMove: return dragMarker (position);
        case gesture::Code::fileSequenceDraw:
        case gesture::Code::fileSequenceFill: return dragFileSequence (position);
        case gesture::Code::decayValueCapture: return dragDecayValue (position);
        case gesture::Code::decayDraw: return dragDecayLane (position);
        case gesture::Code::decayFill: return fillDecayLane (position);
        case gesture::Code::sliceOrderFill:
        case gesture::Code::repeatFill: return fillStepLane (position);
        case gesture::Code::startOffsetDrag: return dragStartOffset (position);
        case gesture::Code::reversePaint: return dragReverseLane (position);
        default: return;
    }
}

//==============================================================================
gesture::Areas KovraAudioProcessorEditor::gestureAreas() const
{
    // Copies each layout rectangle the gesture helpers read into gesture::Areas, so planPress and
    // areaHint see the same areas the drag handlers use.
    gesture::Areas a;
    a.matrix = areas.matrix;
    a.sliceOrderLane = areas.sliceOrderLane;
    a.repeatLane = areas.repeatLane;
    a.reverseLane = areas.reverseLane;
    a.fileSequenceLane = areas.fileSequenceLane;
    a.decayLane = areas.decayLane;
    a.decayValueStrip = areas.decayValueStrip;
    a.transportBar = areas.transportBar;
    a.sliceCaptureStrip = areas.sliceCaptureStrip;
    a.repeatCaptureStrip = areas.repeatCaptureStrip;
    a.fileCaptureStrip = areas.fileCaptureStrip;
    a.waveform = areas.waveform;
    a.kickPanel = areas.kickPanel;
    a.meter = areas.meter;
    return a;
}

std::array<double, kovra::markerEntries> KovraAudioProcessorEditor::currentSliceMarkers() const
{
    std::array<double, kovra::markerEntries> markers {};
    // The count is clamped to markerEntries - 1 so that index count, the last one written, stays
    // inside the array. For example, 8 slices fill markers 0 to 8, and the rest stay 0.
    const int count = juce::jmin (processor.matrixSlices.load(), kovra::markerEntries - 1);
    for (int i = 0; i <= count; ++i)
        markers[(size_t) i] = processor.getSliceMarker (i);
    return markers;
}

void KovraAudioProcessorEditor::dragCaptureStrip (juce::Point<int> p)
{
    juce::String value;
    // The status line normally shows the mouse quantize setting. File capture reports 8 instead.
    int quantize = processor.mouseQuantize.load();

    if (gestureState.code == gesture::Code::repeatCapture)
    {
        // The repeat strip has a fixed 6 rows, and the row index is passed straight to
        // captureRepeat.
        const int r = gesture::captureRowAt (p.y, areas.repeatCaptureStrip, 6);
        gestureState.captureRow = r;
        processor.captureRepeat (r);
        value = "1/" + repeatRateLabel (r);
    }
    else if (gestureState.code == gesture::Code::sliceCapture)
    {
        const int rows = processor.matrixSlices.load();
        // captureRowAt counts rows from the top, so the row is flipped to count from the bottom.
        // With 8 rows, top row 0 becomes slice 7 and the bottom row becomes slice 0.
        gestureState.captureRow = rows - 1 - gesture::captureRowAt (p.y, areas.sliceCaptureStrip, rows);
        processor.captureSlice (gestureState.captureRow);
        value = juce::String (gestureState.captureRow);
    }
    else
    {
        // Unlike the file-sequence drag, the row count here is read again on every drag event.
        const int rows = processor.getHighestFileIndex() + 1;
        gestureState.captureRow = rows - 1 - gesture::captureRowAt (p.y, areas.fileCaptureStrip, rows);
        processor.captureFile (gestureState.captureRow);
        value = juce::String (gestureState.captureRow);
        quantize = 8;
    }

    statusText = gesture::captureStatus (gestureState.code, value, gesture::quantizeName (quantize, processor.triplet.load()));
    repaint();
}

void KovraAudioProcessorEditor::dragMatrixCell (juce::Point<int> p)
{
    const auto markers = currentSliceMarkers();
    // The slice is found through the marker positions, so unevenly spaced markers map correctly.
    // The row comes from y.
    gestureState.slice = gesture::sliceAt (gesture::matrixPosition (p.x, areas.matrix), markers.data(), processor.matrixSlices.load());
    gestureState.row = gesture::matrixRow (p.y, areas.matrix);
    processor.captureCell (gestureState.slice, gestureState.row);
    pushCursorTrail();
    statusText = gesture::matrixStatus (gestureState.slice, repeatRateLabel (gestureState.row),
                                        gesture::quantizeName (processor.mouseQuantize.load(), processor.triplet.load()));
    repaint();
}

void KovraAudioProcessorEditor::dragStepLane (juce::Point<int> p)
{
    const auto& lane = gestureState.code == gesture::Code::sliceOrderDraw ? areas.sliceOrderLane : areas.repeatLane;
    const int step = gesture::stepAt (p.x, lane, processor.workspaceBars.load(), processor.triplet.load());
    // The step's packed cell is read so that only one field changes. Slice-order drawing keeps the
    // step's repeat, and repeat drawing keeps its slice.
    const int cell = processor.cells[(size_t) step].load();

    if (gestureState.code == gesture::Code::sliceOrderDraw)
        processor.setMatrixCell (step, gesture::sliceOrderSliceAt (p.y, lane, processor.matrixSlices.load()), kovra::cellRepeat (cell));
    else
        processor.setMatrixCell (step, kovra::cellSlice (cell), gesture::repeatLevelAt (p.y, lane));

    repaint();
}

void KovraAudioProcessorEditor::dragMarker (juce::Point<int> p)
{
    const double position = gesture::matrixPosition (p.x, areas.matrix);
    // Only inner markers 1 to matrixSlices - 1 move, and a position that is not finite is dropped.
    if (gestureState.marker <= 0 || gestureState.marker >= processor.matrixSlices.load() || ! std::isfinite (position))
        return;

    // The engine's own clamp keeps the gap the session reader requires, so the marker survives
    // undo, preset recall and reload.
    processor.setSliceMarker (gestureState.marker, position);
    statusText = gesture::markerStatus (gestureState.marker);
    repaint();
}

void KovraAudioProcessorEditor::dragFileSequence (juce::Point<int> p)
{
    // If the workspace bars or the triplet setting changed during the gesture, the step count no
    // longer matches the snapshot, and the event is ignored.
    if (gestureState.fileStepCount != workspaceFileStepsOf (processor))
        return;

    const int s = gesture::fileStepAt (p.x, areas.fileSequenceLane, gestureState.fileStepCount);
    const int file = gesture::fileAt (p.y, areas.fileSequenceLane, gestureState.fileRows);
    auto& edited = gestureState.laneSnapshot.editedSteps;

    // A fill writes the file under the pointer into every step of the lane on each event.
    if (gestureState.code == gesture::Code::fileSequenceFill)
    {
        for (int i = 0; i < gestureState.fileStepCount; ++i)
            edited[(size_t) i] = file;
    }
    else if (gestureState.runStart >= 0)
    {
        for (int i = gestureState.runStart; i < gestureState.runEnd; ++i)
            edited[(size_t) i] = file;
    }
    else
    {
        // Freehand drawing interpolates from the previous step to the current one, so fast moves
        // leave no gaps. For example, going from step 2 (file 1) to step 5 (file 4) gives d=3, and
        // steps 2 to 5 get interpolateFile(k, 3, 1, 4).
        if (gestureState.fileStep < 0)
            gestureState.fileStep = s;

        const int d = std::abs (gestureState.fileStep - s);
        const int direction = s >= gestureState.fileStep ? 1 : -1;
        for (int k = 0; k <= d; ++k)
            edited[(size_t) (gestureState.fileStep + direction * k)] = gesture::interpolateFile (k, d, gestureState.file, file);
        gestureState.fileStep = s;
    }

    gestureState.file = file;
    // The whole snapshot is reapplied, so every edit in the gesture lands on top of the press-time
    // lane.
    processor.applyLaneSnapshot (gestureState.laneSnapshot);
    statusText = gesture::fileStatus (file, gestureState.runStart >= 0, processor.loadedSlotsMask.load());
    repaint();
}

void KovraAudioProcessorEditor::dragDecayValue (juce::Point<int> p)
{
    // Dragging the value strip switches the envelope lane on. The switch is only updated to match,
    // without firing its own handler.
    processor.setDecayLaneEnabled (true);
    envelopeSwitch.setToggleState (true, juce::dontSendNotification);
    envelopeSwitch.setButtonText ("on");

    const float v = gesture::decayLevelAt (p.y, areas.decayValueStrip);
    // A level that is not finite leaves both the display and the engine unchanged.
    if (std::isfinite (v))
    {
        gestureState.decayCaptureDisplay = v;
        processor.captureDecay (v);
    }
    repaint();
}

void KovraAudioProcessorEditor::dragDecayLane (juce::Point<int> p)
{
    // The lane has workspace bars × pointsPerBar points.
    const int points = processor.workspaceBars.load() * kovra::grid::pointsPerBar;
    const int i = gesture::decayPointAt (p.x, areas.decayLane, points);
    const float v = gesture::decayLevelAt (p.y, areas.decayLane);
    if (! std::isfinite (v))
        return;

    // Same gap filling as the file lane. For example, going from point 10 at 0.2 to point 14 at
    // 0.6 gives d=4, and points 10 to 14 are written with interpolateLevel(k, 4, 0.2, 0.6).
    if (gestureState.decayIndex < 0)
        gestureState.decayIndex = i;

    const int d = std::abs (gestureState.decayIndex - i);
    const int direction = i >= gestureState.decayIndex ? 1 : -1;
    for (int k = 0; k <= d; ++k)
    {
        const int index = gestureState.decayIndex + direction * k;
        const float level = gesture::interpolateLevel (k, d, gestureState.decayValue, v);
        processor.setDecayPoint (index, level);
    }

    gestureState.decayIndex = i;
    gestureState.decayValue = v;
    repaint();
}

void KovraAudioProcessorEditor::fillDecayLane (juce::Point<int> p)
{
    const float v = gesture::decayLevelAt (p.y, areas.decayLane);
    if (! std::isfinite (v))
        return;

    // Every point gets the level under the pointer again on each drag event.
    processor.fillDecayPoints (v);
    repaint();
}

void KovraAudioProcessorEditor::fillStepLane (juce::Point<int> p)
{
    const bool slices = gestureState.code == gesture::Code::sliceOrderFill;
    // A slice-order fill goes through fillCellSlices. A repeat fill covers the workspace span.
    const int value = slices ? gesture::sliceOrderSliceAt (p.y, areas.sliceOrderLane, processor.matrixSlices.load())
                             : gesture::repeatLevelAt (p.y, areas.repeatLane);
    if (slices)
        processor.fillCellSlices (value);
    else
        processor.fillCellRepeats (value, kovra::LaneSpan::workspace);

    repaint();
}

void KovraAudioProcessorEditor::dragStartOffset (juce::Point<int> p)
{
    const int steps = workspaceStepsOf (processor);
    // The raw offset keeps the grab distance and is then wrapped by kovra::wrapIndex against the
    // workspace step count.
    const int offset = kovra::wrapIndex (gesture::startOffsetAt (p.x, areas.transportBar, gestureState.startHandleGrab, steps), steps);
    processor.setStartOffset (offset);
    statusText = gesture::startOffsetStatus (offset);
    repaint();
}

void KovraAudioProcessorEditor::dragReverseLane (juce::Point<int> p)
{
    const int s = gesture::stepAt (p.x, areas.reverseLane, processor.workspaceBars.load(), processor.triplet.load());
    // Writes every step between the previous and the current step, inclusive, in either direction.
    // For example, moving from 7 to 3 writes steps 3 to 7.
    for (int i = juce::jmin (s, gestureState.reverseStep); i <= juce::jmax (s, gestureState.reverseStep); ++i)
        processor.setReverseStep (i, gestureState.reverseValue);

    gestureState.reverseStep = s;
    statusText = gesture::reverseStatus (gestureState.reverseValue);
    repaint();
}
