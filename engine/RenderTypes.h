#pragma once

#include "engine/Sample.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

/** The renderer's working types: what one view of a host block reads at its start and what
    its runs decide. Only the renderer's own files use them, so they stay out of the
    processor's header. */
namespace kovra::render
{
/** Where a kick plays in its file and how fast it advances per output sample. */
struct KickSpan
{
    double start = 0.0;
    double end = 1.0;
    double ratio = 1.0;
};

/** The sliced window of the active slot in file samples and the read rate per output sample. */
struct SliceRates
{
    double windowLength = 1.0;
    double windowStart = 0.0;
    double rate = 0.0;
};

/** Tempo, playing state and position of a view, from the processor or the host. */
struct Transport
{
    double sampleRate = 44100.0;
    double bpm = 120.0;
    bool playing = false;
    bool sync = false;
    double pos = 0.0;
    std::optional<juce::int64> hostSample;

    double bps() const noexcept { return bpm / (sampleRate * 60.0); }
};

/** Unit conversions of the envelope for one view: output samples per beat, ms per output
    sample, output samples per file sample of the voice. */
struct EnvelopeClock
{
    double samplesPerBeat;
    double msPerSample;
    double samplesPerFileSample;
};

/** Where one view of a host block writes, and where its samples lie on the transport. */
struct RenderView
{
    float* const* out = nullptr;
    int length = 0;
    int channels = 0;
    double startBeats = 0.0;
    double bps = 0.0;

    double posAt (int sample) const noexcept { return startBeats + sample * bps; }
};

/** Settings and geometry of one playing view, read at its start, and what the latest run
    start decided. */
struct PlayView : RenderView
{
    int bars = 1, stepsPerBeat = 4, stepsPerBar = 16, steps = 16, fileStepCount = 8, points = 64;
    double workspaceBeats = 4.0, fileStepBeats = 0.5;
    int slices = 16;
    bool halfGrid = false;
    int quantum = 1;
    double smoothing = 0.0;
    int crossfadeLength = 1;
    bool fileSequence = false, sliceOrder = true, dual = false, reverseLane = true, repeats = true, envelope = true;
    std::array<double, 8> periods {};
    SliceRates rates;
    EnvelopeClock clock {};
    /** Envelope ms that one output sample adds. */
    double msPerSample = 0.0;
    double offsetBeats = 0.0;
    float targetSlotGain = 1.0f;

    juce::int64 stepTick = 0;
    double lanePos = 0.0;
    int step = 0, slice = 0, repeat = 2, fileStep = -1;
    float decayNow = 0.0f;
    bool decayFromLane = true;
    bool recording = false;
};

/** The sounding voice's source, destination and gain over one run. */
struct VoiceSpan
{
    const float* left = nullptr;
    const float* right = nullptr;
    float* outLeft = nullptr;
    float* outRight = nullptr;
    double step = 0.0, gain = 1.0, slope = 0.0;
    float slotGain = 1.0f;
    int from = 0;

    /** Interpolates [begin, end) from position on, where both neighbours of every read
        position lie inside the file and the slice; returns the position after it. The
        arithmetic is the general loop's, sample for sample. */
    template <bool stereo>
    double render (double position, int begin, int end) const noexcept
    {
        for (int i = begin; i < end; ++i)
        {
            const auto i0 = (juce::int64) position;
            const double f = position - (double) i0;
            const double g = (gain + (i - from) * slope) * slotGain;
            outLeft[i] = (float) ((left[i0] + (left[i0 + 1] - left[i0]) * f) * g);
            if constexpr (stereo)
                outRight[i] = (float) ((right[i0] + (right[i0 + 1] - right[i0]) * f) * g);
            position += step;
        }
        return position;
    }
};

/** The envelope from one sample on: its gain there, its change per output sample, and the
    envelope ms at which that straight piece ends. */
struct EnvelopeRun
{
    double gain;
    double slope;
    double untilMs;
};

/** Per-sample-rate factors: the one-pole smoothing step of a 5 ms glide. */
struct RateConstants
{
    double sampleRate = 0.0;
    double smoothing = 0.0;
};

/** The output stage's settings for one view and what the latest run start decided. */
struct OutputView : RenderView
{
    const Sample* kickSample = nullptr;
    std::array<const float*, 2> kickData {};
    int kickSamples = 0, kickChannels = 0;
    bool playKick = false;
    KickSpan span;
    int lastKickIndex = 0;
    double triggerBeats = 1.0, samplesPerBeat = 0.0, outputPerKickSample = 1.0, fadeLength = 1.0;
    float smoothing = 0.0f, masterTarget = 1.0f, clickTarget = 1.0f, kickTarget = 1.0f;
    bool metronome = false;
    double clickLength = 0.0, sampleRate = 44100.0;
    juce::int64 interval = 0, beat = 0;
    float peak = 0.0f;
    float scopeScale = 1.0f;

    /** Whether a smoothing step would still move any of the gains. */
    bool gainsGlide (float kickNow, float masterNow, float clickNow) const noexcept
    {
        return kickNow + (kickTarget - kickNow) * smoothing != kickNow
               || masterNow + (masterTarget - masterNow) * smoothing != masterNow
               || clickNow + (clickTarget - clickNow) * smoothing != clickNow;
    }

    /** Where a sounding kick reads at its file position: the neighbours, the fraction
        between them, and its fade in from the start and out towards the span's end and
        the next trigger, at output sample i after played samples. */
    struct KickRead
    {
        int i0, i1;
        float frac, fade;
    };

    KickRead readKick (double position, double played, int i) const noexcept
    {
        const auto i0 = juce::jlimit (0, kickSamples - 1, (int) position);
        const auto untilNext = ((double) (interval + 1) * triggerBeats - posAt (i)) * samplesPerBeat;
        const auto untilEnd = (span.end - position) * outputPerKickSample;
        return { i0, juce::jmin (i0 + 1, lastKickIndex), (float) (position - i0),
                 (float) juce::jlimit (0.0, 1.0, juce::jmin (untilNext, untilEnd, played) / fadeLength) };
    }
};

/** A sounding kick's state while it is added to one run of the voice, before the master
    gain; in locals, since the output pointers could alias members. */
struct KickMix
{
    const OutputView& o;
    const float level;
    double position, played;
    const double nextTrigger;
    bool ended = false;

    /** Every rule at every sample: the fades, clamped neighbours and the span's end.
        Returns where it stopped. */
    int mixEdges (int from, int to) noexcept;

    /** The kick at full level where no neighbour needs clamping and the span cannot end;
        the arithmetic of mixEdges with a fade of 1. */
    template <int channels>
    int mixInterior (int from, int to) noexcept
    {
        for (int i = from; i < to; ++i)
        {
            const auto i0 = (int) position;
            const auto frac = (float) (position - i0);

            for (int ch = 0; ch < channels; ++ch)
            {
                const auto* k = o.kickData[(size_t) ch];
                o.out[ch][i] = o.out[ch][i] + (k[i0] + (k[i0 + 1] - k[i0]) * frac) * level;
            }

            position += o.span.ratio;
        }

        played += (double) (to - from);
        return to;
    }
};
} // namespace kovra::render
