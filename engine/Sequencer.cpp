#include "engine/KovraAudioProcessor.h"
#include "engine/PortionCode.h"

#include <cmath>
#include <optional>

namespace
{
// The message thread holds these locks only to copy or swap plain data, a few microseconds;
// a block that met such a copy would be silenced for nothing. So a busy lock is tried again
// for a bounded moment, never sleeping or blocking, and a lock still held after it (a
// decode, a write of a whole document) silences the block as before.
class BriefTryLock
{
public:
    BriefTryLock (juce::CriticalSection& l, juce::int64& deadline) noexcept : lock (l)
    {
        locked = lock.tryEnter();

        if (locked || deadline < 0)
            return;

        if (deadline == 0)
            deadline = juce::Time::getHighResolutionTicks() + juce::Time::secondsToHighResolutionTicks (retrySeconds);

        while (! (locked = lock.tryEnter()))
        {
            if (juce::Time::getHighResolutionTicks() >= deadline)
            {
                // The moment is shared by the block's locks and is spent once.
                deadline = -1;
                return;
            }
        }
    }

    ~BriefTryLock()
    {
        if (locked)
            lock.exit();
    }

    bool isLocked() const noexcept { return locked; }

    /** Longer than any copy under these locks, and a small part of the shortest block. */
    static constexpr double retrySeconds = 50.0e-6;

private:
    juce::CriticalSection& lock;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (BriefTryLock)
};

// Positions land a hair below a boundary through rounding; the epsilon keeps them on it.
constexpr double tickEpsilon = 0.00000001;

// A non-finite tempo counts as absent.
inline double clampTempo (double bpm) noexcept
{
    return std::isfinite (bpm) ? juce::jlimit (20.0, 300.0, bpm) : 120.0;
}

// Hosts report beat positions rounded to a tick grid (1/1920 of a beat is common, 1/960
// not rare) while their sample positions are exact, or off by a sample or so.
constexpr double hostRoundingBeats = 1.0 / 960.0;
constexpr juce::int64 hostSampleSlack = 4;

inline bool isUsableHostTempo (double bpm) noexcept
{
    return std::isfinite (bpm) && bpm >= 1.0 && bpm <= 1000.0;
}
} // namespace

//==============================================================================
void KovraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    // The state lock guards the edit history and the windows' bookkeeping, none of which the
    // renderer reads, so a block never waits for it.
    juce::int64 deadline = 0;
    const BriefTryLock bank (bankLock, deadline);
    const BriefTryLock engine (engineLock, deadline);
    const int numSamples = buffer.getNumSamples();

    if (! (bank.isLocked() && engine.isLocked()))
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
    scope->publishBlock (numSamples, outputSampleRate);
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
    rates.rate = kovra::semitoneRatio (pitch) * samplesPerLoopBar * bps / 4.0;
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
    const auto elapsed = (double) (expectedHostSpan + skippedSamples);
    const double running = expectedHostBeats + (double) skippedSamples * bps;
    const double drift = std::abs (hostBeats - running);
    const double rounding = hostRoundingBeats + 2.0 * bps;
    // A tempo change inside the last block moves the beats against the samples by at most this.
    const double tempoDrift = std::abs (bps - expectedHostBps) * elapsed;

    // A cycle or a seek, whether the host's sample clock jumped with it or ran on.
    if (! hostPositionExpected || drift > rounding + tempoDrift)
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

    // Some hosts' sample clocks wander by a sample or so while their beats run on; a sample
    // position further off, or drift past half the rounding, is taken up without a reset, so a
    // tempo ramp never grows into a jump.
    const bool samplesContinue = ! hostSample.has_value() || ! expectedHostSample.has_value()
                                 || std::abs (*hostSample - (*expectedHostSample + skippedSamples)) <= hostSampleSlack;
    return samplesContinue && drift <= 0.5 * rounding ? running : hostBeats;
}

void KovraAudioProcessor::renderBlock (juce::AudioBuffer<float>& view, juce::MidiBuffer& scratch, int startSample) noexcept
{
    if (! view.hasBeenCleared())
        view.clear();
    scratch.clear();

    auto transport = readTransport (startSample);
    publish (hostSync, transport.sync);
    publish (effectiveTempo, transport.bpm);
    const bool wasPlayingBefore = std::exchange (wasPlaying, transport.playing);

    if (renderAroundPendingSwitch (view, scratch, startSample, transport, wasPlayingBefore))
        return;

    const int length = view.getNumSamples();

    if (! transport.sync)
    {
        transport.bpm = clampTempo (tempo.load());
        publish (effectiveTempo, transport.bpm);
        expectedHostBeats = -1.0;
        hostPositionExpected = false;
        expectedHostSample.reset();
    }
    else
    {
        expectedHostBeats = transport.pos + length * transport.bps();
        expectedHostBps = transport.bps();
        expectedHostSpan = length;
        hostPositionExpected = true;
        expectedHostSample.reset();
        if (transport.hostSample.has_value())
            expectedHostSample = *transport.hostSample + length;
    }

    skippedSamples = 0;

    if (transport.playing)
        renderPlaying (view, transport.pos, transport.bps());
    else
        renderStopped (length, transport.sync);
}

KovraAudioProcessor::Transport KovraAudioProcessor::readTransport (int startSample) noexcept
{
    Transport transport;
    transport.sampleRate = outputSampleRate;
    transport.bpm = clampTempo (tempo.load());
    transport.playing = playing.load();
    transport.pos = transportBeats;

    if (wrapperType == wrapperType_Standalone)
        return transport;

    auto* head = getPlayHead();
    if (head == nullptr)
        return transport;

    const auto info = head->getPosition();
    if (! info.hasValue())
        return transport;

    const bool hostPlaying = info->getIsPlaying();

    if (wrapperType == wrapperType_VST3)
    {
        // The transport follows the host's start and stop edges; between edges the
        // user's own PLAY state stands.
        if (! hostPlayingKnown || hostPlaying != hostWasPlaying)
            playing.store (hostPlaying);

        hostPlayingKnown = true;
        hostWasPlaying = hostPlaying;
        transport.playing = playing.load() && hostPlaying;
    }

    const auto ppq = info->getPpqPosition();
    if (! ppq.hasValue() || ! std::isfinite (*ppq))
        return transport;

    transport.sync = true;
    transport.playing = transport.playing && hostPlaying;

    // The host's own tempo, unclamped: positions must advance exactly as the host's do.
    if (const auto hostBpm = info->getBpm(); hostBpm.hasValue() && isUsableHostTempo (*hostBpm))
        transport.bpm = *hostBpm;

    if (const auto timeInSamples = info->getTimeInSamples(); timeInSamples.hasValue())
        transport.hostSample = *timeInSamples + startSample;

    const double bps = transport.bps();
    transport.pos = followHostTransport (*ppq + startSample * bps, transport.hostSample, bps);
    return transport;
}

bool KovraAudioProcessor::renderAroundPendingSwitch (juce::AudioBuffer<float>& view, juce::MidiBuffer& scratch, int startSample,
                                                     const Transport& transport, bool wasPlayingBefore) noexcept
{
    if (pendingLocalPreset.load() < 0 || ! (switchFromPreset || partnerInstance != nullptr))
        return false;

    if (! transport.playing || launchMode.load() == 0)
    {
        applyPendingSwitch();
        return false;
    }

    const double quantum = launchMode.load() == 2 ? 4.0 : 1.0;
    const double pos = transport.pos;
    const double bps = transport.bps();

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
    const int length = view.getNumSamples();

    if (samplesToTarget <= 0.0)
    {
        applyPendingSwitch();
        return false;
    }

    if (samplesToTarget >= length)
        return false;

    const int n = (int) samplesToTarget;
    juce::AudioBuffer<float> first (view.getArrayOfWritePointers(), view.getNumChannels(), 0, n);
    renderBlock (first, scratch, startSample);
    applyPendingSwitch();
    juce::AudioBuffer<float> rest (view.getArrayOfWritePointers(), view.getNumChannels(), n, length - n);
    renderBlock (rest, scratch, startSample + n);
    return true;
}

void KovraAudioProcessor::renderStopped (int length, bool sync) noexcept
{
    // The scope keeps scrolling; the view stays silent: no slice, no kick, no click.
    publish (beatPhase, -1.0f);
    scope->pushSilence (length);
    publish (ringtracerPhase, -1.0f);
    publish (ringtracerCursorFile, -1);
    publish (transportPhase, -1.0f);
    clearLoopState();
    publish (playingLoopBar, -1);
    appliedStartOffset = -1;
    offsetStepTick = noTick;
    lastOutput = {};
    resetKickState();
    captureStepTick = noTick;
    voiceCode = -1;
    resetClickState();
    voiceActive = false;
    publish (currentStep, -1);
    publish (currentSlice, -1);
    publish (currentCell, -1);
    publish (currentFileStep, -1);
    publish (portionPhase, -1.0f);
    publish (lanePhase, -1.0f);
    publish (captureActive, false);
    fileStepTick = noTick;
    // The standalone transport starts from beat 0 at the next PLAY.
    if (! sync)
        transportBeats = 0.0;
}
