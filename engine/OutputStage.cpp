#include "engine/KovraAudioProcessor.h"

#include <algorithm>
#include <cmath>

#if JUCE_USE_SSE_INTRINSICS
 #include <emmintrin.h>
#endif

namespace
{
/** Keeps a trigger that lands exactly on a beat from flooring into the beat before. */
constexpr double beatEpsilon = 0.00000001;
constexpr double downbeatClickHz = 1760.0;
constexpr double beatClickHz = 1320.0;
constexpr double clickMilliseconds = 35.0;
constexpr double clickAttackSeconds = 0.0005;
constexpr double fadeSeconds = 0.0005;

juce::int64 floorTick (double beats) noexcept
{
    return (juce::int64) std::floor (beats + beatEpsilon);
}

/** Applies the settled master gain to a channel in place, adds clickGain times the click's
    values to its first clicked samples, and returns the largest magnitude written. A value
    that is not a number leaves the peak as it was. */
float applyMasterGain (float* channel, int length, float master, const float* clicks, float clickGain, int clicked) noexcept
{
    float peak = 0.0f;
    const auto one = [&] (int i)
    {
        const float out = i < clicked ? master * channel[i] + clicks[i] * clickGain : master * channel[i];
        channel[i] = out;
        peak = std::max (peak, std::abs (out));
    };
    int i = 0;

#if JUCE_USE_SSE_INTRINSICS
    // The compiler does not turn a floating-point maximum into vector code by itself.
    const __m128 gain = _mm_set1_ps (master);
    const __m128 clickScale = _mm_set1_ps (clickGain);
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 peaks = _mm_setzero_ps();

    for (; i + 4 <= clicked; i += 4)
    {
        const __m128 out = _mm_add_ps (_mm_mul_ps (gain, _mm_loadu_ps (channel + i)), _mm_mul_ps (_mm_loadu_ps (clicks + i), clickScale));
        _mm_storeu_ps (channel + i, out);
        peaks = _mm_max_ps (_mm_and_ps (out, magnitude), peaks);
    }

    for (; i < clicked; ++i)
        one (i);

    for (; i + 4 <= length; i += 4)
    {
        const __m128 out = _mm_mul_ps (gain, _mm_loadu_ps (channel + i));
        _mm_storeu_ps (channel + i, out);
        peaks = _mm_max_ps (_mm_and_ps (out, magnitude), peaks);
    }

    alignas (16) float lanes[4];
    _mm_store_ps (lanes, peaks);
    peak = std::max ({ peak, lanes[0], lanes[1], lanes[2], lanes[3] });
#endif

    for (; i < length; ++i)
        one (i);

    return peak;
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
    span.ratio = kovra::semitoneRatio (settings.pitch) * kickRate / outputRate;
    return span;
}

void KovraAudioProcessor::renderOutputStage (juce::AudioBuffer<float>& view, double startBeats, double bps) noexcept
{
    auto o = beginOutputView (view, startBeats, bps);

    // Runs end where a kick interval or a beat begins, and at least every scopeChunk samples,
    // so that the scope takes each run in one copy.
    for (int sample = 0; sample < o.length;)
    {
        startOutputRun (o, sample);
        const int end = outputRunEnd (o, sample);
        renderOutputRun (o, sample, end);
        sample = end;
    }

    const double lastPos = o.length > 0 ? o.posAt (o.length - 1) : startBeats;
    // Just below a bar line the phase rounds up to 4 in single precision; it must stay below 4.
    beatPhase.store (std::min ((float) (lastPos - 4.0 * std::floor (lastPos / 4.0)), std::nextafter (4.0f, 0.0f)),
                     std::memory_order_release);
    kickPhase.store (kickPlaying ? (float) juce::jlimit (0.0, 1.0, (kickPosition - o.span.start) / (o.span.end - o.span.start))
                                 : -1.0f,
                     std::memory_order_release);

    // Only raised here; the main window takes the peak by exchanging it with 0.
    auto old = peakLevel.load();
    while (o.peak > old && ! peakLevel.compare_exchange_weak (old, o.peak))
        continue;
}

KovraAudioProcessor::OutputView KovraAudioProcessor::beginOutputView (juce::AudioBuffer<float>& view, double startBeats,
                                                                      double bps) noexcept
{
    OutputView o;
    const auto rate = outputSampleRate;
    o.out = view.getArrayOfWritePointers();
    o.channels = view.getNumChannels();
    // Views carry at most two channels, so multiplying by this is dividing by the count.
    o.scopeScale = 1.0f / (float) std::max (o.channels, 1);
    o.length = view.getNumSamples();
    o.startBeats = startBeats;
    o.bps = bps;
    o.kickSample = kick.get();
    o.kickSamples = o.kickSample != nullptr ? o.kickSample->audio.getNumSamples() : 0;
    o.kickChannels = o.kickSample != nullptr ? o.kickSample->audio.getNumChannels() : 0;
    o.playKick = kickSettings.enabled && o.kickSamples > 0 && o.kickChannels > 0;
    o.span = computeKickSpan (o.kickSamples, o.kickSample != nullptr ? o.kickSample->sampleRate : rate, kickSettings, rate);
    o.lastKickIndex = std::min ((int) std::ceil (o.span.end) - 1, o.kickSamples - 1);
    for (int ch = 0; ch < 2 && o.kickChannels > 0; ++ch)
        o.kickData[(size_t) ch] = o.kickSample->audio.getReadPointer (std::min (ch, o.kickChannels - 1));
    o.triggerBeats = (double) std::max (1, kickSettings.triggerBeats);
    o.samplesPerBeat = 1.0 / bps;
    o.outputPerKickSample = 1.0 / o.span.ratio;
    o.fadeLength = std::max (1.0, fadeSeconds * rate);
    o.smoothing = (float) rateConstants (rate).smoothing;
    o.masterTarget = masterVolume.load();
    o.clickTarget = metronomeVolume.load();
    o.kickTarget = kickSettings.volume;
    o.metronome = metronomeEnabled.load();
    // In whole milliseconds so a click at a round rate lasts exactly its 35 ms of samples
    // (0.035 × 48000 in doubles lands just above 1680 and would add a sample).
    o.clickLength = clickMilliseconds * rate / 1000.0;
    o.sampleRate = rate;

    if (! o.metronome)
        resetClickState();

    if (! o.playKick)
        resetKickState();

    return o;
}

void KovraAudioProcessor::startOutputRun (OutputView& o, int sample) noexcept
{
    const double pos = o.posAt (sample);

    if (o.playKick)
    {
        // triggerBeats is 1, 2 or 4, so multiplying by its inverse is exact.
        o.interval = (juce::int64) std::floor ((pos + beatEpsilon) * (1.0 / o.triggerBeats));

        if (o.interval != kickTriggerTick)
        {
            // A transport that starts inside an interval waits for the next one.
            if (kickTriggerTick != noTick || std::abs (pos - o.triggerBeats * (double) o.interval) < o.bps + beatEpsilon)
            {
                kickPosition = o.span.start;
                kickSamplesPlayed = 0.0;
                kickPlaying = true;
            }

            kickTriggerTick = o.interval;
        }
    }

    if (o.metronome)
    {
        o.beat = floorTick (pos);

        if (o.beat != clickBeatTick)
        {
            if (clickBeatTick != noTick || std::abs (pos - (double) o.beat) < o.bps + beatEpsilon)
            {
                clickSample = 0;
                clickFrequency = ((o.beat % 4) + 4) % 4 == 0 ? downbeatClickHz : beatClickHz;
            }

            clickBeatTick = o.beat;
        }
    }
}

int KovraAudioProcessor::outputRunEnd (const OutputView& o, int sample) const noexcept
{
    int end = std::min (o.length, sample + scopeChunk);

    // The first sample whose floored position leaves the interval or beat of the run start.
    const auto firstBeyond = [&] (double boundaryBeats, auto&& changed)
    {
        int j = (int) std::clamp (std::ceil ((boundaryBeats - o.startBeats) / o.bps), (double) sample + 1.0, (double) end);
        while (j > sample + 1 && changed (j - 1))
            --j;
        while (j < end && ! changed (j))
            ++j;
        return j;
    };

    if (o.playKick)
        end = firstBeyond ((double) (o.interval + 1) * o.triggerBeats, [&] (int j)
                           { return (juce::int64) std::floor ((o.posAt (j) + beatEpsilon) * (1.0 / o.triggerBeats)) != o.interval; });

    if (o.metronome)
        end = firstBeyond ((double) (o.beat + 1), [&] (int j) { return floorTick (o.posAt (j)) != o.beat; });

    return end;
}

void KovraAudioProcessor::renderOutputRun (OutputView& o, int from, int to) noexcept
{
    std::array<float, scopeChunk> scopeValues;

    // Gliding gains change at every sample; a view without channels or with more than two
    // is not one this plug-in's layout gives, so it takes the general path too.
    if (o.channels < 1 || o.channels > 2 || o.gainsGlide (kickGain, masterGain, clickGain))
        mixGlidingRun (o, from, to, scopeValues.data());
    else
        mixSettledRun (o, from, to, scopeValues.data());

    scope->push (scopeValues.data(), to - from);
}

void KovraAudioProcessor::mixGlidingRun (OutputView& o, int from, int to, float* scopeValues) noexcept
{
    std::array<float, scopeChunk> clicks {};
    if (clickSample >= 0)
        renderClick (o, from, to, clicks.data());

    for (int i = from; i < to; ++i)
        scopeValues[i - from] = mixOutputSample (o, i, clicks[(size_t) (i - from)]) * o.scopeScale;
}

void KovraAudioProcessor::mixSettledRun (OutputView& o, int from, int to, float* scopeValues) noexcept
{
    const int n = to - from;
    const float master = masterGain;

    // With the gains settled every stage is one pass over the run, in the order of the
    // per-sample rule: the scope sees the voice alone, the kick joins before the master gain
    // and the click after it.
    if (o.channels > 1)
    {
        const float* left = o.out[0] + from;
        const float* right = o.out[1] + from;
        for (int i = 0; i < n; ++i)
            scopeValues[i] = (master * left[i] + master * right[i]) * o.scopeScale;
    }
    else
    {
        juce::FloatVectorOperations::copyWithMultiply (scopeValues, o.out[0] + from, master, n);
    }

    if (kickPlaying)
        mixKick (o, from, to);

    std::array<float, scopeChunk> clicks;
    const int clicked = clickSample >= 0 ? renderClick (o, from, to, clicks.data()) - from : 0;

    for (int ch = 0; ch < o.channels; ++ch)
        o.peak = std::max (o.peak, applyMasterGain (o.out[ch] + from, n, master, clicks.data(), clickGain, clicked));
}

int KovraAudioProcessor::renderClick (const OutputView& o, int from, int to, float* clicks) noexcept
{
    // The click's sine and decay are taken exactly at the run start and then stepped by
    // rotation and by a constant factor.
    const double omega = juce::MathConstants<double>::twoPi * clickFrequency / o.sampleRate;
    const double phase = omega * clickSample;
    double sine = std::sin (phase), cosine = std::cos (phase);
    const double turnSine = std::sin (omega), turnCosine = std::cos (omega);
    double decay = std::exp (-180.0 * (clickSample / o.sampleRate));
    const double decayStep = std::exp (-180.0 / o.sampleRate);
    int i = from;

    for (; i < to && clickSample >= 0; ++i)
    {
        const auto tau = clickSample / o.sampleRate;
        clicks[i - from] = (float) (sine * 0.2 * decay * std::min (tau / clickAttackSeconds, 1.0));

        const double nextSine = sine * turnCosine + cosine * turnSine;
        cosine = cosine * turnCosine - sine * turnSine;
        sine = nextSine;
        decay *= decayStep;

        if (++clickSample >= o.clickLength)
            clickSample = -1;
    }

    return i;
}

void KovraAudioProcessor::mixKick (const OutputView& o, int from, int to) noexcept
{
    KickMix m { o, kickGain, kickPosition, kickSamplesPlayed, (double) (o.interval + 1) * o.triggerBeats };

    // Between the fade-in and the fades towards the next trigger and the end of the span
    // the fade is exactly 1 and neither neighbour of the read position needs clamping. The
    // bounds keep two samples clear of each edge, so rounding cannot move an edge into the
    // interior.
    const double perSample = o.span.ratio;
    const double fadeIn = std::ceil (o.fadeLength - m.played) + 1.0;
    const double beforeIndexEnd = ((double) o.lastKickIndex - m.position) / perSample - 2.0;
    const double beforeFadeOut = (o.span.end - m.position) / perSample - o.fadeLength - 2.0;
    const double beforeTrigger = (m.nextTrigger - o.posAt (from)) / o.bps - o.fadeLength - 2.0;
    const double interiorEnd = from + std::min ({ beforeIndexEnd, beforeFadeOut, beforeTrigger });
    const int begin = (int) std::clamp (from + std::max (0.0, fadeIn), (double) from, (double) to);
    const int end = (int) std::clamp (std::floor (interiorEnd), (double) begin, (double) to);
    int i = from;

    if (begin < end)
    {
        i = m.mixEdges (from, begin);
        if (i == begin)
            i = o.channels == 2 ? m.mixInterior<2> (begin, end) : m.mixInterior<1> (begin, end);
    }

    if (! m.ended)
        m.mixEdges (i, to);

    kickPlaying = ! m.ended;
    kickPosition = m.position;
    kickSamplesPlayed = m.played;
}

int kovra::render::KickMix::mixEdges (int from, int to) noexcept
{
    int i = from;

    while (i < to)
    {
        const auto read = o.readKick (position, played, i);

        for (int ch = 0; ch < o.channels; ++ch)
        {
            const auto* k = o.kickData[(size_t) ch];
            o.out[ch][i] = o.out[ch][i] + (k[read.i0] + (k[read.i1] - k[read.i0]) * read.frac) * level * read.fade;
        }

        played += 1.0;
        position += o.span.ratio;
        ++i;

        if (position >= o.span.end)
        {
            ended = true;
            break;
        }
    }

    return i;
}

float KovraAudioProcessor::mixOutputSample (OutputView& o, int i, float click) noexcept
{
    kickGain += (o.kickTarget - kickGain) * o.smoothing;
    masterGain += (o.masterTarget - masterGain) * o.smoothing;
    clickGain += (o.clickTarget - clickGain) * o.smoothing;

    const auto kickSounds = o.playKick && kickPlaying;
    const auto read = kickSounds ? o.readKick (kickPosition, kickSamplesPlayed, i) : OutputView::KickRead {};

    float scopeSum = 0.0f;

    for (int ch = 0; ch < o.channels; ++ch)
    {
        auto x = o.out[ch][i];
        scopeSum += masterGain * x;

        if (kickSounds)
        {
            const auto* k = o.kickSample->audio.getReadPointer (std::min (ch, o.kickChannels - 1));
            x += (k[read.i0] + (k[read.i1] - k[read.i0]) * read.frac) * kickGain * read.fade;
        }

        // The click bypasses the master gain so the metronome stays audible at any mix level.
        const auto out = masterGain * x + click * clickGain;
        o.out[ch][i] = out;
        o.peak = std::max (o.peak, std::abs (out));
    }

    if (kickPlaying)
    {
        kickSamplesPlayed += 1.0;
        kickPosition += o.span.ratio;

        if (kickPosition >= o.span.end)
            kickPlaying = false;
    }

    return scopeSum;
}

void KovraAudioProcessor::resetKickState() noexcept
{
    kickTriggerTick = noTick;
    kickPlaying = false;
    publish (kickPhase, -1.0f);
}

void KovraAudioProcessor::resetClickState() noexcept
{
    clickBeatTick = noTick;
    clickSample = -1;
}
