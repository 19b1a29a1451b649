/*
 * Gives the editor windows a cached, lock-free WindowState and carries their edits into the
 * processor's atomics. getWindowState rebuilds the copy only when the key of counters and masks
 * from lockedStateKey changes, and it recounts sample memory at most once a second.
 * assembleWindowState copies each guarded group under its own lock, one lock at a time, and then
 * works out names, colours and missing files with no lock held. Most setters are single atomic
 * stores. Cell edits go through a compare-and-swap loop so a capture on the audio thread is not
 * lost, and capture commands are single words that the release calls reset to idle or -1.
 */
#include "engine/KovraAudioProcessor.h"

#include "engine/CaptureWords.h"
#include "engine/DocumentFile.h"
#include "engine/Grid.h"
#include "engine/PortionCode.h"
#include "engine/RegularFile.h"
#include "engine/StepCell.h"

#include <cmath>

//==============================================================================
FileSettings WindowState::settingsOf (int slot, int portionCode) const noexcept
{
    if (inBank (slot))
        return slotSettings[(size_t) slot];

    // Outside the bank there are no stored settings, so the loop length and portion come from the
    // portion code and everything else keeps its default.
    FileSettings settings;
    settings.loopBars = kovra::portionCodeLoopBars (portionCode);
    settings.selectedPortion = kovra::portionCodeStart (portionCode);
    return settings;
}

juce::Colour WindowState::colourOf (int slot) const
{
    // A stored colour of 0 means none was chosen, so the index's default colour is used.
    if (inBank (slot) && slotSettings[(size_t) slot].colour != 0)
        return juce::Colour (slotSettings[(size_t) slot].colour);
    return kovra::defaultColourForIndex (slot);
}

//==============================================================================
KovraAudioProcessor::LockedStateKey KovraAudioProcessor::lockedStateKey() const noexcept
{
    // Any change in these fields makes getWindowState build a new copy; an edit that moves none of
    // them is not seen until one does.
    return { lockedStateEdits.load(),
             presetSwitchCounter.load(),
             (juce::uint64) activeSlot.load(),
             loadedSlotsMask.load(),
             usedSlotsMask.load(),
             (juce::uint64) stateLoadCounter.load() };
}

std::shared_ptr<const WindowState> KovraAudioProcessor::getWindowState()
{
    const auto key = lockedStateKey();
    const auto now = juce::Time::getMillisecondCounterHiRes();
    // Counting sample memory is held to once per 1000 ms. The first build always counts, so
    // windowState is non-null whenever countMemory is false.
    const bool countMemory = windowState == nullptr || now - sampleMemoryCountedAt >= 1000.0;

    if (windowState == nullptr || key != windowStateKey)
    {
        windowStateKey = key;
        auto s = assembleWindowState();
        // A rebuild inside the second carries the previous count forward and marks it stale, so a
        // later call can refresh it without waiting for a key change.
        s->sampleMemoryBytes = countMemory ? getSampleMemoryBytes() : windowState->sampleMemoryBytes;
        sampleMemoryStale = ! countMemory;
        sampleMemoryCountedAt = countMemory ? now : sampleMemoryCountedAt;
        windowState = std::move (s);
    }
    else if (sampleMemoryStale && countMemory)
    {
        // The new count goes into a fresh copy rather than the shared one, so windows still
        // holding the old pointer never see it change under them.
        auto s = std::make_shared<WindowState> (*windowState);
        s->sampleMemoryBytes = getSampleMemoryBytes();
        sampleMemoryStale = false;
        sampleMemoryCountedAt = now;
        windowState = std::move (s);
    }

    return windowState;
}

std::shared_ptr<WindowState> KovraAudioProcessor::assembleWindowState()
{
    auto s = std::make_shared<WindowState>();
    int bankSize = 0;
    SamplePaths paths;
    // The paths are copied into room reserved before bankLock is taken, so the lock is held only
    // for the copy.
    kovra::reserveRoom (paths, kovra::bankRoom);

    {
        const juce::ScopedLock bank (bankLock);
        kovra::assignWithinCapacity (paths, samplePaths);
    }

    s->bankPaths = juce::StringArray (paths.data(), (int) paths.size());

    {
        const juce::ScopedLock engine (engineLock);
        // The copy is capped at slotCount; any slots beyond it are not shown.
        bankSize = juce::jmin ((int) slotSettings.size(), WindowState::slotCount);
        std::copy_n (slotSettings.begin(), bankSize, s->slotSettings.begin());
        s->activeSample = activeSample;
        s->decay = decaySettings;
        s->kick = { kick, kickSettings, kickPath };
    }

    {
        const juce::ScopedLock state (stateLock);
        s->globalPresetName = globalPresetName;
        s->undoAvailable = hasUndoStep();
        s->redoAvailable = hasRedoStep();
    }

    // Names, colours and the rest come from the copies, with no lock held.
    const int named = juce::jmin (s->bankPaths.size(), bankSize);

    for (int i = 0; i < named; ++i)
    {
        // Disk checks and display names run outside every lock. A slot gets a missing bit only
        // when its path is non-empty and names no regular file.
        s->slotNames[(size_t) i] = getDisplayName (s->bankPaths[i]);
        s->slotColours[(size_t) i] = s->colourOf (i).getARGB();
        if (s->bankPaths[i].isNotEmpty() && ! kovra::isRegularFile (kovra::documentFile (s->bankPaths[i])))
            s->missingOnDisk |= 1u << (juce::uint32) i;
    }

    s->activeSettings = s->settingsOf (activeSlot.load(), portionCode.load());
    s->kickName = getDisplayName (s->kick.path);
    return s;
}

//==============================================================================
void KovraAudioProcessor::setTempo (double bpm) noexcept { tempo.store (bpm); }
void KovraAudioProcessor::setPlaying (bool on) noexcept { playing.store (on); }
void KovraAudioProcessor::setMetronomeEnabled (bool on) noexcept { metronomeEnabled.store (on); }
void KovraAudioProcessor::setKickLocked (bool on) noexcept { kickLocked.store (on); }
void KovraAudioProcessor::setDualSlices (bool on) noexcept { dualSlices.store (on); }
void KovraAudioProcessor::setSliceOrderEnabled (bool on) noexcept { sliceOrderEnabled.store (on); }
void KovraAudioProcessor::setRepeatEnabled (bool on) noexcept { repeatEnabled.store (on); }
void KovraAudioProcessor::setReverseLaneEnabled (bool on) noexcept { reverseLaneEnabled.store (on); }
void KovraAudioProcessor::setDecayLaneEnabled (bool on) noexcept { decayLaneEnabled.store (on); }
void KovraAudioProcessor::setFileSequenceEnabled (bool on) noexcept { fileSequenceEnabled.store (on); }
void KovraAudioProcessor::setRingtracerCount (int count) noexcept { ringtracerCount.store (count); }
void KovraAudioProcessor::setRingtracerRadius (float radius) noexcept { ringtracerRadius.store (radius); }
void KovraAudioProcessor::setRingtracerTrail (float trail) noexcept { ringtracerTrail.store (trail); }

void KovraAudioProcessor::setMouseQuantize (int steps) noexcept
{
    // Only 4 and 8 are kept; any other value, such as 12 or 0, becomes 16.
    mouseQuantize.store (steps == 4 || steps == 8 ? steps : 16);
}

void KovraAudioProcessor::setStartOffset (int steps) noexcept
{
    // jmax keeps the divisor at 1 or more when the bar count is 0.
    const int total = kovra::grid::stepsPerBar (triplet.load()) * workspaceBars.load();
    startOffset.store (kovra::wrapIndex (steps, juce::jmax (1, total)));
}

void KovraAudioProcessor::setEditLoopBar (int bar) noexcept
{
    editLoopBar.store (bar);
}

void KovraAudioProcessor::toggleEditLoopBar (int bar) noexcept
{
    // Choosing the bar already in edit turns editing off with -1.
    editLoopBar.store (editLoopBar.load() == bar ? -1 : bar);
}

void KovraAudioProcessor::setReverseStep (int step, bool reversed) noexcept
{
    // Steps outside the reverse lane are ignored.
    if (step >= 0 && step < kovra::laneSteps)
        reverseSteps[(size_t) step].store (reversed);
}

namespace
{
/** Rewrites the field of a cell that mask selects, keeping the other field even when the audio
    thread captures into the cell meanwhile. */
void replaceCellField (std::atomic<int>& cell, int mask, int bits) noexcept
{
    int old = cell.load();
    // On failure compare_exchange_weak reloads old, so each retry merges the field into the latest
    // value. For example, cell 37 (slice 5, repeat 2) filled with slice 20 (word 132) becomes 164,
    // which is slice 20 with repeat 2 kept.
    while (! cell.compare_exchange_weak (old, (old & ~mask) | (bits & mask)))
    {
    }
}

/** How many steps from the first a lane edit over span reaches. */
int stepsReached (const KovraAudioProcessor& p, kovra::LaneSpan span) noexcept
{
    // Any span other than the whole lane reaches only the workspace's steps, capped at the lane's
    // length.
    if (span == kovra::LaneSpan::wholeLane)
        return kovra::laneSteps;
    return juce::jmin (kovra::grid::stepsPerBar (p.triplet.load()) * p.workspaceBars.load(), kovra::laneSteps);
}
} // namespace

void KovraAudioProcessor::fillCellSlices (int slice) noexcept
{
    const int steps = stepsReached (*this, kovra::LaneSpan::workspace);
    for (int i = 0; i < steps; ++i)
        replaceCellField (cells[(size_t) i], kovra::cellSliceMask, kovra::encodeCell (slice, 0));
}

void KovraAudioProcessor::resetCellSlices() noexcept
{
    // The jmax keeps the modulo off zero. With 8 slices, step 9 gets slice 1; on a half grid step
    // 5 gets slice 2, since each slice covers two steps.
    const int slices = juce::jmax (1, matrixSlices.load());
    const bool halfGrid = kovra::portionCodeHalfGrid (portionCode.load());
    const int steps = stepsReached (*this, kovra::LaneSpan::workspace);

    for (int i = 0; i < steps; ++i)
        replaceCellField (cells[(size_t) i], kovra::cellSliceMask, kovra::encodeCell ((halfGrid ? i / 2 : i) % slices, 0));
}

void KovraAudioProcessor::fillCellRepeats (int repeat, kovra::LaneSpan span) noexcept
{
    const int steps = stepsReached (*this, span);
    // encodeCell clamps the repeat to 0..5 before it is written.
    for (int i = 0; i < steps; ++i)
        replaceCellField (cells[(size_t) i], kovra::cellRepeatMask, kovra::encodeCell (0, repeat));
}

void KovraAudioProcessor::setViewBank (int bank) noexcept
{
    viewBank.store (juce::jlimit (0, localPresetBanks - 1, bank));
}

void KovraAudioProcessor::fillDecayPoints (float level) noexcept
{
    // The cap keeps a bar count too large for the decay lane inside its points.
    const int points = juce::jmin (workspaceBars.load() * kovra::grid::pointsPerBar, kovra::lanePoints);
    for (int i = 0; i < points; ++i)
        setDecayPoint (i, level);
}

float KovraAudioProcessor::takePeakLevel() noexcept
{
    // The peak is reset as it is read, so each peak is reported once.
    return peakLevel.exchange (0.0f);
}

bool KovraAudioProcessor::takeStateLoadRefused() noexcept
{
    return stateLoadRefused.exchange (false);
}

//==============================================================================
void KovraAudioProcessor::captureCell (int slice, int repeat) noexcept
{
    // Slice and repeat travel as one atomic word, so the audio thread never sees half a command.
    captureCommand.store (kovra::capture::cell (slice, repeat));
}

void KovraAudioProcessor::captureSlice (int slice) noexcept
{
    captureCommand.store (kovra::capture::sliceOnly (slice));
}

void KovraAudioProcessor::captureRepeat (int repeat) noexcept
{
    captureCommand.store (kovra::capture::repeatOnly (repeat));
}

void KovraAudioProcessor::captureFile (int file) noexcept
{
    // Files are clamped to 0..15; -1, set by endLiveCaptures, is the value for no capture.
    fileCaptureIndex.store (juce::jlimit (0, 15, file));
}

void KovraAudioProcessor::captureDecay (float level) noexcept
{
    // A non-finite level is dropped; -1 from endLiveCaptures marks no decay capture.
    if (std::isfinite (level))
        decayCaptureValue.store (level);
}

void KovraAudioProcessor::releaseCellCapture() noexcept
{
    captureCommand.store (kovra::capture::idle);
    captureActive.store (false);
}

void KovraAudioProcessor::endLiveCaptures() noexcept
{
    releaseCellCapture();
    decayCaptureValue.store (-1.0f);
    fileCaptureIndex.store (-1);
}

void KovraAudioProcessor::idleCaptureWords() noexcept
{
    endLiveCaptures();
    // The cursor is hidden as well, so file recording stops with the other captures.
    hideRingtracerCursor();
}

void KovraAudioProcessor::hideRingtracerCursor() noexcept
{
    ringtracerCursorFile.store (-1);
}
