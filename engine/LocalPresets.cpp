#include "engine/KovraAudioProcessor.h"
#include "engine/DocumentFile.h"
#include "engine/MoveIndex.h"
#include "engine/PortionCode.h"

#include <algorithm>

namespace
{
bool isPresetIndex (int n) noexcept { return n >= 0 && n < KovraAudioProcessor::numLocalPresets; }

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

} // namespace

std::shared_ptr<const juce::XmlElement> KovraAudioProcessor::presetDocument (const KovraAudioProcessor& p, int n)
{
    const juce::ScopedLock presets (p.localPresetsLock);
    const auto entry = p.localPresets.find (n);
    return entry != p.localPresets.end() ? entry->second.state : nullptr;
}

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
        // The history follows the pattern; the message thread swaps it under the state lock.
        historySwaps.fetch_add (1);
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
        samplePaths.swap (other.samplePaths);
        samples.swap (other.samples);
        slotSettings.swap (other.slotSettings);
        std::swap (activeSample, other.activeSample);
    }
    else
    {
        // Into room that retainSampleSet reserved; whatever is dropped is still held by the retained set.
        kovra::assignWithinCapacity (samplePaths, other.samplePaths);
        kovra::assignWithinCapacity (samples, other.samples);
        kovra::assignWithinCapacity (slotSettings, other.slotSettings);
        activeSample = other.activeSample;
    }

    take (loadedSlotsMask, other.loadedSlotsMask, swap);
    take (usedSlotsMask, other.usedSlotsMask, swap);
    take (activeSlot, other.activeSlot, swap);
    take (namedActiveSlot, other.namedActiveSlot, swap);
    take (editedSlot, other.editedSlot, swap);

    if (! kickLocked.load())
    {
        take (kick, other.kick, swap);
        take (kickPath, other.kickPath, swap);
        take (kickSettings, other.kickSettings, swap);
        resetKickState();
    }

    idleCaptureWords();
    forgetRenderedPattern();
    editLoopBar.store (-1);
    playingLoopBar.store (-1);
    clearLoopState();

    const int steps = workspaceBars.load() * kovra::grid::stepsPerBar (triplet.load());
    crossfadeFrom = lastOutput;
    appliedStartOffset = kovra::wrapIndex (startOffset.load(), steps);
    crossfadeSamples = juce::jmax (1, (int) (outputSampleRate * 0.003));

    laneGeneration.fetch_add (1);
}

//==============================================================================
// Storing, clearing and launching presets hold the locks the audio thread tries only to copy
// the session out, or to swap prepared instances and documents in; what is replaced is
// released after the locks.

void KovraAudioProcessor::storeLocalPreset (int n)
{
    if (! isPresetIndex (n))
        return;

    SessionState session;
    {
        const juce::ScopedLock bank (bankLock);
        const juce::ScopedLock engine (engineLock);

        if (pendingLocalPreset.load() == n)
            pendingLocalPreset.store (-1);

        captureSession (session);
    }

    std::shared_ptr<const juce::XmlElement> document = writeStateXml (session, false);
    buildLocalPresetInstance (n, *document);

    // The entry is made before the lock and goes in as a node; a document it replaces leaves
    // in that node, released after the lock. The lock is taken last and alone: a state write
    // may hold it, and nothing here waits for that with the audio thread's locks held.
    std::map<int, LocalPreset> made;
    made[n].state = std::move (document);
    auto entry = made.extract (n);
    {
        const juce::ScopedLock presets (localPresetsLock);
        if (const auto found = localPresets.find (n); found != localPresets.end())
            std::swap (found->second.state, entry.mapped().state);
        else
            localPresets.insert (std::move (entry));
        activeLocalPreset.store (n);
    }
}

void KovraAudioProcessor::clearLocalPreset (int n)
{
    if (! isPresetIndex (n))
        return;

    // The instance, the entry's node and the samples that only the retained set held leave
    // under the locks and are freed after them. The entry goes under the local-presets lock
    // alone, which a state write may hold: nothing waits for it with the audio thread's locks held.
    std::unique_ptr<KovraAudioProcessor> instance;
    decltype (localPresets)::node_type entry;
    {
        const juce::ScopedLock presets (localPresetsLock);
        entry = localPresets.extract (n);
    }

    // The live bank may hold the instance's samples and paths since a MIDI switch: the edit
    // retains them before the instance is freed.
    const BankEdit edit (*this, BankEdit::Locks::stateBankAndEngine);

    if (pendingLocalPreset.load() == n)
        pendingLocalPreset.store (-1);

    std::swap (instance, localPresetInstances[(size_t) n]);

    if (activeLocalPreset.load() == n)
        activeLocalPreset.store (-1);
}

bool KovraAudioProcessor::loadLocalPresetNow (int n)
{
    const auto copy = presetDocument (*this, n);
    if (copy == nullptr)
        return false;

    applyStateXml (*copy, false, nullptr);
    activeLocalPreset.store (n);
    presetSwitchCounter.fetch_add (1);
    return true;
}

bool KovraAudioProcessor::launchLocalPreset (int n)
{
    if (! hasLocalPreset (n))
        return false;

    bool immediate = false;
    {
        const juce::ScopedLock engine (engineLock);

        if (pendingLocalPreset.exchange (-1) == n)
        {
            switchScheduled = false;
            return true;
        }

        // A synced host that has not rendered a playing block yet has no beat to wait for.
        immediate = launchMode.load() == 0 || ! playing.load() || (hostSync.load() && ! wasPlaying);
    }

    if (immediate)
    {
        beginEditTransaction();
        const bool loaded = loadLocalPresetNow (n);
        endEditTransaction();
        return loaded;
    }

    const auto copy = presetDocument (*this, n);
    if (copy == nullptr)
        return false;

    // Decoding happens here, while the audio thread keeps playing from the live engine.
    auto snapshot = takeSnapshot();
    auto partner = std::make_unique<KovraAudioProcessor> (false);
    partner->readStateXml (*copy, false, snapshot.get());
    RetainedSampleSet retained { partner->samplePaths, partner->samples, partner->activeSample, partner->kick, partner->kickPath };
    std::unique_ptr<HistorySnapshot> droppedRedo;

    const BankEdit edit (*this, BankEdit::Locks::stateBankAndEngine);
    settleHistorySwaps();

    switchFromPreset = false;
    std::swap (partnerRetainedSet, retained);
    std::swap (partnerInstance, partner);
    std::swap (partnerUndoSnapshot, snapshot);
    std::swap (partnerRedoSnapshot, droppedRedo);
    switchScheduled = false;
    pendingLocalPreset.store (n);
    return true;
}

void KovraAudioProcessor::buildLocalPresetInstance (int n)
{
    if (const auto document = presetDocument (*this, n); isPresetIndex (n) && document != nullptr)
        buildLocalPresetInstance (n, *document);
}

void KovraAudioProcessor::buildLocalPresetInstance (int n, const juce::XmlElement& document)
{
    if (! isPresetIndex (n))
        return;

    juce::String kickPathOfPreset;
    if (const auto* kickElement = kovra::firstChildIgnoringCase (document, "Kick"))
        kickPathOfPreset = kickElement->getStringAttribute ("path");

    // A decoded kick's path is stored in full, however the preset's document spells it.
    const auto kickFileOfPreset = kovra::documentFile (kickPathOfPreset).getFullPathName();

    // The samples the instance may share: the live bank and kick, then those of the other
    // instances and of a session read under way. A state restored on a host's thread replaces
    // the instances and the read's files under the state lock, which the audio thread never
    // takes: it is held while they are looked through, and released before the decoding.
    auto snapshot = std::make_unique<HistorySnapshot>();
    kovra::reserveRoom (snapshot->samplePaths, kovra::bankRoom);
    kovra::reserveRoom (snapshot->samples, kovra::bankRoom);
    {
        const juce::ScopedLock state (stateLock);
        {
            const juce::ScopedLock bank (bankLock);
            const juce::ScopedLock engine (engineLock);
            kovra::assignWithinCapacity (snapshot->samplePaths, samplePaths);
            kovra::assignWithinCapacity (snapshot->samples, samples);
            snapshot->kick = kick;
        }
        widenWithDecodedSamples (*snapshot, kickPathOfPreset, kickFileOfPreset);
    }

    auto built = std::make_unique<KovraAudioProcessor> (false);
    built->readStateXml (document, false, snapshot.get());

    // The instances are the audio thread's, under its locks; the local-presets lock guards
    // only the entries. The live engine may be playing the old instance's samples: the edit
    // retains them before the old instance is freed.
    const BankEdit edit (*this, BankEdit::Locks::stateBankAndEngine);
    std::swap (localPresetInstances[(size_t) n], built);
}

void KovraAudioProcessor::widenWithDecodedSamples (HistorySnapshot& snapshot, const juce::String& kickPathOfPreset,
                                                   const juce::String& kickFileOfPreset) const
{
    const auto share = [&snapshot] (const juce::String& path, const SamplePtr& sample)
    {
        if (sample == nullptr)
            return;

        const int known = findSamplePath (snapshot.samplePaths, path);

        if (known < 0)
        {
            snapshot.samplePaths.push_back (path);
            snapshot.samples.resize (snapshot.samplePaths.size());
            snapshot.samples.back() = sample;
        }
        else if ((size_t) known < snapshot.samples.size() && snapshot.samples[(size_t) known] == nullptr)
        {
            snapshot.samples[(size_t) known] = sample;
        }
    };

    for (const auto& instance : localPresetInstances)
        if (instance != nullptr)
            for (size_t slot = 0; slot < instance->samplePaths.size() && slot < instance->samples.size(); ++slot)
                share (instance->samplePaths[slot], instance->samples[slot]);

    // Files the session read under way has decoded, for those that no slot kept.
    for (const auto& [path, sample] : decodedForRead)
        share (path, sample);

    for (const auto& instance : localPresetInstances)
    {
        if (instance != nullptr && instance->kick != nullptr
            && (instance->kickPath == kickPathOfPreset || instance->kickPath == kickFileOfPreset))
        {
            snapshot.kick = instance->kick;
            break;
        }
    }

    if (const auto decoded = decodedForRead.find (kickFileOfPreset);
        kickPathOfPreset.isNotEmpty() && decoded != decodedForRead.end() && decoded->second != nullptr
        && (snapshot.kick == nullptr || snapshot.kick->path != kickFileOfPreset))
        snapshot.kick = decoded->second;
}

void KovraAudioProcessor::setLaunchMode (int mode)
{
    const juce::ScopedLock engine (engineLock);
    launchMode.store (juce::jlimit (0, 2, mode));
    switchScheduled = false;
}

void KovraAudioProcessor::moveLocalPreset (int a, int b)
{
    if (! isPresetIndex (a) || ! isPresetIndex (b) || a == b)
        return;

    const int low = std::min (a, b);
    const int high = std::max (a, b);
    const auto remap = [a, b] (int v) { return kovra::remapMovedIndex (a, b, v); };

    // Every preset in the range keeps the colour it showed at its old index. The entries move
    // as map nodes under their new indices, so nothing is allocated or freed under the locks:
    // the colours are made before and the emptied entries are released after.
    std::vector<juce::String> defaultColours;
    for (int i = low; i <= high; ++i)
        defaultColours.push_back (juce::String::toHexString (kovra::defaultColourForIndex (i).getARGB()));

    std::vector<decltype (localPresets)::node_type> moved;
    moved.reserve ((size_t) (high - low + 1));

    const juce::ScopedLock state (stateLock);
    const juce::ScopedLock bank (bankLock);
    const juce::ScopedLock engine (engineLock);
    const juce::ScopedLock presets (localPresetsLock);

    for (int i = low; i <= high; ++i)
    {
        auto node = localPresets.extract (i);
        if (node.empty())
            continue;

        auto& preset = node.mapped();
        if (preset.state != nullptr && preset.colour.isEmpty())
            preset.colour = defaultColours[(size_t) (i - low)];

        node.key() = remap (i);
        moved.push_back (std::move (node));
    }

    for (auto& node : moved)
    {
        const auto& preset = node.mapped();
        if (preset.state != nullptr || preset.name.isNotEmpty() || preset.colour.isNotEmpty())
            localPresets.insert (std::move (node));
    }

    if (a < b)
        std::rotate (localPresetInstances.begin() + a, localPresetInstances.begin() + a + 1, localPresetInstances.begin() + b + 1);
    else
        std::rotate (localPresetInstances.begin() + b, localPresetInstances.begin() + a, localPresetInstances.begin() + a + 1);

    activeLocalPreset.store (remap (activeLocalPreset.load()));
    pendingLocalPreset.store (remap (pendingLocalPreset.load()));

    for (auto* snapshot : { beginSnapshot.get(), undoSnapshot.get(), redoSnapshot.get(),
                            partnerUndoSnapshot.get(), partnerRedoSnapshot.get() })
        if (snapshot != nullptr)
            snapshot->activeLocalPreset = remap (snapshot->activeLocalPreset);
}

void KovraAudioProcessor::setLocalPresetInfo (int n, const juce::String& name, const juce::String& colour)
{
    if (! isPresetIndex (n))
        return;

    const juce::ScopedLock presets (localPresetsLock);
    const auto entry = localPresets.find (n);
    const bool stored = entry != localPresets.end() && entry->second.state != nullptr;

    if (name.isEmpty() && colour.isEmpty() && ! stored)
    {
        if (entry != localPresets.end())
            localPresets.erase (entry);
        return;
    }

    auto& preset = localPresets[n];
    preset.name = name;
    preset.colour = colour;
}

std::pair<juce::String, juce::String> KovraAudioProcessor::getLocalPresetInfo (int n) const
{
    const juce::ScopedLock presets (localPresetsLock);
    const auto entry = localPresets.find (n);
    if (entry == localPresets.end())
        return {};
    return { entry->second.name, entry->second.colour };
}

bool KovraAudioProcessor::hasLocalPreset (int n) const
{
    const juce::ScopedLock presets (localPresetsLock);
    const auto entry = localPresets.find (n);
    return entry != localPresets.end() && entry->second.state != nullptr;
}

bool KovraAudioProcessor::bankHasLocalPresets (int bank) const
{
    if (bank < 0 || bank >= localPresetBanks)
        return false;

    const juce::ScopedLock presets (localPresetsLock);
    for (auto entry = localPresets.lower_bound (bank * localPresetsPerBank);
         entry != localPresets.end() && entry->first < (bank + 1) * localPresetsPerBank; ++entry)
        if (entry->second.state != nullptr)
            return true;

    return false;
}

juce::String KovraAudioProcessor::getGlobalPresetName() const
{
    const juce::ScopedLock state (stateLock);
    return globalPresetName;
}
