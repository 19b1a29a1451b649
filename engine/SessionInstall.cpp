// The swap of a session read into a private instance into the live engine: all the reading
// happens beforehand, outside the locks the audio thread tries.
#include "engine/KovraAudioProcessor.h"

namespace
{
template <typename T, size_t n>
void copyLane (std::array<std::atomic<T>, n>& to, const std::array<std::atomic<T>, n>& from) noexcept
{
    // Only ever under the engine lock, whose release publishes the whole lane to the audio
    // thread; ordered stores would fence each of the session's thousand-odd elements and
    // make this copy the longest part of an install.
    for (size_t i = 0; i < n; ++i)
        to[i].store (from[i].load (std::memory_order_relaxed), std::memory_order_relaxed);
}

template <typename Atomic>
void copyValue (Atomic& to, const Atomic& from) noexcept
{
    to.store (from.load());
}
} // namespace

//==============================================================================
void KovraAudioProcessor::applyStateXml (const juce::XmlElement& xml, bool full, const HistorySnapshot* restoreFrom)
{
    // Counted once the locks are released, so a window that saw the old count reads again.
    struct CountWhenDone
    {
        std::atomic<juce::uint32>& edits;
        ~CountWhenDone() { edits.fetch_add (1); }
    } const countWhenDone { lockedStateEdits };

    const auto reader = prepareSessionRead (xml, full, restoreFrom);
    {
        const juce::ScopedLock state (stateLock);
        const juce::ScopedLock bank (bankLock);
        const juce::ScopedLock engine (engineLock);
        installSessionRead (*reader, full, ! full && restoreFrom == nullptr);
    }

    if (full)
        readFileAliases (xml);
}

std::unique_ptr<KovraAudioProcessor> KovraAudioProcessor::prepareSessionRead (const juce::XmlElement& xml, bool full,
                                                                               const HistorySnapshot* restoreFrom)
{
    // The reader starts with what the read keeps or reuses from this session: the settings a
    // plain read leaves alone, the playing state, and without a snapshot the live samples.
    auto reader = std::make_unique<KovraAudioProcessor> (false);
    copyValue (reader->launchMode, launchMode);
    copyValue (reader->kickLocked, kickLocked);
    copyValue (reader->playing, playing);

    if (restoreFrom == nullptr)
    {
        kovra::reserveRoom (reader->samplePaths, kovra::bankRoom);
        kovra::reserveRoom (reader->samples, kovra::bankRoom);
        const juce::ScopedLock bank (bankLock);
        const juce::ScopedLock engine (engineLock);
        kovra::assignWithinCapacity (reader->samplePaths, samplePaths);
        kovra::assignWithinCapacity (reader->samples, samples);
        reader->kick = kick;
        reader->kickPath = kickPath;
    }

    {
        const juce::ScopedLock state (stateLock);
        reader->decodedForRead.swap (decodedForRead);
    }

    reader->readStateXml (xml, full, restoreFrom);

    const juce::ScopedLock metadata (metadataLock);
    for (const auto& [path, known] : reader->fileMetadata)
        fileMetadata.insert_or_assign (path, known);

    return reader;
}

void KovraAudioProcessor::installSessionRead (KovraAudioProcessor& r, bool full, bool plain)
{
    switchFromPreset = false;
    pendingLocalPreset.store (-1);
    switchScheduled = false;

    if (full)
    {
        copyValue (metronomeEnabled, r.metronomeEnabled);
        copyValue (metronomeVolume, r.metronomeVolume);
        playing.store (false);
        std::swap (globalPresetName, r.globalPresetName);
    }

    copyValue (launchMode, r.launchMode);

    // A plain read leaves a locked kick alone; the reader started with this session's lock.
    if (! (plain && kickLocked.load()))
    {
        copyValue (kickLocked, r.kickLocked);
        std::swap (kick, r.kick);
        std::swap (kickPath, r.kickPath);
        kickSettings = r.kickSettings;
        resetKickState();
    }

    copyValue (triplet, r.triplet);
    inactiveRhythm = r.inactiveRhythm;
    setWorkspaceBars (r.workspaceBars.load());
    copyValue (startOffset, r.startOffset);

    captureCommand.store (-1);
    captureActive.store (false);
    decayCaptureValue.store (-1.0f);
    fileCaptureIndex.store (-1);
    lanePhase.store (-1.0f);

    decaySettings = r.decaySettings;
    copyValue (decayLaneEnabled, r.decayLaneEnabled);
    copyValue (sliceOrderEnabled, r.sliceOrderEnabled);
    copyValue (repeatEnabled, r.repeatEnabled);
    copyValue (reverseLaneEnabled, r.reverseLaneEnabled);
    copyLane (reverseSteps, r.reverseSteps);
    copyLane (decayPoints, r.decayPoints);

    copyValue (masterVolume, r.masterVolume);
    copyValue (tempo, r.tempo);
    copyValue (dualSlices, r.dualSlices);
    copyValue (mouseQuantize, r.mouseQuantize);
    copyValue (quantizeCursor, r.quantizeCursor);
    setMatrixSlices (r.matrixSlices.load());
    copyValue (portionCode, r.portionCode);

    // The replaced bank goes to the reader, to be released with it outside the locks.
    samplePaths.swap (r.samplePaths);
    samples.swap (r.samples);
    slotSettings.swap (r.slotSettings);
    std::swap (activeSample, r.activeSample);
    copyValue (loadedSlotsMask, r.loadedSlotsMask);
    copyValue (usedSlotsMask, r.usedSlotsMask);
    copyValue (activeSlot, r.activeSlot);
    copyValue (namedActiveSlot, r.namedActiveSlot);
    copyValue (editedSlot, r.editedSlot);
    voiceActive = false;
    voiceCode = -1;
    captureStepTick = noTick;
    fileStepTick = noTick;

    copyValue (fileSequenceEnabled, r.fileSequenceEnabled);
    copyLane (trailX, r.trailX);
    copyLane (trailY, r.trailY);
    copyLane (fileSteps, r.fileSteps);
    ringtracerCursorFile.store (-1);
    ringtracerPhase.store (-1.0f);
    copyValue (ringtracerCount, r.ringtracerCount);
    copyValue (ringtracerRadius, r.ringtracerRadius);
    copyValue (ringtracerTrail, r.ringtracerTrail);
    copyLane (cells, r.cells);

    if (activeSlot.load() >= 0)
        resetVoice();

    for (size_t t = 0; t < sliceMarkers.size(); ++t)
        copyLane (sliceMarkers[t], r.sliceMarkers[t]);

    if (full)
    {
        const juce::ScopedLock presets (localPresetsLock);
        localPresets.swap (r.localPresets);
        localPresetInstances.swap (r.localPresetInstances);
        copyValue (activeLocalPreset, r.activeLocalPreset);
        copyValue (viewBank, r.viewBank);
    }

    // The reader kept its new bank alive with reserved room; a kept kick stays held too.
    std::swap (liveRetainedSet, r.liveRetainedSet);
    liveRetainedSet.kick = kick;
    liveRetainedSet.kickPath = kickPath;
    laneGeneration.fetch_add (1);
}
