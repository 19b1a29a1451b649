#include "engine/KovraAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Keeps a trigger that lands exactly on a beat from flooring into the beat before. */
constexpr double beatEpsilon = 0.00000001;
constexpr double downbeatClickHz = 1760.0;
constexpr double beatClickHz = 1320.0;
constexpr double clickMilliseconds = 35.0;
constexpr double clickAttackSeconds = 0.0005;
constexpr double fadeSeconds = 0.0005;
constexpr double smoothingSeconds = 0.005;

juce::int64 floorTick (double beats) noexcept
{
    return (juce::int64) std::floor (beats + beatEpsilon);
}
} // namespace

KovraAudioProcessor::KickSpan KovraAudioProcessor::computeKickSpan (int kickSamples, double kickRate,
                                                                  const KickSettings& settings, double outputRate) noexcept
{
    const auto c = (float) kickSamples;
    KickSpan span;
    span.start = std::min ((double) (c * settings.in) / 100.0, (double) std::max (kickSamples - 1, 0));
    const auto e = (double) (c * settings.out) / 100.0;
    span.end = span.start + 1.0 > e ? span.start + 1.0 : std::min ((double) std::max (kickSamples, 1), e);
    span.ratio = std::pow (2.0, (double) settings.pitch / 12.0) * kickRate / outputRate;
    return span;
}

void KovraAudioProcessor::renderOutputStage (juce::AudioBuffer<float>& view, double startBeats, double bps) noexcept
{
    const auto rate = outputSampleRate;
    const auto* kickSample = kick.get();
    const auto kickSamples = kickSample != nullptr ? kickSample->audio.getNumSamples() : 0;
    const auto kickChannels = kickSample != nullptr ? kickSample->audio.getNumChannels() : 0;
    const auto playKick = kickSettings.enabled && kickSamples > 0 && kickChannels > 0;
    const auto span = computeKickSpan (kickSamples, kickSample != nullptr ? kickSample->sampleRate : rate, kickSettings, rate);
    const auto lastKickIndex = std::min ((int) std::ceil (span.end) - 1, kickSamples - 1);
    const auto triggerBeats = (double) std::max (1, kickSettings.triggerBeats);
    const auto perTriggerBeats = 1.0 / triggerBeats;
    const auto samplesPerBeat = 1.0 / bps;
    const auto outputPerKickSample = 1.0 / span.ratio;
    const auto fadeLength = std::max (1.0, fadeSeconds * rate);
    const auto smoothing = (float) (1.0 - std::exp (-1.0 / (smoothingSeconds * rate)));
    const auto masterTarget = masterVolume.load();
    const auto clickTarget = metronomeVolume.load();
    const auto kickTarget = kickSettings.volume;
    const auto metronome = metronomeEnabled.load();
    // In whole milliseconds so a click at a round rate lasts exactly its 35 ms of samples
    // (0.035 × 48000 in doubles lands just above 1680 and would add a sample).
    const auto clickLength = clickMilliseconds * rate / 1000.0;

    if (! metronome)
        resetClickState();

    if (! playKick)
        resetKickState();

    const auto channels = view.getNumChannels();
    auto* const* data = view.getArrayOfWritePointers();
    float peak = 0.0f;
    double pos = startBeats;
    double lastPos = startBeats;

    for (int i = 0; i < view.getNumSamples(); ++i, pos = startBeats + i * bps)
    {
        lastPos = pos;
        // triggerBeats is 1, 2 or 4, so multiplying by its inverse is exact.
        const auto interval = playKick ? (juce::int64) std::floor ((pos + beatEpsilon) * perTriggerBeats) : 0;

        if (playKick && interval != kickTriggerTick)
        {
            // A transport that starts inside an interval waits for the next one.
            if (kickTriggerTick != noTick || std::abs (pos - triggerBeats * (double) interval) < bps + beatEpsilon)
            {
                kickPosition = span.start;
                kickSamplesPlayed = 0.0;
                kickPlaying = true;
            }

            kickTriggerTick = interval;
        }

        kickGain += (kickTarget - kickGain) * smoothing;
        masterGain += (masterTarget - masterGain) * smoothing;
        clickGain += (clickTarget - clickGain) * smoothing;

        float click = 0.0f;

        if (metronome)
        {
            const auto beat = floorTick (pos);

            if (beat != clickBeatTick)
            {
                if (clickBeatTick != noTick || std::abs (pos - (double) beat) < bps + beatEpsilon)
                {
                    clickSample = 0;
                    clickFrequency = ((beat % 4) + 4) % 4 == 0 ? downbeatClickHz : beatClickHz;
                }

                clickBeatTick = beat;
            }

            if (clickSample >= 0)
            {
                const auto tau = clickSample / rate;
                click = (float) (std::sin (juce::MathConstants<double>::twoPi * clickFrequency * tau) * 0.2
                                 * std::exp (-180.0 * tau) * std::min (tau / clickAttackSeconds, 1.0));

                if (++clickSample >= clickLength)
                    clickSample = -1;
            }
        }

        const auto kickSounds = playKick && kickPlaying;
        float kickFade = 0.0f;
        int i0 = 0, i1 = 0;
        float frac = 0.0f;

        if (kickSounds)
        {
            i0 = juce::jlimit (0, kickSamples - 1, (int) kickPosition);
            i1 = std::min (i0 + 1, lastKickIndex);
            frac = (float) (kickPosition - i0);
            const auto untilNext = ((double) (interval + 1) * triggerBeats - pos) * samplesPerBeat;
            const auto untilEnd = (span.end - kickPosition) * outputPerKickSample;
            kickFade = (float) juce::jlimit (0.0, 1.0, std::min ({ untilNext, untilEnd, kickSamplesPlayed }) / fadeLength);
        }

        float scopeSum = 0.0f;

        for (int ch = 0; ch < channels; ++ch)
        {
            auto x = data[ch][i];
            scopeSum += masterGain * x;

            if (kickSounds)
            {
                const auto* k = kickSample->audio.getReadPointer (std::min (ch, kickChannels - 1));
                x += (k[i0] + (k[i1] - k[i0]) * frac) * kickGain * kickFade;
            }

            // The click bypasses the master gain so the metronome stays audible at any mix level.
            const auto out = masterGain * x + click * clickGain;
            data[ch][i] = out;
            peak = std::max (peak, std::abs (out));
        }

        pushScopeSample (scopeSum / (float) std::max (channels, 1));

        if (kickPlaying)
        {
            kickSamplesPlayed += 1.0;
            kickPosition += span.ratio;

            if (kickPosition >= span.end)
                kickPlaying = false;
        }
    }

    // Just below a bar line the phase rounds up to 4 in single precision; it must stay below 4.
    beatPhase.store (std::min ((float) (lastPos - 4.0 * std::floor (lastPos / 4.0)), std::nextafter (4.0f, 0.0f)));
    kickPhase.store (kickPlaying ? (float) juce::jlimit (0.0, 1.0, (kickPosition - span.start) / (span.end - span.start))
                                 : -1.0f);

    // Only raised here; the main window takes the peak by exchanging it with 0.
    auto old = peakLevel.load();
    while (peak > old && ! peakLevel.compare_exchange_weak (old, peak))
        continue;
}

void KovraAudioProcessor::pushScopeSample (float value) noexcept
{
    auto& s = *scope;

    if (s.entryStart)
    {
        s.entryStart = false;
        s.runMin = value;
        s.runMax = value;
    }
    else
    {
        s.runMin = std::min (s.runMin, value);
        s.runMax = std::max (s.runMax, value);
    }

    s.accumulated += 1.0;

    if (s.accumulated < s.samplesPerEntry)
        return;

    // The fraction carries over so entries keep their average rate at any sample rate.
    s.accumulated -= s.samplesPerEntry;
    const auto k = s.entryCount;
    const auto slot = (size_t) (k % (juce::uint64) ScopeBuffer::capacity);
    s.entrySeq[slot].exchange (0);
    s.minValues[slot].exchange (s.runMin);
    s.maxValues[slot].exchange (s.runMax);
    s.entrySeq[slot].exchange (k + 1);
    s.entryCount = k + 1;
    s.written.store (k + 1, std::memory_order_release);
    s.entryStart = true;
}

void KovraAudioProcessor::publishScopeBlock (int numSamples) noexcept
{
    auto& s = *scope;
    s.blockSeq.fetch_add (1);
    s.blockEntries.store (s.written.load());
    s.blockTime.store (juce::Time::getMillisecondCounterHiRes() * 0.001);
    s.blockSeconds.store (std::max (0, numSamples) / outputSampleRate);
    s.blockSeq.fetch_add (1);
}

void KovraAudioProcessor::resetScope (double sampleRate, int maximumBlockSamples) noexcept
{
    auto& s = *scope;
    s.written.store (0);
    // The new generation is published inside an odd block sequence, so a reader running now starts over.
    s.blockSeq.fetch_add (1);
    s.generation.fetch_add (1);
    s.blockEntries.store (0);
    s.blockTime.store (0.0);
    s.entriesPerSecond.store (ScopeBuffer::entryRate);
    s.blockSeconds.store (std::max (0, maximumBlockSamples) / sampleRate);

    for (auto& seq : s.entrySeq)
        seq.store (0);

    s.blockSeq.fetch_add (1);
    s.entryCount = 0;
    s.accumulated = 0.0;
    s.entryStart = true;
    s.samplesPerEntry = std::max (sampleRate / ScopeBuffer::entryRate, 1.0);
}

bool KovraAudioProcessor::readScopeBlock (juce::uint64 since, int knownGeneration, ScopeEntry* entries,
                                          ScopeBlockInfo& info) const noexcept
{
    const auto& s = *scope;
    const auto seq = s.blockSeq.load();

    if ((seq & 1u) != 0)
        return false;

    info.blockEntries = s.blockEntries.load();
    info.generation = s.generation.load();
    info.blockTime = s.blockTime.load();
    info.entriesPerSecond = s.entriesPerSecond.load();
    info.blockSeconds = s.blockSeconds.load();

    if (knownGeneration != info.generation || since > info.blockEntries)
        since = 0;

    const auto window = (juce::uint64) ScopeBuffer::readCapacity;
    const auto first = std::max (since, info.blockEntries > window ? info.blockEntries - window : (juce::uint64) 0);
    info.firstEntry = first;

    for (auto k = first; k < info.blockEntries; ++k)
    {
        const auto slot = (size_t) (k % (juce::uint64) ScopeBuffer::capacity);

        if (s.entrySeq[slot].load() != k + 1)
            return false;

        entries[k - first] = { s.minValues[slot].load(), s.maxValues[slot].load() };

        if (s.entrySeq[slot].load() != k + 1)
            return false;
    }

    return s.blockSeq.load() == seq;
}

void KovraAudioProcessor::resetKickState() noexcept
{
    kickTriggerTick = noTick;
    kickPlaying = false;
    kickPhase.store (-1.0f);
}

void KovraAudioProcessor::resetClickState() noexcept
{
    clickBeatTick = noTick;
    clickSample = -1;
}
