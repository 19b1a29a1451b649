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
gesture::Button buttonOf (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return gesture::Button::right;
    if (e.mods.isLeftButtonDown())
        return gesture::Button::left;
    return gesture::Button::middle;
}

int workspaceStepsOf (const KovraAudioProcessor& p)
{
    return gesture::workspaceSteps (p.workspaceBars.load(), p.triplet.load());
}

int workspaceFileStepsOf (const KovraAudioProcessor& p)
{
    return gesture::workspaceFileSteps (p.workspaceBars.load(), p.triplet.load());
}
} // namespace

//==============================================================================
void KovraAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // A press never nests in a gesture whose release was lost.
    if (gestureTransactionOpen)
    {
        gestureTransactionOpen = false;
        processor.endEditTransaction();
    }

    fileRunStart = fileRunEnd = filePaintStep = -1;
    decayPaintIndex = -1;
    fileRows = processor.getHighestFileIndex() + 1;
    fileStepCount = workspaceFileStepsOf (processor);
    gestureLaneSnapshot = processor.takeLaneSnapshot();
    gestureCode = gesture::Code::none;

    const auto handle = gesture::startHandle (areas.transportBar, processor.startOffset.load(), workspaceStepsOf (processor));
    const auto plan = gesture::planPress (gestureAreas(), e.getPosition(), e.position, buttonOf (e), e.mods.isShiftDown(),
                                          e.mods.isAltDown(), handle);

    if (plan.toggleLoopBar)
    {
        const int bar = gesture::loopBarAt (e.x, areas.transportBar, processor.workspaceBars.load());
        processor.toggleEditLoopBar (bar);
        repaint();
        return;
    }

    if (plan.openEnvelopePopup)
        return showEnvelopePopup();

    if (plan.code == gesture::Code::startOffsetDrag)
        startHandleGrab = handle.contains (e.position) ? e.position.x - handle.getX() : 0.0f;

    beginGesture (e, plan.code);
}

void KovraAudioProcessorEditor::beginGesture (const juce::MouseEvent& e, gesture::Code code)
{
    gestureCode = code;

    if (code != gesture::Code::none)
    {
        processor.beginEditTransaction();
        gestureTransactionOpen = true;
    }

    const auto p = e.getPosition();

    switch (code)
    {
        case gesture::Code::sliceCapture: processor.setSliceOrderEnabled (true); break;
        case gesture::Code::repeatCapture: processor.setRepeatEnabled (true); break;
        case gesture::Code::fileCapture: setFileMode (1); break;

        case gesture::Code::reversePaint:
        {
            reversePaintStep = gesture::stepAt (p.x, areas.reverseLane, processor.workspaceBars.load(), processor.triplet.load());
            reversePaintValue = ! e.mods.isRightButtonDown() && ! processor.reverseSteps[(size_t) reversePaintStep].load();
            break;
        }

        case gesture::Code::markerMove:
        {
            const auto markers = currentSliceMarkers();
            markerIndex = gesture::nearestInnerMarker (gesture::matrixPosition (p.x, areas.matrix), markers.data(),
                                                       processor.matrixSlices.load());
            break;
        }

        case gesture::Code::fileSequenceDraw:
        {
            const int s = gesture::fileStepAt (p.x, areas.fileSequenceLane, fileStepCount);
            const int file = gesture::fileAt (p.y, areas.fileSequenceLane, fileRows);
            const auto& steps = gestureLaneSnapshot.takenSteps;
            if (steps[(size_t) s] == file)
                std::tie (fileRunStart, fileRunEnd) = gesture::equalRunAround (steps.data(), fileStepCount, s);
            break;
        }

        default: break;
    }

    const bool rightFill = code == gesture::Code::decayFill || code == gesture::Code::sliceOrderFill || code == gesture::Code::repeatFill
                        || code == gesture::Code::fileSequenceFill;

    if (! rightFill && isShowing())
        grabKeyboardFocus();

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
    for (auto& progress : captureProgress)
        progress.active = false;

    processor.endLiveCaptures();

    if (gestureTransactionOpen)
    {
        gestureTransactionOpen = false;
        processor.endEditTransaction();
    }

    gestureCode = gesture::Code::none;
    pushCursorTrail();
    repaint();
}

void KovraAudioProcessorEditor::handleMatrixDrag (juce::Point<int> position)
{
    switch (gestureCode)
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
    const int count = juce::jmin (processor.matrixSlices.load(), kovra::markerEntries - 1);
    for (int i = 0; i <= count; ++i)
        markers[(size_t) i] = processor.getSliceMarker (i);
    return markers;
}

void KovraAudioProcessorEditor::dragCaptureStrip (juce::Point<int> p)
{
    juce::String value;
    int quantize = processor.mouseQuantize.load();

    if (gestureCode == gesture::Code::repeatCapture)
    {
        const int r = gesture::captureRowAt (p.y, areas.repeatCaptureStrip, 6);
        captureRow = r;
        processor.captureRepeat (r);
        value = "1/" + repeatRateLabel (r);
    }
    else if (gestureCode == gesture::Code::sliceCapture)
    {
        const int rows = processor.matrixSlices.load();
        captureRow = rows - 1 - gesture::captureRowAt (p.y, areas.sliceCaptureStrip, rows);
        processor.captureSlice (captureRow);
        value = juce::String (captureRow);
    }
    else
    {
        const int rows = processor.getHighestFileIndex() + 1;
        captureRow = rows - 1 - gesture::captureRowAt (p.y, areas.fileCaptureStrip, rows);
        processor.captureFile (captureRow);
        value = juce::String (captureRow);
        quantize = 8;
    }

    statusText = gesture::captureStatus (gestureCode, value, quantize);
    repaint();
}

void KovraAudioProcessorEditor::dragMatrixCell (juce::Point<int> p)
{
    const auto markers = currentSliceMarkers();
    gestureSlice = gesture::sliceAt (gesture::matrixPosition (p.x, areas.matrix), markers.data(), processor.matrixSlices.load());
    gestureRow = gesture::matrixRow (p.y, areas.matrix);
    processor.captureCell (gestureSlice, gestureRow);
    pushCursorTrail();
    statusText = gesture::matrixStatus (gestureSlice, repeatRateLabel (gestureRow), processor.mouseQuantize.load());
    repaint();
}

void KovraAudioProcessorEditor::dragStepLane (juce::Point<int> p)
{
    const auto& lane = gestureCode == gesture::Code::sliceOrderDraw ? areas.sliceOrderLane : areas.repeatLane;
    const int step = gesture::stepAt (p.x, lane, processor.workspaceBars.load(), processor.triplet.load());
    const int cell = processor.cells[(size_t) step].load();

    if (gestureCode == gesture::Code::sliceOrderDraw)
        processor.setMatrixCell (step, gesture::sliceOrderSliceAt (p.y, lane, processor.matrixSlices.load()), kovra::cellRepeat (cell));
    else
        processor.setMatrixCell (step, kovra::cellSlice (cell), gesture::repeatLevelAt (p.y, lane));

    repaint();
}

void KovraAudioProcessorEditor::dragMarker (juce::Point<int> p)
{
    const double position = gesture::matrixPosition (p.x, areas.matrix);
    if (markerIndex <= 0 || markerIndex >= processor.matrixSlices.load() || ! std::isfinite (position))
        return;

    // The engine's own clamp keeps the gap the session reader requires, so the marker survives
    // undo, preset recall and reload.
    processor.setSliceMarker (markerIndex, position);
    statusText = gesture::markerStatus (markerIndex);
    repaint();
}

void KovraAudioProcessorEditor::dragFileSequence (juce::Point<int> p)
{
    if (fileStepCount != workspaceFileStepsOf (processor))
        return;

    const int s = gesture::fileStepAt (p.x, areas.fileSequenceLane, fileStepCount);
    const int file = gesture::fileAt (p.y, areas.fileSequenceLane, fileRows);
    auto& edited = gestureLaneSnapshot.editedSteps;

    if (gestureCode == gesture::Code::fileSequenceFill)
    {
        for (int i = 0; i < fileStepCount; ++i)
            edited[(size_t) i] = file;
    }
    else if (fileRunStart >= 0)
    {
        for (int i = fileRunStart; i < fileRunEnd; ++i)
            edited[(size_t) i] = file;
    }
    else
    {
        if (filePaintStep < 0)
            filePaintStep = s;

        const int d = std::abs (filePaintStep - s);
        const int direction = s >= filePaintStep ? 1 : -1;
        for (int k = 0; k <= d; ++k)
            edited[(size_t) (filePaintStep + direction * k)] = gesture::interpolateFile (k, d, filePaintFile, file);
        filePaintStep = s;
    }

    filePaintFile = file;
    processor.applyLaneSnapshot (gestureLaneSnapshot);
    statusText = gesture::fileStatus (file, fileRunStart >= 0, processor.loadedSlotsMask.load());
    repaint();
}

void KovraAudioProcessorEditor::dragDecayValue (juce::Point<int> p)
{
    processor.setDecayLaneEnabled (true);
    envelopeSwitch.setToggleState (true, juce::dontSendNotification);
    envelopeSwitch.setButtonText ("on");

    const float v = gesture::decayLevelAt (p.y, areas.decayValueStrip);
    if (std::isfinite (v))
    {
        decayCaptureDisplay = v;
        processor.captureDecay (v);
    }
    repaint();
}

void KovraAudioProcessorEditor::dragDecayLane (juce::Point<int> p)
{
    const int points = processor.workspaceBars.load() * kovra::grid::pointsPerBar;
    const int i = gesture::decayPointAt (p.x, areas.decayLane, points);
    const float v = gesture::decayLevelAt (p.y, areas.decayLane);
    if (! std::isfinite (v))
        return;

    if (decayPaintIndex < 0)
        decayPaintIndex = i;

    const int d = std::abs (decayPaintIndex - i);
    const int direction = i >= decayPaintIndex ? 1 : -1;
    for (int k = 0; k <= d; ++k)
    {
        const int index = decayPaintIndex + direction * k;
        const float level = gesture::interpolateLevel (k, d, decayPaintValue, v);
        processor.setDecayPoint (index, level);
    }

    decayPaintIndex = i;
    decayPaintValue = v;
    repaint();
}

void KovraAudioProcessorEditor::fillDecayLane (juce::Point<int> p)
{
    const float v = gesture::decayLevelAt (p.y, areas.decayLane);
    if (! std::isfinite (v))
        return;

    processor.fillDecayPoints (v);
    repaint();
}

void KovraAudioProcessorEditor::fillStepLane (juce::Point<int> p)
{
    const bool slices = gestureCode == gesture::Code::sliceOrderFill;
    const int value = slices ? gesture::sliceOrderSliceAt (p.y, areas.sliceOrderLane, processor.matrixSlices.load())
                             : gesture::repeatLevelAt (p.y, areas.repeatLane);
    if (slices)
        processor.fillCellSlices (value);
    else
        processor.fillCellRepeats (value);

    repaint();
}

void KovraAudioProcessorEditor::dragStartOffset (juce::Point<int> p)
{
    const int steps = workspaceStepsOf (processor);
    const int offset = kovra::wrapIndex (gesture::startOffsetAt (p.x, areas.transportBar, startHandleGrab, steps), steps);
    processor.setStartOffset (offset);
    statusText = gesture::startOffsetStatus (offset);
    repaint();
}

void KovraAudioProcessorEditor::dragReverseLane (juce::Point<int> p)
{
    const int s = gesture::stepAt (p.x, areas.reverseLane, processor.workspaceBars.load(), processor.triplet.load());
    for (int i = juce::jmin (s, reversePaintStep); i <= juce::jmax (s, reversePaintStep); ++i)
        processor.setReverseStep (i, reversePaintValue);

    reversePaintStep = s;
    statusText = gesture::reverseStatus (reversePaintValue);
    repaint();
}
