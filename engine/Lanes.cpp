/*
 * Implements the processor's step-lane editing: slice/repeat cells, reverse steps, file steps,
 * decay points and slice markers, plus changing bar count, triplet mode and start offset,
 * resetting and randomizing. Cells pack a slice field and a repeat field into one atomic int, so
 * single writes need no lock. Changes to grid shape take engineLock, then clear loop, capture,
 * voice and cursor state so playback never uses indices from the old layout, and most bump
 * laneGeneration. setTriplet swaps the live lanes with inactiveRhythm, so initInactiveRhythm must
 * fill that store with the other mode's defaults first.
 */
#include "engine/KovraAudioProcessor.h"
#include "engine/PortionCode.h"
#include "engine/StepCell.h"

#include <cmath>

int KovraAudioProcessor::getSlicesPerBar() const noexcept
{
    // Slices per bar come from the triplet flag together with the half-grid bit held in
    // portionCode.
    return kovra::grid::slicesPerBar (triplet.load(), kovra::portionCodeHalfGrid (portionCode.load()));
}

int KovraAudioProcessor::sliceCountIndex (int count) noexcept
{
    return kovra::grid::sliceCountIndex (count);
}

void KovraAudioProcessor::initMatrixCells() noexcept
{
    const int steps = workspaceBars.load() * kovra::grid::stepsPerBar (triplet.load());
    // jmax keeps the modulo below from dividing by zero if matrixSlices holds 0.
    const int slices = juce::jmax (1, matrixSlices.load());
    const bool halfGrid = kovra::portionCodeHalfGrid (portionCode.load());

    // Stops at laneSteps so a workspace longer than the lane never writes past cells.
    for (int i = 0; i < steps && i < kovra::laneSteps; ++i)
    {
        // Slices cycle through the matrix, each spanning two steps on the half grid; e.g. half
        // grid with 16 slices puts step 5 on slice 2 and step 33 on slice 0.
        const int slice = (halfGrid ? i / 2 : i) % slices;
        cells[(size_t) i].store (kovra::encodeCell (slice, halfGrid ? 3 : 2));
    }
}

void KovraAudioProcessor::initInactiveRhythm() noexcept
{
    const bool liveTriplet = triplet.load();
    // Builds the defaults for the grid that is not live, half grid included, because setTriplet
    // swaps this whole struct in.
    inactiveRhythm = InactiveRhythm {};
    inactiveRhythm.decayPoints.fill (0.5f);
    inactiveRhythm.matrix = kovra::grid::defaultSliceCount (! liveTriplet);
    // setTriplet compares reference with the half-grid slice count of the new mode to restore the
    // half-grid bit.
    inactiveRhythm.reference = kovra::grid::slicesPerBar (! liveTriplet, true);
    inactiveRhythm.quantize = 16;
    inactiveRhythm.offset = 0;

    for (int j = 0; j < kovra::laneSteps; ++j)
        inactiveRhythm.cells[(size_t) j] = kovra::encodeCell ((j / 2) % inactiveRhythm.matrix, 3);
}

namespace
{
// Smallest spacing setSliceMarker keeps between neighbouring markers.
constexpr double minMarkerGap = 0.0001;

/** The random source of the calling thread, seeded on its first use. */
juce::Random& laneRandom()
{
    // The lambda runs once per thread, so threads calling the randomizers never share one
    // generator.
    thread_local juce::Random random = []
    {
        juce::Random r;
        r.setSeedRandomly();
        return r;
    }();
    return random;
}

/** Writes value into one field of a cell, keeping the other field even against a concurrent capture. */
void writeCellField (std::atomic<int>& cell, int mask, int value) noexcept
{
    int old = cell.load();
    // On failure compare_exchange_weak reloads old, so the loop retries with the latest word; bits
    // outside mask are carried over from it, and value & mask keeps stray bits of value out.
    while (! cell.compare_exchange_weak (old, (old & ~mask) | (value & mask)))
    {
    }
}

using kovra::grid::fileStepsPerBar;
using kovra::grid::stepsPerBar;
} // namespace

void KovraAudioProcessor::setMatrixCell (int step, int slice, int repeat)
{
    if (step < 0 || step >= kovra::laneSteps)
        return;

    // One atomic store replaces both fields of the cell at once.
    cells[(size_t) step].store (kovra::encodeCell (slice, repeat));
}

void KovraAudioProcessor::setMatrixSlices (int count)
{
    const juce::ScopedLock engine (engineLock);

    const bool straightCount = count == 8 || count == 32 || count == 64;
    const bool tripletCount = count == 12 || count == 48;
    // Counts that do not belong to the current grid fall back to its default; e.g. 32 in triplet
    // mode becomes 24, 12 in straight mode becomes 16.
    const int mapped = triplet.load() ? (tripletCount ? count : 24) : (straightCount ? count : 16);

    // exchange returns the previous count, so an unchanged count skips the reset.
    if (matrixSlices.exchange (mapped) == mapped)
        return;

    // Portions are requantized to the new slices per bar before capture, voice and cursors are
    // cleared.
    requantizePortions (getSlicesPerBar());
    captureCommand.store (kovra::capture::idle);
    captureActive.store (false);
    resetVoice();
    currentSlice.store (-1);
    currentCell.store (-1);
    portionPhase.store (-1.0f);
}

double KovraAudioProcessor::getSliceMarker (int i) const noexcept
{
    const int count = matrixSlices.load();
    // Each slice count keeps its own marker table.
    const auto& table = sliceMarkers[(size_t) sliceCountIndex (count)];
    // The index is clamped to 0..count (and to the table), so marker count, the end marker, is
    // readable; e.g. count 16 and i 20 read entry 16.
    return table[(size_t) juce::jlimit (0, juce::jlimit (0, kovra::markerEntries - 1, count), i)].load();
}

void KovraAudioProcessor::setSliceMarker (int i, double position)
{
    const int count = matrixSlices.load();

    // Marker 0 and marker count stay fixed; only inner markers move, and i + 1 must lie inside the
    // table.
    if (i < 1 || i >= count || i + 1 >= kovra::markerEntries || ! std::isfinite (position))
        return;

    auto& table = sliceMarkers[(size_t) sliceCountIndex (count)];
    const double lower = table[(size_t) i - 1].load() + minMarkerGap;
    const double upper = table[(size_t) i + 1].load() - minMarkerGap;
    // The new marker stays between its neighbours with minMarkerGap on each side; e.g. neighbours
    // 0.2 and 0.4 with position 0.5 store 0.3999. If the neighbours are closer than two gaps, the
    // lower bound wins.
    table[(size_t) i].store (juce::jmax (lower, juce::jmin (position, upper)));
}

void KovraAudioProcessor::setDecaySettings (DecaySettings settings)
{
    // A single non-finite field rejects the whole settings.
    for (const float field : { settings.attackMs, settings.releaseMs, settings.sustain, settings.minMs, settings.maxMs })
        if (! std::isfinite (field))
            return;

    settings.attackMs = juce::jlimit (0.0f, 2000.0f, settings.attackMs);
    settings.releaseMs = juce::jlimit (0.0f, 2000.0f, settings.releaseMs);
    settings.sustain = juce::jlimit (0.0f, 1.0f, settings.sustain);
    settings.minMs = juce::jlimit (1.0f, 4000.0f, settings.minMs);
    // maxMs is raised to minMs when below it; e.g. min 50 and max 20 give max 50.
    settings.maxMs = settings.maxMs < settings.minMs ? settings.minMs : juce::jmin (settings.maxMs, 4000.0f);

    // Clamping happens before the lock, so the lock only covers the copy and the edit count.
    const juce::ScopedLock engine (engineLock);
    decaySettings = settings;
    lockedStateEdits.fetch_add (1);
}

DecaySettings KovraAudioProcessor::getDecaySettings() const
{
    const juce::ScopedLock engine (engineLock);
    return decaySettings;
}

void KovraAudioProcessor::setDecayPoint (int point, float level)
{
    if (point < 0 || point >= kovra::lanePoints || ! std::isfinite (level))
        return;

    decayPoints[(size_t) point].store (juce::jlimit (0.0f, 1.0f, level));
}

float KovraAudioProcessor::getDecayPoint (int point) const noexcept
{
    // Out-of-range indices read the nearest end point.
    return decayPoints[(size_t) juce::jlimit (0, kovra::lanePoints - 1, point)].load();
}

float KovraAudioProcessor::getDecayValueAt (double beats) const noexcept
{
    const int bars = workspaceBars.load();
    const int points = bars * 64;
    // One cycle is the whole workspace at 4 beats per bar, with 64 decay points per bar.
    const double cycles = beats / (bars * 4.0);
    double x = (cycles - std::floor (cycles)) * points;

    // A tiny negative position can round its fraction up to exactly 1.
    if (x >= points)
        x = 0.0;

    const int i = (int) x;
    const float a = getDecayPoint (i);
    // wrapIndex makes the last point interpolate towards point 0. E.g. 2 bars and 9 beats: cycles
    // 1.125, x = 0.125 * 128 = 16, exactly point 16.
    const float b = getDecayPoint (kovra::wrapIndex (i + 1, points));
    return a + (b - a) * (float) (x - i);
}

void KovraAudioProcessor::setWorkspaceBars (int bars)
{
    const juce::ScopedLock engine (engineLock);

    // Any count other than 1 or 4 becomes 2.
    const int mapped = (bars == 1 || bars == 4) ? bars : 2;

    if (workspaceBars.exchange (mapped) == mapped)
        return;

    editLoopBar.store (-1);
    playingLoopBar.store (-1);
    clearLoopState();
    idleCaptureWords();
    // noTick marks the step ticks as unset so the next block computes them afresh.
    captureStepTick = noTick;
    voiceCode = -1;
    currentStep.store (-1);
    lanePhase.store (-1.0f);
    currentFileStep.store (-1);
    fileStepTick = noTick;
}

void KovraAudioProcessor::setTriplet (bool on)
{
    const juce::ScopedLock engine (engineLock);

    if (triplet.load() == on)
        return;

    // Each triplet mode keeps its own rhythm: every lane is swapped with the stored one rather
    // than converted.
    auto& stored = inactiveRhythm;
    kovra::swapLaneWords (cells, stored.cells);
    kovra::swapLaneWords (reverseSteps, stored.reverseSteps);
    kovra::swapLaneWords (fileSteps, stored.fileSteps);
    kovra::swapLaneWords (decayPoints, stored.decayPoints);
    kovra::swapLaneWords (trailX, stored.trailX);
    kovra::swapLaneWords (trailY, stored.trailY);

    // exchange puts the stored value live and hands the old live value back to the store.
    stored.matrix = matrixSlices.exchange (stored.matrix);
    stored.quantize = mouseQuantize.exchange (stored.quantize);
    stored.offset = startOffset.exchange (stored.offset);
    const int oldCode = portionCode.load();
    const bool oldTriplet = triplet.load();

    triplet.store (on);

    // The half-grid bit of the incoming rhythm is recovered from the reference saved with it.
    const bool halfGrid = stored.reference == kovra::grid::slicesPerBar (on, true);
    portionCode.store (kovra::withPortionCodeHalfGrid (oldCode, halfGrid));
    // The outgoing rhythm records the slice count matching its mode and half-grid bit.
    stored.reference = oldTriplet ? (kovra::portionCodeHalfGrid (oldCode) ? 12 : 24)
                                  : (kovra::portionCodeHalfGrid (oldCode) ? 8 : 16);

    idleCaptureWords();
    forgetRenderedPattern();
    clearLoopState();
    appliedStartOffset = -1;
    editLoopBar.store (-1);
    playingLoopBar.store (-1);
    currentStep.store (-1);
    currentSlice.store (-1);
    currentCell.store (-1);
    currentFileStep.store (-1);
    portionPhase.store (-1.0f);

    laneGeneration.fetch_add (1);
}

int KovraAudioProcessor::commitStartOffset()
{
    const ScopedEditTransaction transaction (*this);
    const juce::ScopedLock state (stateLock);
    const juce::ScopedLock bank (bankLock);
    const juce::ScopedLock engine (engineLock);

    const bool isTriplet = triplet.load();
    const int bars = workspaceBars.load();
    const int steps = bars * stepsPerBar (isTriplet);
    const int fileStepCount = bars * fileStepsPerBar (isTriplet);
    const int points = bars * 64;
    // wrapIndex brings the offset into 0..steps - 1; zero means the lanes are already in place.
    const int offset = kovra::wrapIndex (startOffset.load(), steps);

    if (offset == 0)
        return 0;

    // File steps span two steps, so only an even rotation keeps them whole.
    const int rotation = kovra::wrapIndex (offset + (offset & 1), steps);

    kovra::rotateIntLane (cells, steps, rotation);
    kovra::rotateBoolLane (reverseSteps, steps, rotation);
    // Each file step covers two steps, so it rotates by half.
    kovra::rotateIntLane (fileSteps, fileStepCount, rotation / 2);

    // Steps convert to decay points at 64 points per bar; e.g. with 16 steps per bar a rotation of
    // 4 shifts 16 points.
    const double pointShift = rotation * 64.0 / stepsPerBar (isTriplet);
    kovra::rotateFloatLane (decayPoints, points, pointShift);
    kovra::rotateFloatLane (trailX, points, pointShift);
    kovra::rotateFloatLane (trailY, points, pointShift);

    startOffset.store (0);
    idleCaptureWords();
    captureStepTick = noTick;
    fileStepTick = noTick;
    voiceCode = -1;
    voiceActive = false;
    fileLaneKey = -1;
    clearLoopState();
    playingLoopBar.store (-1);
    appliedStartOffset = -1;
    laneGeneration.fetch_add (1);
    // Returns the rotation applied, which can differ from the stored offset by one step.
    return rotation;
}

void KovraAudioProcessor::resetPattern()
{
    pendingLocalPreset.store (-1);
    editLoopBar.store (-1);
    playingLoopBar.store (-1);
    startOffset.store (0);

    // The sample that stops playing leaves in previousActive, after the locks.
    SamplePtr previousActive;
    const BankEdit edit (*this);
    clearLoopState();
    idleCaptureWords();

    initMatrixCells();
    // With random false every reverse step is cleared.
    randomizeReverseLane (false, false);

    reverseLaneEnabled.store (true);
    sliceOrderEnabled.store (true);
    repeatEnabled.store (true);

    // Only the points of the current workspace are reset to full level.
    for (int i = 0; i < workspaceBars.load() * 64; ++i)
        decayPoints[(size_t) i].store (1.0f);
    decayValue.store (1.0f);

    clearFileTrajectory();
    fillFileSequence();

    fileSequenceEnabled.store (false);
    decayLaneEnabled.store (false);

    const int slot = editedSlot.load();
    // The edited slot's sample becomes active, or null when the slot is out of range.
    previousActive = std::exchange (activeSample, (slot >= 0 && (size_t) slot < samples.size()) ? samples[(size_t) slot] : nullptr);
    activeSlot.store (slot);
    currentFileStep.store (-1);
    fileStepPhase.store (0.0f);
    activeLocalPreset.store (-1);

    resetVoice();
    currentSlice.store (-1);
    fileStepTick = noTick;

    laneGeneration.fetch_add (1);
}

void KovraAudioProcessor::randomizeMatrix (bool repeats, bool random, bool slow)
{
    auto& rng = laneRandom();
    const int steps = workspaceBars.load() * stepsPerBar (triplet.load());
    // In slow random mode pairs of steps share one value.
    const int group = (random && slow) ? 2 : 1;
    const bool halfGrid = kovra::portionCodeHalfGrid (portionCode.load());
    const int slices = juce::jmax (1, matrixSlices.load());

    for (int s = 0; s < steps; s += group)
    {
        // Repeat mode writes a random repeat 0..5 or the grid default; otherwise the slice field
        // gets a random slice or the same sequence initMatrixCells uses.
        const int word = repeats ? kovra::encodeCell (0, random ? rng.nextInt (6) : (halfGrid ? 3 : 2))
                                 : kovra::encodeCell (random ? rng.nextInt (slices) : (halfGrid ? s / 2 : s) % slices, 0);
        const int mask = repeats ? kovra::cellRepeatMask : kovra::cellSliceMask;

        for (int k = 0; k < group && s + k < steps; ++k)
            writeCellField (cells[(size_t) (s + k)], mask, word);
    }
}

void KovraAudioProcessor::randomizeReverseLane (bool random, bool slow)
{
    auto& rng = laneRandom();
    const int steps = workspaceBars.load() * stepsPerBar (triplet.load());
    const int group = (random && slow) ? 2 : 1;

    for (int s = 0; s < steps; s += group)
    {
        const bool reversed = random && rng.nextBool();

        for (int k = 0; k < group && s + k < steps; ++k)
            reverseSteps[(size_t) (s + k)].store (reversed);
    }
}

void KovraAudioProcessor::randomizeDecayLane (bool slow)
{
    auto& rng = laneRandom();
    const bool isTriplet = triplet.load();
    const bool fine = mouseQuantize.load() == 16;
    // Segment length follows the grid and whether mouse quantize is 16; e.g. straight at 16 gives
    // 16 segments of 4 points per bar, and slow halves that to 8 segments of 8.
    int segmentsPerBar = isTriplet ? (fine ? 24 : 12) : (fine ? 16 : 8);

    if (slow)
        segmentsPerBar /= 2;

    for (int i = 0; i < segmentsPerBar * workspaceBars.load(); ++i)
    {
        const float level = rng.nextFloat();
        // Capped at lanePoints so a long workspace stays in the lane.
        const int last = juce::jmin ((i + 1) * 64 / segmentsPerBar, kovra::lanePoints);

        for (int p = i * 64 / segmentsPerBar; p < last; ++p)
            decayPoints[(size_t) p].store (level);
    }
}

void KovraAudioProcessor::randomizeFileSequence (bool slow)
{
    auto& rng = laneRandom();
    const int highest = getHighestFileIndex();
    const int fileStepCount = workspaceBars.load() * fileStepsPerBar (triplet.load());
    const int block = slow ? 2 : 1;

    for (int s = 0; s < fileStepCount; s += block)
    {
        // File indices are drawn uniformly from 0 to the highest index inclusive.
        const int file = rng.nextInt (highest + 1);

        for (int k = 0; k < block && s + k < fileStepCount; ++k)
            setFileStep (s + k, file);
    }
}

void KovraAudioProcessor::fillFileSequence()
{
    const int fileStepCount = workspaceBars.load() * fileStepsPerBar (triplet.load());
    // The edited slot is clamped to file indices 0..15.
    const int file = juce::jlimit (0, 15, editedSlot.load());

    for (int i = 0; i < fileStepCount; ++i)
        setFileStep (i, file);
}

void KovraAudioProcessor::clearLoopState() noexcept
{
    activeLoopBar = -1;
    loopStepTick = noTick;
    loopExitOffset = 0.0;
}

void KovraAudioProcessor::forgetRenderedPattern() noexcept
{
    // -1 and noTick mark each cached render key and tick as unset.
    captureStepTick = noTick;
    voiceCode = -1;
    voiceActive = false;
    portionKey = -1;
    fileStepTick = noTick;
    fileLaneKey = -1;
}
