/*
 * Manages the processor's bank of loop slots (paths, decoded samples and per-slot settings) along
 * with the kick and the retained sample sets. Edits run inside a BankEdit guard or under the
 * explicit state, bank and engine locks. Whatever an edit replaces sits in locals declared before
 * that guard, so it is destroyed only after the guard ends. usedSlotsMask and loadedSlotsMask
 * mirror which slots have a path and which have a decoded sample. Activating a slot decodes
 * outside the locks and installs the result only if the slot still names the same path.
 * getSampleMemoryBytes walks the instance, its partner, presets and snapshots, and counts each
 * distinct sample once.
 */
#include "engine/KovraAudioProcessor.h"
#include "engine/DocumentFile.h"
#include "engine/FileEntry.h"
#include "engine/MoveIndex.h"
#include "engine/PortionCode.h"

#include <cmath>
#include <unordered_set>

namespace
{
// Texts of the failures returned below; slotChangedMessage is what activateSlot returns after two
// passes found the slot changed.
const char* const invalidSlotMessage = "Invalid slot.";
const char* const slotLoadMessage = "WAV missing, unreadable or too long (120 seconds maximum).";
const char* const slotMissingMessage = "File missing or unreadable.";
const char* const kickLoadMessage = "Kick: WAV missing, unreadable or too long (120 seconds maximum).";
const char* const slotChangedMessage = "Slot changed while its file was loading; select it again.";

// Bit of a slot in the masks, e.g. slot 5 gives 0x20; a shift by 32 or more is undefined, so a
// slot passed here must stay below 32.
constexpr juce::uint32 slotBit (int slot) noexcept { return 1u << (juce::uint32) slot; }

// Only 1, 2 and 4 bars are kept; any other count, e.g. 3 or 0, falls back to 1.
int normaliseLoopBars (int bars) noexcept { return (bars == 4 || bars == 2) ? bars : 1; }

// Applies remapMovedIndex to an atomic slot index as a separate load and store; moveSlot calls it
// for every index that names a slot.
void remapAtomic (std::atomic<int>& value, int from, int to) noexcept
{
    value.store (kovra::remapMovedIndex (from, to, value.load()));
}
} // namespace

//==============================================================================
int KovraAudioProcessor::findSamplePath (const SamplePaths& paths, const juce::String& path)
{
    // Index of the first exact match, or -1; searching for an empty path finds the first free
    // slot, as addBankSample does.
    const auto found = std::find (paths.begin(), paths.end(), path);
    return found != paths.end() ? (int) (found - paths.begin()) : -1;
}

double KovraAudioProcessor::bankTempo() const noexcept
{
    // With host sync the tempo is effectiveTempo, otherwise the stored tempo; loop bar detection
    // depends on this choice.
    return hostSync.load() ? effectiveTempo.load() : tempo.load();
}

int KovraAudioProcessor::detectedLoopBars (const Sample& sample) const noexcept
{
    // The length is frames over sample rate, e.g. 176400 frames at 44100 gives 4, judged against
    // the bank tempo.
    return kovra::detectLoopBars (sample.audio.getNumSamples() / sample.sampleRate, bankTempo());
}

void KovraAudioProcessor::growBankTo (int slot)
{
    // Only the path list grows to reach the slot. Samples and settings then both take the larger
    // of their own length and the path list's, so the slot index is valid in all three, while the
    // path list may stay shorter than samples.
    if ((int) samplePaths.size() <= slot)
        samplePaths.resize ((size_t) slot + 1);

    const auto size = std::max (samples.size(), samplePaths.size());
    samples.resize (size);
    slotSettings.resize (size);
}

void KovraAudioProcessor::updateSlotMasks (int slot) noexcept
{
    // used needs a non-empty path, and loaded also needs a sample at that slot; each bit is set or
    // cleared, so the masks follow the lists after the call.
    const bool used = slot < (int) samplePaths.size() && samplePaths[(size_t) slot].isNotEmpty();
    const bool loaded = used && (size_t) slot < samples.size() && samples[(size_t) slot] != nullptr;

    if (used) usedSlotsMask.fetch_or (slotBit (slot)); else usedSlotsMask.fetch_and (~slotBit (slot));
    if (loaded) loadedSlotsMask.fetch_or (slotBit (slot)); else loadedSlotsMask.fetch_and (~slotBit (slot));
}

double KovraAudioProcessor::quantisedPortion (int loopBars, double portion, bool halfGrid) const noexcept
{
    // Encoding with the current slicing and triplet state and decoding the start snaps the portion
    // to a position the code can hold.
    return kovra::portionCodeStart (kovra::encodePortionCode (loopBars, portion, halfGrid, matrixSlices.load(), triplet.load()));
}

void KovraAudioProcessor::retainSampleSet()
{
    // Reserved room lets the audio thread copy one bank over another, and this copy run under
    // the locks, without allocating; each set reserves once, and a reader's set comes reserved.
    for (auto* paths : { &samplePaths, &liveRetainedSet.paths })
        if (paths->capacity() < (size_t) kovra::pathRoom)
            kovra::reserveRoom (*paths, kovra::pathRoom);
    for (auto* list : { &samples, &liveRetainedSet.samples })
        if (list->capacity() < (size_t) kovra::bankRoom)
            kovra::reserveRoom (*list, kovra::bankRoom);
    if (slotSettings.capacity() < (size_t) kovra::bankRoom)
        kovra::reserveRoom (slotSettings, kovra::bankRoom);

    fillRetainedSet (liveRetainedSet);
}

void KovraAudioProcessor::retainSampleSet (RetainedSampleSet& room)
{
    // Filling the empty room only adds references; the swap hands the previous set, with the
    // last references to whatever the bank dropped, to the caller instead of freeing it here.
    fillRetainedSet (room);
    std::swap (liveRetainedSet, room);
}

void KovraAudioProcessor::fillRetainedSet (RetainedSampleSet& set)
{
    // Each fill counts one more locked state edit, as each slot setting change below does.
    lockedStateEdits.fetch_add (1);
    kovra::assignWithinCapacity (set.paths, samplePaths);
    kovra::assignWithinCapacity (set.samples, samples);
    set.activeSample = activeSample;
    set.kick = kick;
    set.kickPath = kickPath;
}

//==============================================================================
juce::Result KovraAudioProcessor::loadSlot (int slot, const juce::File& file, bool autoBars)
{
    // Checked before decoding, so an invalid slot costs no file read.
    if (slot < 0 || slot >= maxSlots)
        return juce::Result::fail (invalidSlotMessage);

    return loadSlot (slot, file, kovra::entry::decodeFile (file).sample, autoBars);
}

juce::Result KovraAudioProcessor::loadSlot (int slot, const juce::File& file, SamplePtr sample, bool autoBars)
{
    if (slot < 0 || slot >= maxSlots)
        return juce::Result::fail (invalidSlotMessage);

    // A failed decode leaves the slot untouched.
    if (sample == nullptr)
        return juce::Result::fail (slotLoadMessage);

    const auto path = file.getFullPathName();
    // Bars are detected before the edit begins; the tempo read is outside it.
    const int bars = detectedLoopBars (*sample);
    // Declared before the guard, so the replaced loop and path are destroyed after it ends.
    SamplePtr replaced, previousActive;
    juce::String replacedPath = path;
    const BankEdit edit (*this);

    growBankTo (slot);
    // The swap puts the new path in and leaves the old one in replacedPath, to be freed outside
    // the edit.
    std::swap (samplePaths[(size_t) slot], replacedPath);
    usedSlotsMask.fetch_or (slotBit (slot));
    replaced = std::exchange (samples[(size_t) slot], sample);

    // With autoBars off, the slot keeps its earlier loop bars and portion.
    if (autoBars)
        setSlotLoopBars (slot, bars);

    loadedSlotsMask.fetch_or (slotBit (slot));
    // A slot that is active, or that was named active while waiting for its file, starts playing
    // the new loop.
    playIfActive (slot, previousActive);
    return juce::Result::ok();
}

void KovraAudioProcessor::playIfActive (int slot, SamplePtr& previousActive) noexcept
{
    // The slot the session names active, while its file was missing, is the active loop that
    // waited for a file: given one, by whichever way, it plays as a relink would make it play.
    // Otherwise a document saved now would name a loop that never played before it.
    const int active = activeSlot.load();
    // Example: after a session named a missing file, activeSlot is -1 and namedActiveSlot is 3.
    // Loading slot 3 passes this test and becomes active, while loading slot 2 returns here.
    if (slot != active && ! (active < 0 && slot == namedActiveSlot.load()))
        return;

    // The old loop moves to the caller's local, to be freed outside the edit, and the named slot
    // is cleared so this happens once.
    previousActive = std::exchange (activeSample, samples[(size_t) slot]);
    activeSlot.store (slot);
    namedActiveSlot.store (-1);
    resetVoice();
}

juce::Result KovraAudioProcessor::activateSlot (int slot)
{
    // The file is found and decoded before the locks; they are held again only to install it,
    // once the slot is seen to name the same file still. Presets switched by MIDI faster than a
    // long decode could change the slot on every pass, so after a second pass the user decides.
    for (int pass = 0; pass < 2; ++pass)
    {
        juce::String path;
        SamplePtr sample;
        {
            // bankLock guards the path and engineLock the sample; both are released before any
            // decode.
            const juce::ScopedLock bank (bankLock);

            if (slot < 0 || slot >= (int) samplePaths.size())
                return juce::Result::fail (invalidSlotMessage);

            path = samplePaths[(size_t) slot];
            const juce::ScopedLock engine (engineLock);
            if ((size_t) slot < samples.size())
                sample = samples[(size_t) slot];
        }

        // A path with no decoded sample is decoded now; an empty path activates the slot with no
        // sample.
        if (sample == nullptr && path.isNotEmpty())
        {
            // Inside a session read, a file that the read already tried is not decoded again. A
            // host's thread may swap the read's files meanwhile, under the state lock.
            const auto file = kovra::documentFile (path);
            bool tried = false;
            {
                const juce::ScopedLock state (stateLock);
                // A stored null counts as tried and makes the activation fail below.
                if (const auto found = decodedForRead.find (file.getFullPathName()); found != decodedForRead.end())
                {
                    sample = found->second;
                    tried = true;
                }
            }

            if (! tried)
                sample = slotFileDecoder != nullptr ? slotFileDecoder (file) : loadSampleFile (file);

            if (sample == nullptr)
                return juce::Result::fail (slotMissingMessage);
        }

        // This fails only when the path changed meanwhile, and the next pass then reads the new
        // path.
        if (installActiveSlot (slot, path, sample))
            return juce::Result::ok();
    }

    return juce::Result::fail (slotChangedMessage);
}

bool KovraAudioProcessor::installActiveSlot (int slot, const juce::String& path, const SamplePtr& sample)
{
    // Declared before the guard so the replaced loop is released after it.
    SamplePtr previousActive;
    const BankEdit edit (*this);

    // A preset switch may have put another bank in place since the slot was read.
    if (slot >= (int) samplePaths.size() || samplePaths[(size_t) slot] != path)
        return false;

    // The path check bounds slot only by the path list; growing makes samples and settings reach
    // it too.
    growBankTo (slot);

    // A sample installed meanwhile by another call is kept, and the one decoded here is dropped.
    if (samples[(size_t) slot] == nullptr)
        samples[(size_t) slot] = sample;

    if (samples[(size_t) slot] != nullptr)
        loadedSlotsMask.fetch_or (slotBit (slot));

    // Unlike playIfActive, activating also makes the slot the edited one.
    previousActive = std::exchange (activeSample, samples[(size_t) slot]);
    activeSlot.store (slot);
    editedSlot.store (slot);
    resetVoice();
    return true;
}

juce::Result KovraAudioProcessor::selectEditedSlot (int slot)
{
    {
        const juce::ScopedLock bank (bankLock);

        if (slot < 0 || slot >= (int) samplePaths.size())
            return juce::Result::fail (invalidSlotMessage);

        // The edited slot is set even when the activation below fails.
        editedSlot.store (slot);
    }

    // Activating may decode, which happens outside the locks.
    if (fileSequenceEnabled.load())
        return juce::Result::ok();

    return activateSlot (slot);
}

void KovraAudioProcessor::clearSlot (int slot)
{
    // The cleared path and loop, and the retained set that held them too, are released after the locks.
    juce::String clearedPath;
    SamplePtr cleared, previousActive;
    const BankEdit edit (*this);

    if (slot < 0 || slot >= (int) samplePaths.size())
        return;

    // Swapping with an empty local clears the path and moves it out to be freed later.
    std::swap (samplePaths[(size_t) slot], clearedPath);
    if ((size_t) slot < samples.size())
        std::swap (samples[(size_t) slot], cleared);
    // The path list keeps its length, so the slot becomes a free one that addBankSample can reuse.
    updateSlotMasks (slot);

    if (slot == namedActiveSlot.load())
        namedActiveSlot.store (-1);

    // The active index stays while the engine is left with no loop.
    if (slot == activeSlot.load())
    {
        std::swap (activeSample, previousActive);
        resetVoice();
    }
}

void KovraAudioProcessor::moveSlot (int from, int to)
{
    // Locks are taken in the order state, bank, engine, the same order getSampleMemoryBytes uses.
    const ScopedEditTransaction transaction (*this);
    const juce::ScopedLock state (stateLock);
    const juce::ScopedLock bank (bankLock);
    const juce::ScopedLock engine (engineLock);

    // from must hold a path entry; to may lie past the list, up to maxSlots, and growBankTo
    // extends the lists to it.
    if (from < 0 || from >= (int) samplePaths.size() || to < 0 || to >= maxSlots || from == to)
        return;

    growBankTo (std::max (from, to));

    // Files showing their slot's default colour keep that colour wherever they land.
    for (int i = std::min (from, to); i <= std::max (from, to); ++i)
        if (samplePaths[(size_t) i].isNotEmpty() && slotSettings[(size_t) i].colour == 0)
            slotSettings[(size_t) i].colour = kovra::defaultColourForIndex (i).getARGB();

    // Moves the element at from to to, shifting those between by one. E.g. from 1 to 3 turns A B C
    // D into A C D B, and from 3 to 1 turns it into A D B C.
    const auto rotate = [from, to] (auto& container)
    {
        const auto begin = container.begin();
        if (from < to)
            std::rotate (begin + from, begin + from + 1, begin + to + 1);
        else
            std::rotate (begin + to, begin + from, begin + from + 1);
    };

    rotate (samplePaths);
    rotate (samples);
    rotate (slotSettings);

    // Every slot's bits are recomputed, since each slot between from and to changed place.
    for (int i = 0; i < (int) samplePaths.size(); ++i)
        updateSlotMasks (i);

    // Sequence steps and stored rhythm steps name slots by index, so each is remapped, like the
    // indices below.
    for (auto& step : fileSteps)
        remapAtomic (step, from, to);
    for (auto& step : inactiveRhythm.fileSteps)
        step = kovra::remapMovedIndex (from, to, step);

    remapAtomic (activeSlot, from, to);
    remapAtomic (namedActiveSlot, from, to);
    remapAtomic (editedSlot, from, to);
    remapAtomic (fileCaptureIndex, from, to);
    remapAtomic (ringtracerCursorFile, from, to);
}

void KovraAudioProcessor::addBankFile (const juce::File& file)
{
    // A failed decode still adds the path, with no sample.
    addBankSample (file, loadSampleFile (file));
}

int KovraAudioProcessor::addBankSample (const juce::File& file, SamplePtr sample)
{
    const auto path = file.getFullPathName();
    // Bars come from the tempo before the edit; a missing sample keeps 1.
    const int bars = sample != nullptr ? detectedLoopBars (*sample) : 1;
    auto replacedPath = path;
    SamplePtr previousActive;
    const BankEdit edit (*this);
    // A path already in the bank reuses its slot. Otherwise the first empty path is used,
    // otherwise a new slot at the end, unless the list already holds maxSlots entries.
    int slot = findSamplePath (samplePaths, path);

    if (slot < 0)
    {
        slot = findSamplePath (samplePaths, {});

        if (slot < 0 && (int) samplePaths.size() >= maxSlots)
            return -1;

        if (slot < 0)
            slot = (int) samplePaths.size();
    }

    growBankTo (slot);

    // A slot that already holds a loop is returned unchanged and the new sample is dropped, so
    // adding a loaded file again changes nothing.
    if (samples[(size_t) slot] != nullptr)
        return slot;

    std::swap (samplePaths[(size_t) slot], replacedPath);
    usedSlotsMask.fetch_or (slotBit (slot));
    samples[(size_t) slot] = std::move (sample);

    // Bars, the loaded bit and playing apply only to a successful decode.
    if (samples[(size_t) slot] != nullptr)
    {
        setSlotLoopBars (slot, bars);
        loadedSlotsMask.fetch_or (slotBit (slot));
        playIfActive (slot, previousActive);
    }

    return slot;
}

juce::StringArray KovraAudioProcessor::getSamplePaths() const
{
    SamplePaths paths;
    // Room is reserved before bankLock is taken, so the copy under it does not allocate; the
    // StringArray is built after the lock is released.
    kovra::reserveRoom (paths, kovra::pathRoom);
    {
        const juce::ScopedLock bank (bankLock);
        kovra::assignWithinCapacity (paths, samplePaths);
    }
    return juce::StringArray (paths.data(), (int) paths.size());
}

SamplePtr KovraAudioProcessor::getActiveSample() const
{
    const juce::ScopedLock engine (engineLock);
    return activeSample;
}

std::pair<SamplePtr, FileSettings> KovraAudioProcessor::getActiveSampleInfo() const
{
    const juce::ScopedLock engine (engineLock);
    // With no active slot, -1, the settings come from the global portion code.
    return { activeSample, getSlotSettings (activeSlot.load()) };
}

//==============================================================================
FileSettings KovraAudioProcessor::getSlotSettings (int slot) const
{
    const juce::ScopedLock engine (engineLock);

    if (slot >= 0 && (size_t) slot < slotSettings.size())
        return slotSettings[(size_t) slot];

    // Out of range, including -1, the loop bars and portion start come from the global portion
    // code, and the other settings keep their defaults.
    const int code = portionCode.load();
    FileSettings settings;
    settings.loopBars = kovra::portionCodeLoopBars (code);
    settings.selectedPortion = kovra::portionCodeStart (code);
    return settings;
}

void KovraAudioProcessor::setSlotVolume (int slot, float volume)
{
    const juce::ScopedLock engine (engineLock);
    if (std::isfinite (volume) && slot >= 0 && (size_t) slot < slotSettings.size())
    {
        // Non-finite values are ignored and finite ones are clamped, e.g. 3.5 becomes 2.
        slotSettings[(size_t) slot].volume = juce::jlimit (0.0f, 2.0f, volume);
        lockedStateEdits.fetch_add (1);
    }
}

float KovraAudioProcessor::getSlotVolume (int slot) const
{
    const juce::ScopedLock engine (engineLock);
    // A slot out of range reads as volume 1.
    return (slot >= 0 && (size_t) slot < slotSettings.size()) ? slotSettings[(size_t) slot].volume : 1.0f;
}

void KovraAudioProcessor::setSlotPitch (int slot, float semitones)
{
    const juce::ScopedLock engine (engineLock);
    if (std::isfinite (semitones) && slot >= 0 && (size_t) slot < slotSettings.size())
    {
        // Clamped to one octave either way, e.g. 15 becomes 12.
        slotSettings[(size_t) slot].pitch = juce::jlimit (-12.0f, 12.0f, semitones);
        lockedStateEdits.fetch_add (1);
    }
}

void KovraAudioProcessor::setSlotLoopBars (int slot, int bars)
{
    const juce::ScopedLock engine (engineLock);
    if (slot < 0 || (size_t) slot >= slotSettings.size())
        return;

    auto& settings = slotSettings[(size_t) slot];
    settings.loopBars = normaliseLoopBars (bars);
    // The portion is snapped again, since the grid it lies on depends on the loop length.
    settings.selectedPortion = quantisedPortion (settings.loopBars, settings.selectedPortion,
                                                 kovra::portionCodeHalfGrid (portionCode.load()));
    lockedStateEdits.fetch_add (1);
}

void KovraAudioProcessor::setSlotPortion (int slot, double bars)
{
    const juce::ScopedLock engine (engineLock);
    if (slot < 0 || (size_t) slot >= slotSettings.size())
        return;

    auto& settings = slotSettings[(size_t) slot];
    settings.selectedPortion = quantisedPortion (settings.loopBars, bars, kovra::portionCodeHalfGrid (portionCode.load()));
    lockedStateEdits.fetch_add (1);
}

void KovraAudioProcessor::setEditedLoopBars (int bars)
{
    const juce::ScopedLock engine (engineLock);
    const int slot = editedSlot.load();

    // With an edited slot the change goes to its settings; with none, -1, it goes to the global
    // portion code.
    if (slot >= 0)
    {
        setSlotLoopBars (slot, bars);
        return;
    }

    const int code = portionCode.load();
    portionCode.store (kovra::encodePortionCode (normaliseLoopBars (bars), kovra::portionCodeStart (code),
                                                 kovra::portionCodeHalfGrid (code), matrixSlices.load(), triplet.load()));
}

void KovraAudioProcessor::setEditedPortion (double bars)
{
    const juce::ScopedLock engine (engineLock);
    const int slot = editedSlot.load();

    if (slot >= 0)
    {
        setSlotPortion (slot, bars);
        return;
    }

    const int code = portionCode.load();
    portionCode.store (kovra::encodePortionCode (kovra::portionCodeLoopBars (code), bars,
                                                 kovra::portionCodeHalfGrid (code), matrixSlices.load(), triplet.load()));
}

int KovraAudioProcessor::getEditedLoopBars() const
{
    return getSlotSettings (editedSlot.load()).loopBars;
}

void KovraAudioProcessor::requantizePortions (int slicesPerBar)
{
    const juce::ScopedLock engine (engineLock);
    // Half grid is chosen when the slice count equals the half-grid count for the current triplet
    // setting; any other count means the full grid.
    const bool halfGrid = slicesPerBar == kovra::grid::slicesPerBar (triplet.load(), true);
    const int code = portionCode.load();

    portionCode.store (kovra::encodePortionCode (kovra::portionCodeLoopBars (code), kovra::portionCodeStart (code),
                                                 halfGrid, matrixSlices.load(), triplet.load()));

    // Every slot's portion is snapped to the new grid, keeping its loop bars.
    for (auto& settings : slotSettings)
        settings.selectedPortion = quantisedPortion (settings.loopBars, settings.selectedPortion, halfGrid);
    lockedStateEdits.fetch_add (1);
}

void KovraAudioProcessor::setSlotColour (int slot, juce::uint32 argb)
{
    const juce::ScopedLock engine (engineLock);
    if (slot >= 0 && (size_t) slot < slotSettings.size())
    {
        // Zero means the default colour and stays zero; any other value gets full alpha, e.g.
        // 0x00336699 becomes 0xff336699.
        slotSettings[(size_t) slot].colour = argb == 0 ? 0u : (argb | 0xff000000u);
        lockedStateEdits.fetch_add (1);
    }
}

juce::Colour KovraAudioProcessor::getSlotColour (int slot) const
{
    const juce::ScopedLock engine (engineLock);
    if (slot >= 0 && (size_t) slot < slotSettings.size() && slotSettings[(size_t) slot].colour != 0)
        return juce::Colour (slotSettings[(size_t) slot].colour);
    // A slot out of range, or with colour 0, shows its index's default colour.
    return kovra::defaultColourForIndex (slot);
}

//==============================================================================
void KovraAudioProcessor::setKickSettings (KickSettings k)
{
    // A single non-finite field rejects the whole change.
    if (! std::isfinite (k.volume) || ! std::isfinite (k.in) || ! std::isfinite (k.out) || ! std::isfinite (k.pitch))
        return;

    k.volume = juce::jlimit (0.0f, 4.0f, k.volume);
    k.in = juce::jlimit (0.0f, 99.9f, k.in);
    // out stays at least 0.1 above in and at most 100, e.g. in 50 and out 40 give out 50.1.
    k.out = (k.in + 0.1f > k.out) ? k.in + 0.1f : std::min (k.out, 100.0f);
    k.pitch = juce::jlimit (-24.0f, 24.0f, k.pitch);
    // Trigger beats other than 2 or 4 fall back to 1.
    k.triggerBeats = (k.triggerBeats == 2 || k.triggerBeats == 4) ? k.triggerBeats : 1;

    const juce::ScopedLock engine (engineLock);

    // Kick state resets only when enabling, the in or out points or the trigger interval change;
    // volume and pitch changes keep it running.
    if (k.enabled != kickSettings.enabled || k.in != kickSettings.in || k.out != kickSettings.out
        || k.triggerBeats != kickSettings.triggerBeats)
        resetKickState();

    kickSettings = k;
    lockedStateEdits.fetch_add (1);
}

juce::Result KovraAudioProcessor::loadKick (const juce::File& file)
{
    return loadKick (file, kovra::entry::decodeFile (file).sample);
}

juce::Result KovraAudioProcessor::loadKick (const juce::File& file, SamplePtr sample)
{
    // A file without the wav extension is refused even when it decoded.
    if (! file.hasFileExtension ("wav") || sample == nullptr)
        return juce::Result::fail (kickLoadMessage);

    // The replaced kick and its path leave in sample and path, after the locks.
    auto path = file.getFullPathName();
    const BankEdit edit (*this);
    std::swap (kick, sample);
    std::swap (kickPath, path);
    resetKickState();
    return juce::Result::ok();
}

KickInfo KovraAudioProcessor::getKickInfo() const
{
    const juce::ScopedLock engine (engineLock);
    return { kick, kickSettings, kickPath };
}

//==============================================================================
juce::int64 KovraAudioProcessor::getSampleMemoryBytes() const
{
    // Under the locks only the addresses are copied; counting each Sample once runs after them.
    std::vector<std::pair<const Sample*, juce::int64>> held;
    // Reserved so the list rarely grows while the locks are held.
    held.reserve (1024);

    const auto count = [&] (const SamplePtr& sample)
    {
        // Bytes are channels times frames times the size of a float, e.g. 2 channels of 44100
        // frames give 352800.
        if (sample != nullptr)
            held.emplace_back (sample.get(), (juce::int64) sample->audio.getNumChannels() * sample->audio.getNumSamples()
                                                 * (juce::int64) sizeof (float));
    };

    // What the audio thread plays, swaps during a quantised launch and copies in at a MIDI
    // switch: the bank, the playing loop and the kick of this instance and of its partner. Only
    // these are read under its locks; they are a few dozen pointers.
    std::function<void (const KovraAudioProcessor&)> visitPlayed = [&] (const KovraAudioProcessor& p)
    {
        for (const auto& s : p.samples)
            count (s);
        count (p.activeSample);
        count (p.kick);

        if (p.partnerInstance != nullptr)
            visitPlayed (*p.partnerInstance);
    };

    // What keeps samples alive for the audio thread and for the history: the retained sets and
    // the snapshots. The audio thread never touches them; the window's edits replace them on
    // this thread, and a restore on a host's thread does so under the state lock.
    std::function<void (const KovraAudioProcessor&)> visitKept = [&] (const KovraAudioProcessor& p)
    {
        for (const auto* set : { &p.liveRetainedSet, &p.partnerRetainedSet })
        {
            for (const auto& s : set->samples)
                count (s);
            count (set->activeSample);
            count (set->kick);
        }

        for (const auto* snapshot : { p.beginSnapshot.get(), p.undoSnapshot.get(), p.redoSnapshot.get(),
                                      p.partnerUndoSnapshot.get(), p.partnerRedoSnapshot.get() })
        {
            if (snapshot == nullptr)
                continue;
            for (const auto& s : snapshot->samples)
                count (s);
            count (snapshot->kick);
        }

        if (p.partnerInstance != nullptr)
            visitKept (*p.partnerInstance);
    };

    // Preset instances are replaced under the state lock too, and the audio thread only reads
    // them, so they are walked under that lock alone: with many presets the walk is the longest part.
    std::function<void (const KovraAudioProcessor&)> visitPresets = [&] (const KovraAudioProcessor& p)
    {
        for (const auto& instance : p.localPresetInstances)
        {
            if (instance == nullptr)
                continue;
            visitPlayed (*instance);
            visitKept (*instance);
            visitPresets (*instance);
        }
    };

    {
        // stateLock covers the whole walk, while bankLock and engineLock are held only for the
        // played lists.
        const juce::ScopedLock state (stateLock);
        {
            const juce::ScopedLock bank (bankLock);
            const juce::ScopedLock engine (engineLock);
            visitPlayed (*this);
        }

        visitKept (*this);
        visitPresets (*this);
    }

    // A Sample held by several lists, e.g. the bank and the active loop, is counted once.
    std::unordered_set<const Sample*> seen;
    juce::int64 bytes = 0;
    for (const auto& [sample, size] : held)
        if (seen.insert (sample).second)
            bytes += size;
    return bytes;
}
