#include "engine/KovraAudioProcessor.h"

namespace
{
// The live engine takes the other's value; with swap the other keeps the live engine's old one.
template <typename T>
void take (std::atomic<T>& mine, std::atomic<T>& theirs, bool swap) noexcept
{
    const T old = mine.exchange (theirs.load());
    if (swap)
        theirs.store (old);
}

template <typename T>
void take (T& mine, T& theirs, bool swap) noexcept
{
    if (swap)
        std::swap (mine, theirs);
    else
        mine = theirs;
}

template <typename Lane>
void takeLane (Lane& mine, Lane& theirs, bool swap) noexcept
{
    for (size_t i = 0; i < mine.size(); ++i)
        take (mine[i], theirs[i], swap);
}

// Copies element by element into storage that retainSampleSet reserved, so the audio thread
// never allocates; whatever it drops is still held by the retained set.
template <typename Vector>
void assignWithinCapacity (Vector& mine, const Vector& theirs) noexcept
{
    mine.resize (theirs.size());
    std::copy (theirs.begin(), theirs.end(), mine.begin());
}
} // namespace

void KovraAudioProcessor::applyPendingSwitch() noexcept
{
    const int preset = pendingLocalPreset.load();

    if (preset < 0 || preset >= numLocalPresets)
        return;

    if (switchFromPreset)
    {
        auto& instance = localPresetInstances[(size_t) preset];
        if (instance == nullptr)
            return;
        copyPatternFrom (*instance, false);
    }
    else
    {
        if (partnerInstance == nullptr)
            return;
        copyPatternFrom (*partnerInstance, true);
        std::swap (undoSnapshot, partnerUndoSnapshot);
        std::swap (redoSnapshot, partnerRedoSnapshot);
    }

    activeLocalPreset.store (preset);
    pendingLocalPreset.store (-1);
    switchFromPreset = false;
    switchScheduled = false;
    presetSwitchCounter.fetch_add (1);
}

void KovraAudioProcessor::copyPatternFrom (KovraAudioProcessor& other, bool swap) noexcept
{
    take (triplet, other.triplet, swap);
    take (inactiveRhythm, other.inactiveRhythm, swap);
    take (workspaceBars, other.workspaceBars, swap);
    take (startOffset, other.startOffset, swap);
    take (masterVolume, other.masterVolume, swap);
    take (tempo, other.tempo, swap);
    take (dualSlices, other.dualSlices, swap);
    take (mouseQuantize, other.mouseQuantize, swap);
    take (quantizeCursor, other.quantizeCursor, swap);
    take (matrixSlices, other.matrixSlices, swap);
    take (portionCode, other.portionCode, swap);
    take (decayLaneEnabled, other.decayLaneEnabled, swap);
    take (sliceOrderEnabled, other.sliceOrderEnabled, swap);
    take (repeatEnabled, other.repeatEnabled, swap);
    take (reverseLaneEnabled, other.reverseLaneEnabled, swap);

    takeLane (reverseSteps, other.reverseSteps, swap);
    take (decaySettings, other.decaySettings, swap);
    takeLane (cells, other.cells, swap);
    takeLane (decayPoints, other.decayPoints, swap);
    for (size_t t = 0; t < sliceMarkers.size(); ++t)
        takeLane (sliceMarkers[t], other.sliceMarkers[t], swap);

    take (ringtracerCount, other.ringtracerCount, swap);
    take (ringtracerRadius, other.ringtracerRadius, swap);
    take (ringtracerTrail, other.ringtracerTrail, swap);
    ringtracerCursorFile.store (-1);
    ringtracerPhase.store (-1.0f);
    takeLane (trailX, other.trailX, swap);
    takeLane (trailY, other.trailY, swap);
    take (fileSequenceEnabled, other.fileSequenceEnabled, swap);
    takeLane (fileSteps, other.fileSteps, swap);

    if (swap)
    {
        samplePaths.strings.swapWith (other.samplePaths.strings);
        samples.swap (other.samples);
        slotSettings.swap (other.slotSettings);
        std::swap (activeSample, other.activeSample);
    }
    else
    {
        samplePaths.strings.clearQuick();
        for (const auto& path : other.samplePaths)
            samplePaths.strings.add (path);
        assignWithinCapacity (samples, other.samples);
        assignWithinCapacity (slotSettings, other.slotSettings);
        activeSample = other.activeSample;
    }

    take (loadedSlotsMask, other.loadedSlotsMask, swap);
    take (usedSlotsMask, other.usedSlotsMask, swap);
    take (activeSlot, other.activeSlot, swap);
    take (editedSlot, other.editedSlot, swap);

    if (! kickLocked.load())
    {
        take (kick, other.kick, swap);
        take (kickPath, other.kickPath, swap);
        take (kickSettings, other.kickSettings, swap);
        resetKickState();
    }

    captureCommand.store (-1);
    captureActive.store (false);
    decayCaptureValue.store (-1.0f);
    fileCaptureIndex.store (-1);
    captureStepTick = noTick;
    voiceCode = -1;
    voiceActive = false;
    portionKey = -1;
    fileStepTick = noTick;
    fileLaneKey = -1;
    editLoopBar.store (-1);
    playingLoopBar.store (-1);
    activeLoopBar = -1;
    loopStepTick = noTick;
    loopExitOffset = 0.0;

    const int steps = workspaceBars.load() * (triplet.load() ? 24 : 16);
    const int offset = startOffset.load() % steps;
    crossfadeFrom = lastOutput;
    appliedStartOffset = offset < 0 ? offset + steps : offset;
    crossfadeSamples = juce::jmax (1, (int) (outputSampleRate * 0.003));

    laneGeneration.fetch_add (1);
}
