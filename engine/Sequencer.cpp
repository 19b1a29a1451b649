#include "engine/KovraAudioProcessor.h"
#include "engine/PortionCode.h"
#include "engine/StepCell.h"

#include <cmath>
#include <optional>

namespace
{
using TryLock = juce::GenericScopedTryLock<juce::CriticalSection>;

constexpr double tickEpsilon = 0.00000001;

// Positions land a hair below a boundary through rounding; the epsilon keeps them on it.
inline juce::int64 tick (double x) noexcept { return (juce::int64) std::floor (x + tickEpsilon); }
inline double frac (double x) noexcept { return x - std::floor (x); }


// A non-finite tempo counts as absent.
inline double clampTempo (double bpm) noexcept
{
    return std::isfinite (bpm) ? juce::jlimit (20.0, 300.0, bpm) : 120.0;
}

// Hosts report beat positions rounded to a tick grid (1/1920 of a beat is common, 1/960
// not rare) while their sample positions are exact.
constexpr double hostRoundingBeats = 1.0 / 960.0;

inline bool isUsableHostTempo (double bpm) noexcept
{
    return std::isfinite (bpm) && bpm >= 1.0 && bpm <= 1000.0;
}
} // namespace

//==============================================================================
void KovraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const TryLock state (stateLock);
    const TryLock bank (bankLock);
    const TryLock engine (engineLock);
    const int numSamples = buffer.getNumSamples();

    if (! (state.isLocked() && bank.isLocked() && engine.isLocked()))
    {
        buffer.clear();
        midi.clear();
        skippedSamples += numSamples;
        lockSilencedBlocks.fetch_add (1);
        return;
    }

    hostBlock = &buffer;
    splitPoint = 0;

    for (const auto event : midi)
    {
        const auto* data = event.data;

        if (event.numBytes != 3 || (data[0] & 0xf0) != 0x90 || data[2] == 0)
            continue;

        const int position = std::max (0, event.samplePosition);

        if (position >= numSamples)
            continue;

        renderUpTo (position);
        requestLocalPresetSwitch (data[1]);
    }

    renderUpTo (numSamples);
    midi.clear();
    hostBlock = nullptr;
    publishScopeBlock (numSamples);
}

void KovraAudioProcessor::renderUpTo (int sample) noexcept
{
    if (hostBlock == nullptr || sample <= splitPoint)
        return;

    // Views reference the host's channels: at most two, so building one never allocates.
    juce::AudioBuffer<float> view (hostBlock->getArrayOfWritePointers(), hostBlock->getNumChannels(),
                                   splitPoint, sample - splitPoint);
    renderBlock (view, scratchMidi, splitPoint);
    splitPoint = sample;
}

void KovraAudioProcessor::requestLocalPresetSwitch (int preset) noexcept
{
    if (preset < 0 || preset >= numLocalPresets || localPresetInstances[(size_t) preset] == nullptr)
        return;

    if (switchFromPreset && pendingLocalPreset.load() == preset)
        return;

    switchFromPreset = true;
    pendingLocalPreset.store (preset);
    switchScheduled = false;
}

//==============================================================================
KovraAudioProcessor::SliceRates KovraAudioProcessor::computeSliceRates (double bps) noexcept
{
    const int slot = activeSlot.load();
    double portion = 0.0;
    float pitch = 0.0f;
    int loopBars = 1;

    if (slot >= 0 && (size_t) slot < slotSettings.size())
    {
        const auto& settings = slotSettings[(size_t) slot];
        portion = settings.selectedPortion;
        pitch = settings.pitch;
        loopBars = juce::jmax (1, settings.loopBars);
    }

    const int slices = matrixSlices.load();
    const bool halfGrid = kovra::portionCodeHalfGrid (portionCode.load());
    const int key = kovra::encodePortionCode (loopBars, portion, halfGrid, slices, triplet.load()) + slices * 256;

    if (key != portionKey)
    {
        voiceCode = -1;
        captureStepTick = noTick;
        voiceActive = false;
        portionKey = key;
    }

    const double samplesPerLoopBar = activeSample != nullptr ? (double) activeSample->audio.getNumSamples() / loopBars : 1.0;

    SliceRates rates;
    rates.windowLength = samplesPerLoopBar * slices / getSlicesPerBar();
    rates.windowStart = portion * samplesPerLoopBar;
    rates.rate = std::pow (2.0, pitch / 12.0) * samplesPerLoopBar * bps / 4.0;
    return rates;
}

double KovraAudioProcessor::getDecayGain (double ms) const noexcept
{
    const double attack = voiceEnvelope.attackMs;

    if (attack > 0.0 && ms < attack)
        return juce::jlimit (0.0, 1.0, ms / attack);

    return 1.0 - (1.0 - voiceEnvelope.sustain) * juce::jlimit (0.0, 1.0, (ms - attack) / voiceDecayMs);
}

//==============================================================================
double KovraAudioProcessor::followHostTransport (double hostBeats, std::optional<juce::int64> hostSample, double bps) noexcept
{
    const double running = expectedHostBeats + (double) skippedSamples * bps;
    const double drift = std::abs (hostBeats - running);
    const double tolerance = hostRoundingBeats + 2.0 * bps;
    bool continuous = hostPositionExpected;
    bool reanchor = false;

    if (continuous && hostSample.has_value() && expectedHostSample.has_value())
    {
        // The host's sample position is exact: it alone tells a relocation from a tempo map
        // the block cannot see, which only moves the beats against the samples.
        continuous = *hostSample == *expectedHostSample + skippedSamples;
        reanchor = drift > tolerance;
    }
    else if (continuous)
    {
        // Beats alone: anything beyond the rounding is a jump. Drift past half of it is taken
        // up quietly, so a tempo ramp never grows into one.
        continuous = drift <= tolerance;
        reanchor = drift > 0.5 * tolerance;
    }

    if (! continuous)
    {
        clearLoopState();
        switchScheduled = false;
        captureStepTick = noTick;
        voiceCode = -1;
        resetKickState();
        resetClickState();
        fileStepTick = noTick;
        return hostBeats;
    }

    return reanchor ? hostBeats : running;
}

void KovraAudioProcessor::renderBlock (juce::AudioBuffer<float>& view, juce::MidiBuffer& scratch, int startSample) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    if (! view.hasBeenCleared())
        view.clear();
    scratch.clear();

    const TryLock state (stateLock);
    if (! state.isLocked())
        return;
    const TryLock bank (bankLock);
    if (! bank.isLocked())
        return;
    const TryLock engine (engineLock);
    if (! engine.isLocked())
        return;

    const int length = view.getNumSamples();
    const double sampleRate = outputSampleRate;

    // Tempo and transport
    double bpm = clampTempo (tempo.load());
    bool playingNow = playing.load();
    bool sync = false;
    double pos = transportBeats;
    std::optional<juce::int64> hostSample;

    if (wrapperType != wrapperType_Standalone)
    {
        if (auto* head = getPlayHead())
        {
            if (const auto info = head->getPosition())
            {
                const bool hostPlaying = info->getIsPlaying();

                if (wrapperType == wrapperType_VST3)
                {
                    // The transport follows the host's start and stop edges; between edges the
                    // user's own PLAY state stands.
                    if (! hostPlayingKnown || hostPlaying != hostWasPlaying)
                        playing.store (hostPlaying);

                    hostPlayingKnown = true;
                    hostWasPlaying = hostPlaying;
                    playingNow = playing.load() && hostPlaying;
                }

                const auto ppq = info->getPpqPosition();

                if (ppq.hasValue() && std::isfinite (*ppq))
                {
                    sync = true;
                    playingNow = playingNow && hostPlaying;

                    // The host's own tempo, unclamped: positions must advance exactly as the host's do.
                    if (const auto hostBpm = info->getBpm(); hostBpm.hasValue() && isUsableHostTempo (*hostBpm))
                        bpm = *hostBpm;

                    const double beatsPerSample = bpm / (sampleRate * 60.0);
                    if (const auto timeInSamples = info->getTimeInSamples(); timeInSamples.hasValue())
                        hostSample = *timeInSamples + startSample;

                    pos = followHostTransport (*ppq + startSample * beatsPerSample, hostSample, beatsPerSample);
                }
            }
        }
    }

    hostSync.store (sync);
    effectiveTempo.store (bpm);
    double bps = bpm / (sampleRate * 60.0);
    const bool wasPlayingBefore = std::exchange (wasPlaying, playingNow);

    // Pending local-preset switch at its quantised sample
    if (pendingLocalPreset.load() >= 0 && (switchFromPreset || partnerInstance != nullptr))
    {
        if (! playingNow || launchMode.load() == 0)
        {
            applyPendingSwitch();
        }
        else
        {
            const double quantum = launchMode.load() == 2 ? 4.0 : 1.0;

            if (! switchScheduled)
            {
                if (switchFromPreset)
                {
                    switchTargetBeat = std::ceil (pos / quantum - tickEpsilon) * quantum;
                }
                else
                {
                    // A launch less than half a sample after a boundary of a running transport
                    // still takes that boundary.
                    const double halfSample = wasPlayingBefore ? bps / 2.0 : 0.0;
                    switchTargetBeat = (std::floor ((pos - halfSample) / quantum + tickEpsilon) + 1.0) * quantum;
                }

                switchScheduled = true;
            }

            const double samplesToTarget = std::ceil ((switchTargetBeat - pos) / bps - 0.0000001);

            if (samplesToTarget <= 0.0)
            {
                applyPendingSwitch();
            }
            else if (samplesToTarget < length)
            {
                const int n = (int) samplesToTarget;
                juce::AudioBuffer<float> first (view.getArrayOfWritePointers(), view.getNumChannels(), 0, n);
                renderBlock (first, scratch, startSample);
                applyPendingSwitch();
                juce::AudioBuffer<float> rest (view.getArrayOfWritePointers(), view.getNumChannels(), n, length - n);
                renderBlock (rest, scratch, startSample + n);
                return;
            }
        }
    }

    if (! sync)
    {
        bpm = clampTempo (tempo.load());
        bps = bpm / (sampleRate * 60.0);
        effectiveTempo.store (bpm);
        expectedHostBeats = -1.0;
        hostPositionExpected = false;
        expectedHostSample.reset();
    }
    else
    {
        expectedHostBeats = pos + length * bps;
        hostPositionExpected = true;
        expectedHostSample.reset();
        if (hostSample.has_value())
            expectedHostSample = *hostSample + length;
    }

    skippedSamples = 0;

    if (! playingNow)
    {
        beatPhase.store (-1.0f);
        for (int i = 0; i < length; ++i)
            pushScopeSample (0.0f);
        ringtracerPhase.store (-1.0f);
        ringtracerCursorFile.store (-1);
        transportPhase.store (-1.0f);
        clearLoopState();
        playingLoopBar.store (-1);
        appliedStartOffset = -1;
        offsetStepTick = noTick;
        lastOutput = {};
        resetKickState();
        captureStepTick = noTick;
        voiceCode = -1;
        resetClickState();
        voiceActive = false;
        currentStep.store (-1);
        currentSlice.store (-1);
        currentCell.store (-1);
        currentFileStep.store (-1);
        portionPhase.store (-1.0f);
        lanePhase.store (-1.0f);
        captureActive.store (false);
        fileStepTick = noTick;
        if (! sync)
            transportBeats = 0.0;
        return;
    }

    renderPlaying (view, pos, bps);
}

//==============================================================================
void KovraAudioProcessor::renderPlaying (juce::AudioBuffer<float>& view, double startPos, double bps) noexcept
{
    const int length = view.getNumSamples();
    const int outputChannels = juce::jmin (2, view.getNumChannels());
    const double sampleRate = outputSampleRate;

    const bool isTriplet = triplet.load();
    const int bars = workspaceBars.load();
    const int stepsPerBeat = kovra::grid::stepsPerBeat (isTriplet);
    const int stepsPerBar = kovra::grid::stepsPerBar (isTriplet);
    const int steps = stepsPerBar * bars;
    const int fileStepCount = kovra::grid::fileStepsPerBar (isTriplet) * bars;
    const int points = kovra::grid::pointsPerBar * bars;
    const double workspaceBeats = (double) kovra::grid::beatsPerBar * bars;
    const double fileStepBeats = (double) kovra::grid::beatsPerBar / kovra::grid::fileStepsPerBar (isTriplet);
    const int slices = juce::jmax (1, matrixSlices.load());
    const bool halfGrid = kovra::portionCodeHalfGrid (portionCode.load());
    const int mq = mouseQuantize.load();
    const int quantum = (mq == 4 || mq == 8) ? 16 / mq : 1;
    const double smoothing = 1.0 - std::exp (-1.0 / (0.005 * sampleRate));
    const int crossfadeLength = juce::jmax (1, (int) (0.003 * sampleRate));
    const double tripletFactor = isTriplet ? 2.0 / 3.0 : 1.0;

    const bool fileSequence = fileSequenceEnabled.load();
    const int laneKey = bars * 2048 + (fileSequence ? 1 : 0);
    if (laneKey != fileLaneKey)
    {
        fileLaneKey = laneKey;
        fileStepTick = noTick;
    }

    auto rates = computeSliceRates (bps);

    // The envelope runs per sample; its unit conversions are taken as factors once per view.
    EnvelopeClock clock { 1.0 / bps, 1000.0 / sampleRate, 1.0 / rates.rate };
    double offsetBeats = (double) appliedStartOffset / stepsPerBeat;

    const auto slotVolume = [this] () noexcept
    {
        const int slot = activeSlot.load();
        return (slot >= 0 && (size_t) slot < slotSettings.size()) ? slotSettings[(size_t) slot].volume : 1.0f;
    };
    float targetSlotGain = slotVolume();

    float* const* out = view.getArrayOfWritePointers();
    double pos = startPos;

    int step = 0, slice = 0, repeat = 2, fileStep = currentFileStep.load();
    double lastLanePos = 0.0, transportPos = 0.0;
    float fileProgress = fileStepPhase.load(), decayNow = decayValue.load();
    bool decayFromLane = false;
    double decayLanePos = 0.0;
    const auto decayValueNow = [&] () noexcept { return decayFromLane ? getDecayValueAt (decayLanePos) : decayNow; };

    // Settings read once per view; a change lands at the next block.
    const bool followSliceOrder = sliceOrderEnabled.load();
    const bool dual = dualSlices.load();
    const bool reverseLane = reverseLaneEnabled.load();
    const bool followRepeats = repeatEnabled.load();
    const bool envelope = decayLaneEnabled.load();
    std::array<double, 8> periods {};
    for (int r = 0; r < 8; ++r)
        periods[(size_t) r] = std::ldexp (0.0625, r) * tripletFactor;

    for (int i = 0; i < length; ++i, pos = startPos + (i * bps))
    {
        // 1. Start offset, applied at step boundaries
        const auto stepTick = tick (pos * stepsPerBeat);

        if (appliedStartOffset < 0 || stepTick != offsetStepTick)
        {
            offsetStepTick = stepTick;
            const int offset = kovra::wrapIndex (startOffset.load(), steps);

            if (offset != appliedStartOffset)
            {
                const int previous = appliedStartOffset;
                appliedStartOffset = offset;
                offsetBeats = (double) offset / stepsPerBeat;
                captureStepTick = noTick;
                voiceCode = -1;
                voiceActive = false;
                fileStepTick = noTick;
                crossfadeFrom = lastOutput;
                crossfadeSamples = previous < 0 ? 0 : crossfadeLength;
            }
        }

        // 2. Edit-loop bar and lane position
        int loopBar = editLoopBar.load();
        if (loopBar >= bars || loopBar < -1)
            loopBar = -1;

        if (stepTick != loopStepTick)
        {
            loopStepTick = stepTick;

            if (loopBar >= 0 && loopBar != activeLoopBar)
            {
                activeLoopBar = loopBar;
                loopStartStep = stepTick;
            }
            else if (loopBar < 0 && activeLoopBar >= 0 && (stepTick - loopStartStep) % stepsPerBar == 0)
            {
                loopExitOffset = (activeLoopBar + 1) * 4.0 - (double) (stepTick + appliedStartOffset) / stepsPerBeat;
                activeLoopBar = -1;
            }
        }

        double lanePos;
        if (activeLoopBar >= 0)
        {
            const auto barsIntoLoop = (stepTick - loopStartStep) / stepsPerBar;
            lanePos = activeLoopBar * 4.0
                      + juce::jmax (0.0, pos - (double) loopStartStep / stepsPerBeat - 4.0 * (double) barsIntoLoop);
        }
        else
        {
            lanePos = offsetBeats + pos + loopExitOffset;
        }

        // 3. Transport phase follows the lane once a loop has bent it
        transportPos = (activeLoopBar < 0 && loopExitOffset == 0.0) ? pos : lanePos;
        lastLanePos = lanePos;

        // 4. FILE SEQ stepping
        if (fileSequence)
        {
            const double fileStepPosition = lanePos / fileStepBeats;
            const auto fileTick = tick (fileStepPosition);
            fileStep = kovra::wrapIndex (fileTick, fileStepCount);

            if (fileTick != fileStepTick)
            {
                const bool enteredAtStart = fileStepTick != noTick
                                            || std::abs (fileStepPosition - (double) fileTick) <= bps / fileStepBeats + tickEpsilon;
                fileStepTick = fileTick;

                const int cursorFile = ringtracerCursorFile.load();
                const int captureFile = fileCaptureIndex.load();

                if (cursorFile >= 0 && enteredAtStart)
                    fileSteps[(size_t) fileStep].store (juce::jmin (cursorFile, 15));
                else if (captureFile >= 0 && enteredAtStart)
                    setFileStep (fileStep, captureFile);

                const int slot = fileSteps[(size_t) fileStep].load();
                const SamplePtr* slotSample = (slot >= 0 && (size_t) slot < samples.size()) ? &samples[(size_t) slot] : nullptr;
                const bool slotChanged = activeSlot.exchange (slot) != slot;

                if (slotChanged || (slotSample != nullptr ? *slotSample : SamplePtr()) != activeSample)
                {
                    // The retained set still holds the sample dropped here, so it is never freed on this thread.
                    if (slotSample != nullptr)
                        activeSample = *slotSample;
                    else
                        activeSample.reset();
                    voiceCode = -1;
                    voiceActive = false;
                    rates = computeSliceRates (bps);
                    clock.samplesPerFileSample = 1.0 / rates.rate;
                    targetSlotGain = slotVolume();
                }
            }

            fileProgress = (float) juce::jlimit (0.0, 1.0, frac (fileStepPosition));
        }

        // 5. Workspace phase and the Ringtracer trail
        // The phases are published once per view; within it only recording needs them.
        const auto lanePhaseNow = [&] () noexcept { return frac (lanePos / workspaceBeats); };
        const int cursorFile = fileSequence ? ringtracerCursorFile.load() : -1;

        if (cursorFile >= 0)
        {
            const int point = juce::jlimit (0, points - 1, (int) (bars * lanePhaseNow() * 64.0));
            trailX[(size_t) point].store (ringtracerCursorX.load());
            trailY[(size_t) point].store (ringtracerCursorY.load());
        }

        // 6. Decay value: recorded, or read from the lane. Only a trigger and the published
        // output use it, so the lane is interpolated when one of them asks.
        const float capture = decayCaptureValue.load();
        decayFromLane = ! (capture >= 0.0f);
        if (decayFromLane)
        {
            decayLanePos = lanePos;
        }
        else
        {
            const float level = juce::jmin (capture, 1.0f);
            const int point = juce::jlimit (0, points - 1, (int) (lanePhaseNow() * points));
            if (std::isfinite (capture))
                decayPoints[(size_t) point].store (level);
            decayNow = level;
        }

        // 7. Slot volume
        slotGain += (float) ((targetSlotGain - slotGain) * smoothing);

        // 8. Step and captures, once per new step
        step = kovra::wrapIndex (tick (lanePos * stepsPerBeat), steps);

        if (stepTick != captureStepTick)
        {
            captureStepTick = stepTick;
            const int command = captureCommand.load();
            const bool onQuantum = step % quantum == 0;

            if (command >= 0 && onQuantum)
            {
                for (int k = 0; k < quantum; ++k)
                {
                    auto& cell = cells[(size_t) ((step + k) % steps)];
                    int old = cell.load();
                    int replacement;

                    do
                    {
                        const int slicePart = (command & 1024) ? (old & kovra::cellSliceMask) : (command & kovra::cellSliceMask);
                        const int repeatPart = (command & 512) ? (old & kovra::cellRepeatMask) : (command & kovra::cellRepeatMask);
                        replacement = slicePart | repeatPart;
                    }
                    while (! cell.compare_exchange_weak (old, replacement));
                }
            }

            if (onQuantum)
                currentCell.store (cells[(size_t) step].load());

            captureActive.store (command >= 0);
        }

        // 9. Slice, direction and repeat of the step
        const int cell = cells[(size_t) step].load();
        slice = followSliceOrder ? kovra::cellSlice (cell) : (halfGrid ? step / 2 : step);
        if (slice >= slices)
            slice %= slices;
        if (dual)
            slice &= ~1;
        const bool reversed = reverseLane && reverseSteps[(size_t) step].load();
        repeat = followRepeats ? kovra::cellRepeat (cell) : 2;
        const int code = repeat * 16 + (slice >> 4) * 128 + (reversed ? 512 : 0) + (slice & 15);

        // 10. Trigger on a new code, or on the retrigger grid of an unchanged one
        if (activeSample == nullptr)
        {
            voiceActive = false;
        }
        else
        {
            const double period = periods[(size_t) repeat];

            if (! (code == voiceCode && pos + tickEpsilon < triggerBeat + period))
            {
                triggerBeat = code == voiceCode ? triggerBeat + period : pos;
                voiceCode = code;
                voicePeriod = period;
                voiceStart = getSliceMarker (slice) * rates.windowLength + rates.windowStart;
                voiceEnd = getSliceMarker (slice + (dual ? 2 : 1)) * rates.windowLength + rates.windowStart;
                voiceEnvelope = decaySettings;
                voiceDecayMs = voiceEnvelope.minMs + (voiceEnvelope.maxMs - voiceEnvelope.minMs) * (double) decayValueNow();
                voiceReversed = reversed;
                voiceLastIndex = (juce::int64) std::ceil (voiceEnd) - 1;
                voicePosition = reversed ? juce::jmax (voiceEnd - 1.0, voiceStart) : voiceStart;
                voiceActive = true;
            }
        }

        // 11. The slice voice
        float voiceOut[2] = { 0.0f, 0.0f };

        if (voiceActive)
        {
            const auto& audio = activeSample->audio;
            const juce::int64 fileLength = audio.getNumSamples();
            const auto i0 = (juce::int64) voicePosition;
            const auto i1 = juce::jmin (i0 + 1, voiceLastIndex);
            const double f = voicePosition - (double) i0;
            const double gain = (envelope ? voiceEnvelopeGain (pos, clock) : 1.0) * slotGain;
            const int lastSourceChannel = audio.getNumChannels() - 1;
            const auto a = kovra::wrapIndex (i0, fileLength);
            const auto b = kovra::wrapIndex (i1, fileLength);

            for (int ch = 0; ch < outputChannels; ++ch)
            {
                const float* source = audio.getReadPointer (juce::jmin (ch, lastSourceChannel));
                voiceOut[ch] = (float) ((source[a] + (source[b] - source[a]) * f) * gain);
            }

            voicePosition += voiceReversed ? -rates.rate : rates.rate;

            if (voiceReversed ? voicePosition < voiceStart : voicePosition >= voiceEnd)
                voiceActive = false;
        }

        // 12. Crossfade from the held last value after an offset change or a preset switch
        const float fadeWeight = crossfadeSamples > 0 ? (float) crossfadeSamples / (float) crossfadeLength : 0.0f;

        for (int ch = 0; ch < outputChannels; ++ch)
        {
            float x = voiceOut[ch];
            if (crossfadeSamples > 0)
                x = fadeWeight * crossfadeFrom[(size_t) ch] + (1.0f - fadeWeight) * x;
            lastOutput[(size_t) ch] = x;
            out[ch][i] = x;
        }

        if (crossfadeSamples > 0)
            --crossfadeSamples;
    }

    // 13. Play outputs, published once per view: the windows only poll them
    currentStep.store (step);
    currentSlice.store (activeSample != nullptr ? slice : -1);
    currentRepeat.store (repeat);
    playingLoopBar.store (activeLoopBar);
    const auto phase = (float) frac (lastLanePos / workspaceBeats);
    transportPhase.store ((float) frac (transportPos / workspaceBeats));
    lanePhase.store (phase);
    decayValue.store (decayValueNow());
    ringtracerPhase.store (fileSequence ? phase : -1.0f);
    currentFileStep.store (fileSequence ? fileStep : -1);
    if (fileSequence)
        fileStepPhase.store (fileProgress);

    renderOutputStage (view, startPos, bps);
    transportBeats = startPos + length * bps;
    portionPhase.store (voiceActive ? (float) juce::jlimit (0.0, 1.0, (voicePosition - rates.windowStart) / rates.windowLength)
                                    : -1.0f);
}

double KovraAudioProcessor::voiceEnvelopeGain (double pos, const EnvelopeClock& clock) const noexcept
{
    const double elapsed = (pos - triggerBeat) * clock.samplesPerBeat;
    const double toNext = voicePeriod * clock.samplesPerBeat - elapsed;
    const double left = (voiceReversed ? voicePosition - voiceStart + 1.0 : voiceEnd - voicePosition) * clock.samplesPerFileSample;
    const double remaining = juce::jmin (toNext, left);
    const double e = elapsed * clock.msPerSample;
    const double total = (elapsed + remaining) * clock.msPerSample;
    const double release = juce::jmin (total, (double) voiceEnvelope.releaseMs);
    const double releaseStart = total - release;

    if (release <= 0.0 || e < releaseStart)
        return getDecayGain (e);

    return getDecayGain (releaseStart) * juce::jlimit (0.0, 1.0, (total - e) / release);
}
