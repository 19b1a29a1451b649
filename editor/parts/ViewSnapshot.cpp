/*
 * take copies every value the main window shows out of the processor's atomics into plain fields,
 * and keeps the processor's window state by shared pointer. operator== compares every one of these
 * fields, the state by pointer, so two snapshots taken apart differ whenever any shown value
 * changed or the processor made a new state object.
 */
#include "editor/parts/ViewSnapshot.h"

#include "engine/KovraAudioProcessor.h"

ViewSnapshot::ViewSnapshot()
{
    // One empty state shared by all default snapshots keeps state non-null, and lets two default
    // snapshots compare equal.
    static const auto none = std::make_shared<const WindowState>();
    state = none;
}

ViewSnapshot ViewSnapshot::take (KovraAudioProcessor& p)
{
    ViewSnapshot v;
    v.state = p.getWindowState();
    v.waveformKey = WaveformImageKey::make (p, {}, v.state->activeSample, v.state->activeSettings);

    const int bars = p.workspaceBars.load();
    const bool triplet = p.triplet.load();
    const int steps = kovra::grid::stepsPerBar (triplet) * bars;
    const int fileSteps = kovra::grid::fileStepsPerBar (triplet) * bars;

    v.decayKey.count = bars * kovra::grid::pointsPerBar;

    // Each loop stops at the workspace size or at the array's capacity, whichever comes first, so
    // a large bar count copies only what the arrays hold.
    for (int i = 0; i < v.decayKey.count && i < kovra::lanePoints; ++i)
        v.decayKey.values[(size_t) i] = p.decayPoints[(size_t) std::min (i, kovra::lanePoints - 1)].load();

    auto& s = v.settings;
    s.bars = bars;
    s.steps = steps;
    s.fileSteps = fileSteps;
    // The offset is wrapped into the step count, and the max keeps that range at least 1 when
    // there are no steps.
    s.startOffset = kovra::wrapIndex (p.startOffset.load(), std::max (1, steps));
    s.mouseQuantize = p.mouseQuantize.load();
    s.slicesPerBar = p.getSlicesPerBar();
    s.triplet = triplet;
    s.dualSlices = p.dualSlices.load();
    s.fileSequence = p.fileSequenceEnabled.load();
    s.sliceOrder = p.sliceOrderEnabled.load();
    s.repeats = p.repeatEnabled.load();
    s.reverseLane = p.reverseLaneEnabled.load();
    s.decayLane = p.decayLaneEnabled.load();
    s.editedSlot = p.editedSlot.load();
    s.editLoopBar = p.editLoopBar.load();
    s.playingLoopBar = p.playingLoopBar.load();
    s.highestFileIndex = p.getHighestFileIndex();
    // A capture value of zero or more means a capture is under way; a negative one means none.
    s.decayCapturing = p.decayCaptureValue.load() >= 0.0f;

    for (int i = 0; i < steps && i < kovra::laneSteps; ++i)
    {
        v.cells[(size_t) i] = p.cells[(size_t) i].load();
        v.reverseSteps[(size_t) i] = p.reverseSteps[(size_t) i].load();
    }

    for (int i = 0; i < fileSteps && i < kovra::laneFileSteps; ++i)
        v.fileSteps[(size_t) i] = p.fileSteps[(size_t) i].load();

    v.kickLocked = p.kickLocked.load();
    v.stateLoadCounter = p.stateLoadCounter.load();
    return v;
}

bool ViewSnapshot::operator== (const ViewSnapshot& o) const noexcept
{
    // The state is compared by pointer: a new object counts as a change even when its contents are
    // equal.
    return waveformKey == o.waveformKey && decayKey == o.decayKey && settings == o.settings && cells == o.cells
        && reverseSteps == o.reverseSteps && fileSteps == o.fileSteps && kickLocked == o.kickLocked
        && stateLoadCounter == o.stateLoadCounter && state == o.state;
}
