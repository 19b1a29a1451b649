#include "editor/parts/ViewSnapshot.h"

#include "engine/KovraAudioProcessor.h"

ViewSnapshot::ViewSnapshot()
{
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

    for (int i = 0; i < v.decayKey.count && i < kovra::lanePoints; ++i)
        v.decayKey.values[(size_t) i] = p.decayPoints[(size_t) std::min (i, kovra::lanePoints - 1)].load();

    v.integers = { bars,
                   steps,
                   fileSteps,
                   kovra::wrapIndex (p.startOffset.load(), std::max (1, steps)),
                   p.mouseQuantize.load(),
                   p.getSlicesPerBar(),
                   triplet ? 1 : 0,
                   p.dualSlices.load() ? 1 : 0,
                   p.fileSequenceEnabled.load() ? 1 : 0,
                   p.sliceOrderEnabled.load() ? 1 : 0,
                   p.repeatEnabled.load() ? 1 : 0,
                   p.reverseLaneEnabled.load() ? 1 : 0,
                   p.decayLaneEnabled.load() ? 1 : 0,
                   p.editedSlot.load(),
                   p.editLoopBar.load(),
                   p.playingLoopBar.load(),
                   p.getHighestFileIndex(),
                   p.decayCaptureValue.load() >= 0.0f ? 1 : 0 };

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
    return waveformKey == o.waveformKey && decayKey == o.decayKey && integers == o.integers && cells == o.cells
        && reverseSteps == o.reverseSteps && fileSteps == o.fileSteps && kickLocked == o.kickLocked
        && stateLoadCounter == o.stateLoadCounter && state == o.state;
}
