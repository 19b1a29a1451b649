#include "engine/KovraAudioProcessor.h"
#include "engine/CaptureWords.h"
#include "engine/StepCell.h"

#include <array>
#include <cmath>
#include <limits>

// A playing view is rendered in runs: at the first sample of a run every per-sample rule is
// evaluated exactly as it stands, and the run reaches to the next sample at which any of them
// could decide differently (a step, lane-step or file-step boundary, a retrigger, a bend of
// the envelope, the end of a crossfade). Inside a run only the voice, its envelope and the
// smoothed slot gain move, each by a fixed increment.

namespace
{
constexpr double tickEpsilon = 0.00000001;
constexpr double glideSeconds = 0.005;
constexpr double never = std::numeric_limits<double>::infinity();
// The retrigger period of each repeat in straight time: a 64th note, doubling per repeat.
constexpr std::array<double, 8> repeatBeats { 0.0625, 0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0 };

inline juce::int64 tick (double x) noexcept { return (juce::int64) std::floor (x + tickEpsilon); }
inline double frac (double x) noexcept { return x - std::floor (x); }

/** The first sample after `from` and before `limit` at which changed(sample) holds, or limit;
    changed must be false at from and monotonic. The estimate only saves steps: the answer is
    always the sample at which the per-sample rule itself flips. */
template <typename Changed>
int firstChange (int from, int limit, double estimate, Changed&& changed) noexcept
{
    if (limit <= from + 1)
        return limit;

    int sample = std::isfinite (estimate) ? (int) juce::jlimit ((double) from + 1.0, (double) limit, std::ceil (estimate)) : limit;

    while (sample > from + 1 && changed (sample - 1))
        --sample;
    while (sample < limit && ! changed (sample))
        ++sample;

    return sample;
}
} // namespace

//==============================================================================
void KovraAudioProcessor::renderPlaying (juce::AudioBuffer<float>& view, double startPos, double bps) noexcept
{
    auto v = beginPlayView (view, startPos, bps);

    for (int sample = 0; sample < v.length;)
    {
        const int end = startRun (v, sample);
        renderVoiceRun (v, sample, end);
        sample = end;
    }

    publishPlayOutputs (v);
    renderOutputStage (view, startPos, bps);
    transportBeats = startPos + v.length * bps;
    portionPhase.store (voiceActive ? (float) juce::jlimit (0.0, 1.0, (voicePosition - v.rates.windowStart) / v.rates.windowLength)
                                    : -1.0f,
                        std::memory_order_release);
}

KovraAudioProcessor::PlayView KovraAudioProcessor::beginPlayView (juce::AudioBuffer<float>& view, double startPos, double bps) noexcept
{
    PlayView v;
    v.out = view.getArrayOfWritePointers();
    v.length = view.getNumSamples();
    v.channels = juce::jmin (2, view.getNumChannels());
    v.startBeats = startPos;
    v.bps = bps;

    const double sampleRate = outputSampleRate;
    const bool isTriplet = triplet.load();
    v.bars = workspaceBars.load();
    v.stepsPerBeat = kovra::grid::stepsPerBeat (isTriplet);
    v.stepsPerBar = kovra::grid::stepsPerBar (isTriplet);
    v.steps = v.stepsPerBar * v.bars;
    v.fileStepCount = kovra::grid::fileStepsPerBar (isTriplet) * v.bars;
    v.points = kovra::grid::pointsPerBar * v.bars;
    v.workspaceBeats = (double) kovra::grid::beatsPerBar * v.bars;
    v.fileStepBeats = (double) kovra::grid::beatsPerBar / kovra::grid::fileStepsPerBar (isTriplet);
    v.slices = juce::jmax (1, matrixSlices.load());
    v.halfGrid = kovra::portionCodeHalfGrid (portionCode.load());
    const int mq = mouseQuantize.load();
    v.quantum = (mq == 4 || mq == 8) ? 16 / mq : 1;
    v.smoothing = rateConstants (sampleRate).smoothing;
    v.crossfadeLength = juce::jmax (1, (int) (0.003 * sampleRate));

    // Settings read once per view; a change lands at the next block.
    v.fileSequence = fileSequenceEnabled.load();
    v.sliceOrder = sliceOrderEnabled.load();
    v.dual = dualSlices.load();
    v.reverseLane = reverseLaneEnabled.load();
    v.repeats = repeatEnabled.load();
    v.envelope = decayLaneEnabled.load();
    const double tripletFactor = isTriplet ? 2.0 / 3.0 : 1.0;
    for (size_t r = 0; r < repeatBeats.size(); ++r)
        v.periods[r] = repeatBeats[r] * tripletFactor;

    const int laneKey = v.bars * 2048 + (v.fileSequence ? 1 : 0);
    if (laneKey != fileLaneKey)
    {
        fileLaneKey = laneKey;
        fileStepTick = noTick;
    }

    v.rates = computeSliceRates (bps);
    // The envelope's unit conversions are taken as factors once per view.
    v.clock = { 1.0 / bps, 1000.0 / sampleRate, 1.0 / v.rates.rate };
    v.msPerSample = bps * v.clock.samplesPerBeat * v.clock.msPerSample;
    v.offsetBeats = (double) appliedStartOffset / v.stepsPerBeat;
    v.targetSlotGain = activeSlotVolume();
    v.fileStep = currentFileStep.load();
    v.decayNow = decayValue.load();
    return v;
}

const KovraAudioProcessor::RateConstants& KovraAudioProcessor::rateConstants (double sampleRate) noexcept
{
    // Taken once per sample rate rather than once per view.
    if (cachedRateConstants.sampleRate != sampleRate)
        cachedRateConstants = { sampleRate, 1.0 - std::exp (-1.0 / (glideSeconds * sampleRate)) };

    return cachedRateConstants;
}

float KovraAudioProcessor::activeSlotVolume() const noexcept
{
    const int slot = activeSlot.load();
    return (slot >= 0 && (size_t) slot < slotSettings.size()) ? slotSettings[(size_t) slot].volume : 1.0f;
}

//==============================================================================
int KovraAudioProcessor::startRun (PlayView& v, int sample) noexcept
{
    const double pos = v.posAt (sample);
    v.stepTick = tick (pos * v.stepsPerBeat);
    applyStartOffset (v);
    followEditLoop (v);
    v.lanePos = lanePositionAt (v, pos);

    if (v.fileSequence)
        stepFileSequence (v);

    v.recording = recordIntoLanes (v);
    stepCaptures (v);
    triggerStep (v, pos);
    return runEnd (v, sample);
}

void KovraAudioProcessor::applyStartOffset (PlayView& v) noexcept
{
    if (appliedStartOffset >= 0 && v.stepTick == offsetStepTick)
        return;

    offsetStepTick = v.stepTick;
    const int offset = kovra::wrapIndex (startOffset.load(), v.steps);

    if (offset == appliedStartOffset)
        return;

    // A fresh start or a reset takes the offset at once; an edit while playing crossfades.
    const int previous = appliedStartOffset;
    appliedStartOffset = offset;
    v.offsetBeats = (double) offset / v.stepsPerBeat;
    captureStepTick = noTick;
    voiceCode = -1;
    voiceActive = false;
    fileStepTick = noTick;
    crossfadeFrom = lastOutput;
    crossfadeSamples = previous < 0 ? 0 : v.crossfadeLength;
}

void KovraAudioProcessor::followEditLoop (PlayView& v) noexcept
{
    if (v.stepTick == loopStepTick)
        return;

    loopStepTick = v.stepTick;
    int loopBar = editLoopBar.load();
    if (loopBar >= v.bars || loopBar < -1)
        loopBar = -1;

    if (loopBar >= 0 && loopBar != activeLoopBar)
    {
        activeLoopBar = loopBar;
        loopStartStep = v.stepTick;
    }
    else if (loopBar < 0 && activeLoopBar >= 0 && (v.stepTick - loopStartStep) % v.stepsPerBar == 0)
    {
        // The loop runs on to its next bar line and the lanes continue with the bar after it.
        loopExitOffset = (activeLoopBar + 1) * 4.0 - (double) (v.stepTick + appliedStartOffset) / v.stepsPerBeat;
        activeLoopBar = -1;
    }
}

double KovraAudioProcessor::lanePositionAt (const PlayView& v, double pos) const noexcept
{
    if (activeLoopBar < 0)
        return v.offsetBeats + pos + loopExitOffset;

    const auto barsIntoLoop = (v.stepTick - loopStartStep) / v.stepsPerBar;
    return activeLoopBar * 4.0 + juce::jmax (0.0, pos - (double) loopStartStep / v.stepsPerBeat - 4.0 * (double) barsIntoLoop);
}

void KovraAudioProcessor::stepFileSequence (PlayView& v) noexcept
{
    const double fileStepPosition = v.lanePos / v.fileStepBeats;
    const auto fileTick = tick (fileStepPosition);
    v.fileStep = kovra::wrapIndex (fileTick, v.fileStepCount);

    if (fileTick == fileStepTick)
        return;

    const bool enteredAtStart = fileStepTick != noTick
                                || std::abs (fileStepPosition - (double) fileTick) <= v.bps / v.fileStepBeats + tickEpsilon;
    fileStepTick = fileTick;

    const int cursorFile = ringtracerCursorFile.load();
    const int captureFile = fileCaptureIndex.load();

    if (cursorFile >= 0 && enteredAtStart)
        fileSteps[(size_t) v.fileStep].store (juce::jmin (cursorFile, 15));
    else if (captureFile >= 0 && enteredAtStart)
        setFileStep (v.fileStep, captureFile);

    const int slot = fileSteps[(size_t) v.fileStep].load();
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
        v.rates = computeSliceRates (v.bps);
        v.clock.samplesPerFileSample = 1.0 / v.rates.rate;
        v.targetSlotGain = activeSlotVolume();
    }
}

bool KovraAudioProcessor::recordIntoLanes (PlayView& v) noexcept
{
    const auto lanePhaseNow = [&v] () noexcept { return frac (v.lanePos / v.workspaceBeats); };
    const int cursorFile = v.fileSequence ? ringtracerCursorFile.load() : -1;

    if (cursorFile >= 0)
    {
        const int point = juce::jlimit (0, v.points - 1, (int) (v.bars * lanePhaseNow() * 64.0));
        trailX[(size_t) point].store (ringtracerCursorX.load());
        trailY[(size_t) point].store (ringtracerCursorY.load());
    }

    // The decay value is recorded, or read from the lane; only a trigger and the published
    // output use it, so the lane is interpolated when one of them asks.
    const float capture = decayCaptureValue.load();
    v.decayFromLane = ! (capture >= 0.0f);

    if (! v.decayFromLane)
    {
        const float level = juce::jmin (capture, 1.0f);
        const int point = juce::jlimit (0, v.points - 1, (int) (lanePhaseNow() * v.points));
        if (std::isfinite (capture))
            decayPoints[(size_t) point].store (level);
        v.decayNow = level;
    }

    // Recording writes at every sample, so it renders sample by sample.
    return cursorFile >= 0 || ! v.decayFromLane;
}

float KovraAudioProcessor::decayValueOf (const PlayView& v) const noexcept
{
    return v.decayFromLane ? getDecayValueAt (v.lanePos) : v.decayNow;
}

void KovraAudioProcessor::stepCaptures (PlayView& v) noexcept
{
    v.step = kovra::wrapIndex (tick (v.lanePos * v.stepsPerBeat), v.steps);

    if (v.stepTick == captureStepTick)
        return;

    captureStepTick = v.stepTick;
    const int command = captureCommand.load();
    const bool onQuantum = v.step % v.quantum == 0;

    if (kovra::capture::isActive (command) && onQuantum)
    {
        for (int k = 0; k < v.quantum; ++k)
        {
            auto& cell = cells[(size_t) ((v.step + k) % v.steps)];
            int old = cell.load();
            int replacement;

            // A cell the window writes meanwhile keeps the field this command leaves alone.
            do
            {
                replacement = kovra::capture::capturedCell (command, old);
            }
            while (! cell.compare_exchange_weak (old, replacement));
        }
    }

    if (onQuantum)
        currentCell.store (cells[(size_t) v.step].load());

    captureActive.store (kovra::capture::isActive (command));
}

void KovraAudioProcessor::triggerStep (PlayView& v, double pos) noexcept
{
    const int cell = cells[(size_t) v.step].load();
    int slice = v.sliceOrder ? kovra::cellSlice (cell) : (v.halfGrid ? v.step / 2 : v.step);
    if (slice >= v.slices)
        slice %= v.slices;
    if (v.dual)
        slice &= ~1;
    const bool reversed = v.reverseLane && reverseSteps[(size_t) v.step].load();
    v.slice = slice;
    v.repeat = v.repeats ? kovra::cellRepeat (cell) : 2;
    const int code = kovra::stepVoiceCode (slice, v.repeat, reversed);

    if (activeSample == nullptr)
    {
        voiceActive = false;
        return;
    }

    // An unchanged code retriggers on its own grid, counted from its first trigger.
    const double period = v.periods[(size_t) v.repeat];
    if (code == voiceCode && pos + tickEpsilon < triggerBeat + period)
        return;

    triggerBeat = code == voiceCode ? triggerBeat + period : pos;
    voiceCode = code;
    voicePeriod = period;
    voiceStart = getSliceMarker (slice) * v.rates.windowLength + v.rates.windowStart;
    voiceEnd = getSliceMarker (slice + (v.dual ? 2 : 1)) * v.rates.windowLength + v.rates.windowStart;
    voiceEnvelope = decaySettings;
    voiceDecayMs = voiceEnvelope.minMs + (voiceEnvelope.maxMs - voiceEnvelope.minMs) * (double) decayValueOf (v);
    voiceReversed = reversed;
    voiceLastIndex = (juce::int64) std::ceil (voiceEnd) - 1;
    voicePosition = reversed ? juce::jmax (voiceEnd - 1.0, voiceStart) : voiceStart;
    voiceActive = true;
}

//==============================================================================
int KovraAudioProcessor::runEnd (const PlayView& v, int sample) const noexcept
{
    if (v.recording)
        return sample + 1;

    const double pos = v.posAt (sample);
    int end = v.length;

    const auto stepTickAt = [&v] (int j) { return tick (v.posAt (j) * v.stepsPerBeat); };
    end = firstChange (sample, end, sample + ((double) (v.stepTick + 1) / v.stepsPerBeat - pos) / v.bps,
                       [&] (int j) { return stepTickAt (j) != v.stepTick; });

    // Inside one transport step the loop state stands still, so the lane position is linear.
    const auto laneTick = tick (v.lanePos * v.stepsPerBeat);
    end = firstChange (sample, end, sample + ((double) (laneTick + 1) / v.stepsPerBeat - v.lanePos) / v.bps,
                       [&] (int j) { return tick (lanePositionAt (v, v.posAt (j)) * v.stepsPerBeat) != laneTick; });

    if (v.fileSequence)
    {
        const auto fileTick = tick (v.lanePos / v.fileStepBeats);
        end = firstChange (sample, end, sample + ((double) (fileTick + 1) * v.fileStepBeats - v.lanePos) / v.bps,
                           [&] (int j) { return tick (lanePositionAt (v, v.posAt (j)) / v.fileStepBeats) != fileTick; });
    }

    if (activeSample != nullptr)
    {
        const double retrigger = triggerBeat + voicePeriod;
        end = firstChange (sample, end, sample + (retrigger - pos) / v.bps,
                           [&] (int j) { return ! (v.posAt (j) + tickEpsilon < retrigger); });
    }

    if (voiceActive && v.envelope)
    {
        const double bend = envelopeAt (pos, v).untilMs;
        const auto msAt = [&] (int j) { return (v.posAt (j) - triggerBeat) * v.clock.samplesPerBeat * v.clock.msPerSample; };
        end = firstChange (sample, end, sample + (bend - msAt (sample)) / v.msPerSample,
                           [&] (int j) { return msAt (j) >= bend; });
    }

    if (crossfadeSamples > 0)
        end = juce::jmin (end, sample + crossfadeSamples);

    return end;
}

KovraAudioProcessor::EnvelopeRun KovraAudioProcessor::envelopeAt (double pos, const PlayView& v) const noexcept
{
    const auto& clock = v.clock;
    const double elapsed = (pos - triggerBeat) * clock.samplesPerBeat;
    const double toNext = voicePeriod * clock.samplesPerBeat - elapsed;
    const double left = (voiceReversed ? voicePosition - voiceStart + 1.0 : voiceEnd - voicePosition) * clock.samplesPerFileSample;
    const double e = elapsed * clock.msPerSample;
    // The note ends at the sooner of the next retrigger and the slice end; both draw nearer by
    // one sample per sample, so that end stays put while the voice sounds.
    const double total = (elapsed + juce::jmin (toNext, left)) * clock.msPerSample;
    const double release = juce::jmin (total, (double) voiceEnvelope.releaseMs);
    const double releaseStart = total - release;
    const double step = v.msPerSample;

    if (release > 0.0 && e >= releaseStart)
    {
        const double from = getDecayGain (releaseStart);
        const double fraction = (total - e) / release;
        if (fraction <= 0.0)
            return { 0.0, 0.0, never };
        return { from * juce::jmin (1.0, fraction), -from * step / release, total };
    }

    const double releaseAt = release > 0.0 ? releaseStart : never;
    const double attack = voiceEnvelope.attackMs;

    if (attack > 0.0 && e < attack)
        return { juce::jlimit (0.0, 1.0, e / attack), step / attack, juce::jmin (attack, releaseAt) };

    const double fall = 1.0 - voiceEnvelope.sustain;
    const double decayed = (e - attack) / voiceDecayMs;

    if (decayed < 1.0)
        return { 1.0 - fall * juce::jlimit (0.0, 1.0, decayed), -fall * step / voiceDecayMs,
                 juce::jmin (attack + voiceDecayMs, releaseAt) };

    return { 1.0 - fall, 0.0, releaseAt };
}

//==============================================================================
void KovraAudioProcessor::renderVoiceRun (PlayView& v, int from, int to) noexcept
{
    const int sounding = voiceActive ? renderSoundingVoice (v, from, to) : from;
    const double smoothing = v.smoothing;
    const float target = v.targetSlotGain;

    // The view is already silent where the voice is not: only the slot gain glides on,
    // until a step no longer changes it.
    for (int i = sounding; i < to; ++i)
    {
        const auto glided = slotGain + (float) ((target - slotGain) * smoothing);
        if (glided == slotGain)
            break;
        slotGain = glided;
    }

    // A run ends with its crossfade, so the held last value fades out over whole runs.
    for (int i = from; i < to && crossfadeSamples > 0; ++i, --crossfadeSamples)
    {
        const float fadeWeight = (float) crossfadeSamples / (float) v.crossfadeLength;
        for (int ch = 0; ch < v.channels; ++ch)
            v.out[ch][i] = fadeWeight * crossfadeFrom[(size_t) ch] + (1.0f - fadeWeight) * v.out[ch][i];
    }

    if (to > from)
        for (int ch = 0; ch < v.channels; ++ch)
            lastOutput[(size_t) ch] = v.out[ch][to - 1];
}

int KovraAudioProcessor::renderSoundingVoice (PlayView& v, int from, int to) noexcept
{
    const auto envelope = v.envelope ? envelopeAt (v.posAt (from), v) : EnvelopeRun { 1.0, 0.0, never };
    const auto& audio = activeSample->audio;
    const juce::int64 fileLength = audio.getNumSamples();
    const int lastSourceChannel = audio.getNumChannels() - 1;
    VoiceSpan span;
    span.left = audio.getReadPointer (0);
    span.right = audio.getReadPointer (juce::jmin (1, lastSourceChannel));
    span.outLeft = v.out[0];
    span.outRight = v.channels > 1 ? v.out[1] : nullptr;
    span.step = voiceReversed ? -v.rates.rate : v.rates.rate;
    span.gain = envelope.gain;
    span.slope = envelope.slope;
    span.from = from;
    const double smoothing = v.smoothing;
    const float target = v.targetSlotGain;
    const juce::int64 lastIndex = voiceLastIndex;
    const bool reversed = voiceReversed;
    const double start = voiceStart, end = voiceEnd;
    double position = voicePosition;
    float gainOfSlot = slotGain;
    int i = from;

    // Once the slot gain's glide has settled it stays put: no step changes it any more.
    const bool gliding = gainOfSlot + (float) ((target - gainOfSlot) * smoothing) != gainOfSlot;

    if (! gliding)
    {
        // Where neither neighbour of the read position needs wrapping or clamping and the
        // slice cannot end, the general loop below reduces to plain interpolation.
        const double high = (double) juce::jmin (lastIndex, fileLength - 1);
        const double low = reversed ? juce::jmax (0.0, start) : 0.0;
        const double room = reversed ? position - low : high - position;
        if (position >= low && position < high && room > 0.0)
        {
            const int interior = (int) juce::jmin ((double) (to - i), std::floor (room / v.rates.rate) - 1.0);
            if (interior > 0)
            {
                span.slotGain = gainOfSlot;
                position = span.outRight != nullptr ? span.render<true> (position, i, i + interior)
                                                    : span.render<false> (position, i, i + interior);
                i += interior;
            }
        }
    }

    while (i < to)
    {
        if (gliding)
            gainOfSlot += (float) ((target - gainOfSlot) * smoothing);
        const auto i0 = (juce::int64) position;
        const auto i1 = juce::jmin (i0 + 1, lastIndex);
        const double f = position - (double) i0;
        const double gain = (span.gain + (i - from) * span.slope) * gainOfSlot;
        const auto a = kovra::wrapIndex (i0, fileLength);
        const auto b = kovra::wrapIndex (i1, fileLength);

        span.outLeft[i] = (float) ((span.left[a] + (span.left[b] - span.left[a]) * f) * gain);
        if (span.outRight != nullptr)
            span.outRight[i] = (float) ((span.right[a] + (span.right[b] - span.right[a]) * f) * gain);

        position += span.step;
        ++i;

        if (reversed ? position < start : position >= end)
        {
            voiceActive = false;
            break;
        }
    }

    voicePosition = position;
    slotGain = gainOfSlot;
    return i;
}

void KovraAudioProcessor::publishPlayOutputs (PlayView& v) noexcept
{
    // The last sample's lane position: its run began at or before it with the same loop state.
    const double last = v.posAt (v.length - 1);
    v.stepTick = tick (last * v.stepsPerBeat);
    v.lanePos = lanePositionAt (v, last);
    const double transportPos = (activeLoopBar < 0 && loopExitOffset == 0.0) ? last : v.lanePos;

    publish (currentStep, v.step);
    publish (currentSlice, activeSample != nullptr ? v.slice : -1);
    publish (currentRepeat, v.repeat);
    publish (playingLoopBar, activeLoopBar);
    const auto phase = (float) frac (v.lanePos / v.workspaceBeats);
    transportPhase.store ((float) frac (transportPos / v.workspaceBeats), std::memory_order_release);
    lanePhase.store (phase, std::memory_order_release);
    publish (decayValue, decayValueOf (v));
    publish (ringtracerPhase, v.fileSequence ? phase : -1.0f);
    publish (currentFileStep, v.fileSequence ? v.fileStep : -1);
    if (v.fileSequence)
        fileStepPhase.store ((float) juce::jlimit (0.0, 1.0, frac (v.lanePos / v.fileStepBeats)), std::memory_order_release);
}
