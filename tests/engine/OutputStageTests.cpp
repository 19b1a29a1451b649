/*
 * Tests the processor's output stage, which mixes the kick, the metronome click and the master
 * gain into rendered views, and the scope buffer that records the output for a reader. The Stage
 * helper prepares a processor at 48 kHz, can load a DC kick file, and renders constant slice
 * signals through RendererProbe in views of any size, so each result can be checked for
 * independence from view boundaries. Kick, metronome, gain, peak and allocation tests read back
 * the left channel and the processor's atomics. Scope tests push samples and publish blocks
 * through the probes, then call scope->read with a count of entries already seen and a generation.
 */
#include "engine/KovraAudioProcessor.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RendererProbe.h"
#include "tests/support/ScopeBufferProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// The rate every Stage prepares at, and the divisor clickFrequency uses to turn a sample count
// into seconds.
constexpr double rate = 48000.0;

/** A processor prepared at 48 kHz with an optional DC kick of kickFrames samples at 48 kHz. */
struct Stage
{
    // The default settings enable the kick, trigger it every beat and play it from 0 % to 100 % at
    // pitch 0; the in, out and pitch fields are the last three, as the KickSpan cases show.
    explicit Stage (int kickFrames = 0, KickSettings settings = { true, 1, 1.0f, 0.0f, 100.0f, 0.0f })
    {
        // A kickFrames of zero loads no file, for tests of the slice, metronome or scope alone.
        if (kickFrames > 0)
        {
            // A failed load is recorded as a failure, but the test goes on.
            EXPECT_TRUE (p.loadKick (kovra::test::writeDcWav (folder.file ("kick.wav"), kickFrames, rate)).wasOk());
            p.setKickSettings (settings);
        }
    }

    // Kept out of the constructor so a test can enable the metronome or set volumes before
    // preparing.
    void prepare() { p.prepareToPlay (rate, 512); }

    /** Renders frames samples of a constant slice signal in views of blockSize; returns the left channel. */
    std::vector<float> render (int frames, double startBeats, double bps, int blockSize = 1 << 30,
                               float left = 0.0f, float right = 0.0f)
    {
        // Holds the left channel of every view, in order.
        std::vector<float> out;
        double pos = startBeats;

        for (int done = 0; done < frames;)
        {
            // The default blockSize of 1 << 30 makes the whole run a single view; otherwise the
            // last view may be shorter.
            const auto n = std::min (blockSize, frames - done);
            // A fresh buffer per view keeps its size exactly n.
            juce::AudioBuffer<float> view (2, n);
            for (int i = 0; i < n; ++i)
            {
                view.setSample (0, i, left);
                view.setSample (1, i, right);
            }

            // The stage gets the beat position of the view's first sample and the beats per
            // sample.
            RendererProbe::renderOutputStage (p, view, pos, bps);

            for (int i = 0; i < n; ++i)
                out.push_back (view.getSample (0, i));

            // Adding bps once per sample gives the same sequence of positions whatever the view
            // size, so view starts match, bit for bit, across runs with different sizes.
            for (int i = 0; i < n; ++i)
                pos += bps;
            done += n;
        }

        return out;
    }

    // Declared before p, so it is built first and destroyed last, and the kick file outlives the
    // processor.
    kovra::test::TempFolder folder;
    KovraAudioProcessor p { false };
};

TEST (KickSpan, StartEndAndRatio)
{
    // The ratio is the kick's rate over 48 kHz, times two per 12 semitones: 44100 / 48000 =
    // 0.91875, and +12 or -12 doubles or halves 1.0. In and out are percentages of the frames: 10
    // % and 50 % of 44100 give 4410 and 22050. The expectations round the start down and the end
    // up: 99.9 % of one frame starts at 0, and 50.05 % of 1000 frames (500.5) ends at 501.
    const struct { int frames; double kickRate; float in, out, pitch; double start, end, ratio; } cases[] = {
        { 44100, 44100.0, 10.0f, 50.0f, 0.0f, 4410.0, 22050.0, 0.91875 },
        { 1, 44100.0, 99.9f, 100.0f, 0.0f, 0.0, 1.0, 0.91875 },
        { 1000, 48000.0, 0.0f, 100.0f, 12.0f, 0.0, 1000.0, 2.0 },
        { 1000, 48000.0, 50.0f, 50.05f, -12.0f, 500.0, 501.0, 0.5 },
    };

    for (const auto& c : cases)
    {
        const KickSettings settings { true, 1, 1.0f, c.in, c.out, c.pitch };
        const auto span = KovraAudioProcessor::computeKickSpan (c.frames, c.kickRate, settings, rate);
        EXPECT_NEAR (span.start, c.start, 1.0e-9) << c.frames << " " << c.in;
        EXPECT_NEAR (span.end, c.end, 1.0e-9) << c.frames << " " << c.out;
        EXPECT_NEAR (span.ratio, c.ratio, 1.0e-12) << c.pitch;
    }
}

TEST (OutputStage, KickFadesInAndOutOverHalfAMillisecond)
{
    Stage s (1000);
    s.prepare();
    // At 1/24000 beats per sample the next trigger is 24000 samples away, so only the kick's own
    // start and end shape these 1100 samples.
    const auto out = s.render (1100, 0.0, 1.0 / 24000.0);

    // 0.5 ms at 48 kHz is 24 samples; the DC kick shows the fade itself.
    for (int i = 0; i < 1100; ++i)
    {
        // For example, sample 12 expects 12 / 24 = 0.5, sample 990 expects 10 / 24, and everything
        // from 1000 on is silent.
        const auto expected = i < 1000 ? (float) juce::jlimit (0.0, 1.0, std::min (i, 1000 - i) / 24.0) : 0.0f;
        ASSERT_FLOAT_EQ (out[(size_t) i], expected) << i;
    }
    // -1 is the phase once no kick is playing.
    EXPECT_EQ (s.p.kickPhase.load(), -1.0f);
}

TEST (OutputStage, KickFadesOutBeforeTheNextTriggerAndRestarts)
{
    // A 48000-frame kick is still playing when the next beat comes at sample 24000.
    Stage s (48000);
    s.prepare();
    const auto out = s.render (24100, 0.0, 1.0 / 24000.0);

    // Ten samples before the trigger the fade is 10 / 24, and one sample before it, 1 / 24.
    EXPECT_NEAR (out[23990], 10.0f / 24.0f, 1.0e-4f);
    EXPECT_NEAR (out[23999], 1.0f / 24.0f, 1.0e-4f);
    // The retriggered kick starts over at fade 0, so the trigger sample is silent; 12 samples in
    // it reaches 0.5 and from 24 on it plays at full level.
    EXPECT_EQ (out[24000], 0.0f) << "retriggered on beat 1";
    EXPECT_NEAR (out[24012], 0.5f, 1.0e-4f);
    EXPECT_FLOAT_EQ (out[24050], 1.0f);
}

// The kick's per-sample rule, written out: read position, clamped neighbours, linear
// interpolation and the fade towards the span's end, the next trigger and from its start.
TEST (OutputStage, KickFollowsItsPerSampleRuleInAnyViews)
{
    const struct { double kickRate; float in, out, pitch; } cases[] = {
        { 48000.0, 0.0f, 100.0f, 0.0f },
        { 44100.0, 10.0f, 60.0f, 7.0f },
        { 22050.0, 0.0f, 30.0f, -5.0f },
        { 96000.0, 50.0f, 100.0f, 12.0f },
    };
    constexpr int kickFrames = 3000;
    constexpr double bps = 1.0 / 24000.0;
    // Channel values differ and vary from frame to frame, so a wrong frame or channel shows in the
    // result; only the left channel is compared.
    const auto kickValue = [] (int ch, int i) { return (float) (0.5 * std::sin (i * 0.01 * (ch + 1)) + 0.25); };

    for (const auto& c : cases)
    {
        const KickSettings settings { true, 1, 1.0f, c.in, c.out, c.pitch };
        const auto span = KovraAudioProcessor::computeKickSpan (kickFrames, c.kickRate, settings, rate);
        // The right-hand neighbour is clamped to this last frame inside the span and the file.
        const int lastIndex = std::min ((int) std::ceil (span.end) - 1, kickFrames - 1);
        // The span's length in output samples plus 50 of trailing silence; with 48 kHz, 0 % to 100
        // % and pitch 0 that is 3000 + 50.
        const int frames = (int) std::ceil ((span.end - span.start) / span.ratio) + 50;

        std::vector<float> expected ((size_t) frames, 0.0f);
        double position = span.start;
        for (int k = 0; k < frames && position < span.end; ++k, position += span.ratio)
        {
            const int i0 = juce::jlimit (0, kickFrames - 1, (int) position);
            const int i1 = std::min (i0 + 1, lastIndex);
            const auto frac = (float) (position - i0);
            // Beats fall every 24000 samples at this bps, so untilNext counts samples left before
            // the next trigger.
            const double untilNext = 24000.0 - k;
            const double untilEnd = (span.end - position) / span.ratio;
            // The fade is the smallest of the distances to the next trigger, to the span's end and
            // from its start, over 24 samples, clamped to 0..1.
            const auto fade = (float) juce::jlimit (0.0, 1.0, std::min ({ untilNext, untilEnd, (double) k }) / 24.0);
            expected[(size_t) k] = (kickValue (0, i0) + (kickValue (0, i1) - kickValue (0, i0)) * frac) * fade;
        }

        // One whole view, single samples and views of 37 must all give the same output.
        for (const int blockSize : { 1 << 30, 1, 37 })
        {
            Stage s;
            ASSERT_TRUE (s.p.loadKick (kovra::test::writeWav (s.folder.file ("kick.wav"), kickFrames, c.kickRate, 2, kickValue)).wasOk());
            s.p.setKickSettings (settings);
            s.prepare();
            const auto out = s.render (frames, 0.0, bps, blockSize);

            for (int k = 0; k < frames; ++k)
                ASSERT_NEAR (out[(size_t) k], expected[(size_t) k], 1.0e-6f) << "rate " << c.kickRate << ", views of " << blockSize << ", sample " << k;
        }
    }
}

TEST (OutputStage, KickIntervalsAndALateTransportStart)
{
    // At 0.001 beats per sample a beat lasts 1000 samples. From beat 1.5 with triggers every 4,
    // the first falls on beat 4, at (4 - 1.5) / 0.001 = 2500. Starting exactly on beat 8 fires at
    // once, and a start mid-beat waits for the next beat, as the last case's 500 shows.
    const struct { int triggerBeats; double startBeats; std::vector<int> expected; } cases[] = {
        { 4, 0.0, { 0, 4000, 8000 } },
        { 4, 1.5, { 2500, 6500 } },
        { 4, 8.0, { 0, 4000, 8000 } },
        { 2, 0.0, { 0, 2000, 4000, 6000, 8000 } },
        { 1, 1.5, { 500, 1500, 2500, 3500, 4500, 5500, 6500, 7500, 8500 } },
    };

    for (const auto& c : cases)
    {
        for (const int blockSize : { 1 << 30, 512, 37 })
        {
            Stage s (100, { true, c.triggerBeats, 1.0f, 0.0f, 100.0f, 0.0f });
            s.prepare();
            const auto out = s.render (9100, c.startBeats, 0.001, blockSize);

            std::vector<int> starts;
            // The trigger sample is 0 (fade at 0) and the next is positive; the 100-frame kick
            // ends well before the next trigger, so each start is found once.
            for (int i = 0; i + 1 < (int) out.size(); ++i)
                if (out[(size_t) i] == 0.0f && out[(size_t) i + 1] > 0.0f)
                    starts.push_back (i);

            EXPECT_EQ (starts, c.expected) << "every " << c.triggerBeats << " from " << c.startBeats << " in views of " << blockSize;
        }
    }
}

TEST (OutputStage, KickPhaseFollowsThePlayPosition)
{
    Stage s (1000);
    s.prepare();
    s.render (500, 0.0, 1.0 / 24000.0);
    // After 500 of the kick's 1000 frames the phase is 0.5, the fraction of the span played.
    EXPECT_FLOAT_EQ (s.p.kickPhase.load(), 0.5f);

    KickSettings off { false, 1, 1.0f, 0.0f, 100.0f, 0.0f };
    s.p.setKickSettings (off);
    // Disabling the kick mid-play silences it at once, with the position carried on from sample
    // 500.
    const auto out = s.render (100, 500.0 / 24000.0, 1.0 / 24000.0);
    EXPECT_EQ (s.p.kickPhase.load(), -1.0f);
    for (const auto x : out)
        ASSERT_EQ (x, 0.0f);
}

TEST (OutputStage, BeatPhaseIsThePositionOfTheLastSampleInTheBar)
{
    Stage s;
    s.prepare();
    s.render (1000, 6.0, 0.001);
    // The last sample sits at beat 6 + 999 × 0.001 = 6.999, which is 2.999 within a four-beat bar.
    EXPECT_NEAR (s.p.beatPhase.load(), 2.999f, 1.0e-5f);

    // A hair below a bar line rounds to 4.0f in single precision; the phase stays below 4.
    s.render (1, 8.0 - 1.0e-8, 0.001);
    EXPECT_LT (s.p.beatPhase.load(), 4.0f);
    EXPECT_GT (s.p.beatPhase.load(), 3.9999f);
}

/** Zero crossings of a click divided by twice its length estimate its frequency. */
double clickFrequency (const std::vector<float>& out, int start, int length)
{
    // A sine crosses zero twice per period, so crossings over twice the duration give its
    // frequency; 1760 Hz over 0.035 s gives about 123 crossings.
    int crossings = 0;
    for (int i = start + 1; i < start + length; ++i)
        if ((out[(size_t) i - 1] < 0.0f) != (out[(size_t) i] < 0.0f))
            ++crossings;
    return crossings / (2.0 * length / rate);
}

TEST (OutputStage, MetronomeAccentsTheBarAndLasts35Milliseconds)
{
    Stage s;
    s.p.metronomeEnabled.store (true);
    s.prepare();
    // 4800 samples per beat is 0.1 s, and nine beats span the bar starts at beats 0, 4 and 8.
    constexpr int beat = 4800;
    const auto out = s.render (beat * 9, 0.0, 1.0 / beat);
    constexpr int clickLength = 1680; // 0.035 s at 48 kHz

    for (int b = 0; b < 9; ++b)
    {
        const int start = b * beat;
        // Bar starts expect 1760 Hz and the other beats 1320 Hz, within 30 Hz.
        EXPECT_NEAR (clickFrequency (out, start, clickLength), b % 4 == 0 ? 1760.0 : 1320.0, 30.0) << "beat " << b;
        // The click still sounds on its last sample, and from then until the next beat there is
        // silence.
        EXPECT_NE (out[(size_t) (start + clickLength - 1)], 0.0f) << "beat " << b;
        for (int i = start + clickLength; i < start + beat; ++i)
            ASSERT_EQ (out[(size_t) i], 0.0f) << "beat " << b << " sample " << i;
    }

    EXPECT_LE (*std::max_element (out.begin(), out.end()), 0.2f);
}

TEST (OutputStage, MetronomeVolumeScalesTheClickButMasterVolumeDoesNot)
{
    const auto run = [] (float master, float metronome) {
        Stage s;
        s.p.metronomeEnabled.store (true);
        s.p.setMasterVolume (master);
        s.p.setMetronomeVolume (metronome);
        s.prepare();
        return s.render (6000, 0.0, 1.0 / 4800.0);
    };

    const auto reference = run (1.0f, 1.0f);
    EXPECT_GT (*std::max_element (reference.begin(), reference.end()), 0.1f);
    // With a silent slice, master volumes 0 and 2 must leave the click unchanged.
    EXPECT_EQ (run (0.0f, 1.0f), reference);
    EXPECT_EQ (run (2.0f, 1.0f), reference);

    for (const auto x : run (1.0f, 0.0f))
        ASSERT_EQ (x, 0.0f);
}

TEST (OutputStage, TheClickFollowsItsVolumeRaisedToTheMasterLevelWhilePlaying)
{
    const auto run = [] (bool raiseWhilePlaying) {
        Stage s;
        s.p.metronomeEnabled.store (true);
        s.p.setMetronomeVolume (raiseWhilePlaying ? 0.5f : 1.0f);
        s.prepare();
        constexpr double bps = 1.0 / 4800.0;
        // The first 4800 samples, one beat, run at the starting volume; the rest continues from
        // sample 4800 at volume 1.
        auto out = s.render (4800, 0.0, bps, 512);
        s.p.setMetronomeVolume (1.0f);
        const auto rest = s.render (9600, 4800 * bps, bps, 512);
        out.insert (out.end(), rest.begin(), rest.end());
        return out;
    };

    const auto raised = run (true), fullFromTheStart = run (false);
    const float firstPeak = *std::max_element (raised.begin(), raised.begin() + 1680);
    // The first click, played before the change, is exactly half the full one.
    EXPECT_NEAR (firstPeak, 0.5f * *std::max_element (fullFromTheStart.begin(), fullFromTheStart.begin() + 1680), 1.0e-6f);

    // Twenty time constants of the 5 ms glide later, the third beat's click is the full one
    // (the single-precision glide settles within a few millionths of its target).
    for (int i = 9600; i < 9600 + 1680; ++i)
        ASSERT_NEAR (raised[(size_t) i], fullFromTheStart[(size_t) i], 2.0e-6f) << i;
}

TEST (OutputStage, MetronomeOffOrTransportMidBeatGivesNoClickUntilTheNextBeat)
{
    Stage s;
    s.prepare();
    // With the metronome off, two beats pass in silence.
    for (const auto x : s.render (9600, 0.0, 1.0 / 4800.0))
        ASSERT_EQ (x, 0.0f);

    s.p.metronomeEnabled.store (true);
    // Starting at beat 0.5 puts the next beat 2400 samples in; sample 2401 is checked because the
    // click's first sample may be zero.
    const auto out = s.render (4800, 0.5, 1.0 / 4800.0);
    for (int i = 0; i < 2400; ++i)
        ASSERT_EQ (out[(size_t) i], 0.0f) << i;
    EXPECT_NE (out[2401], 0.0f);
}

TEST (OutputStage, MasterGainGlidesAndScalesSliceAndKick)
{
    Stage s (48000, { true, 4, 1.0f, 0.0f, 100.0f, 0.0f });
    s.prepare();
    s.p.setMasterVolume (0.5f);
    // The slice carries 0.25 and the DC kick adds 1.0, so full gain gives 1.25.
    const auto out = s.render (2400, 0.0, 1.0 / 24000.0, 1 << 30, 0.25f, 0.25f);

    // 5 ms time constant: after 240 samples the gain has covered 1 - 1/e of the way.
    const auto gainAt240 = 0.5 + 0.5 * std::exp (-1.0);
    // 240 samples is 5 ms at 48 kHz; gliding from 1 towards 0.5 leaves e^-1 of the distance, and
    // the kick's 24-sample fade-in is long over.
    EXPECT_NEAR (out[239], (1.0 + 0.25) * gainAt240, 1.0e-3);
    EXPECT_NEAR (out[2399], 1.25f * 0.5f, 1.0e-4f);
}

TEST (OutputStage, ScopeSeesTheMasterScaledSliceWithoutKickOrClick)
{
    Stage s (48000);
    s.p.metronomeEnabled.store (true);
    s.p.setMasterVolume (2.0f);
    s.prepare();
    // Left 0.5 and right -0.1 under master 2.0, with the kick and the click both sounding.
    s.render (4800, 0.0, 1.0 / 4800.0, 512, 0.5f, -0.1f);
    RendererProbe::publishScopeBlock (s.p, 512);

    std::vector<ScopeEntry> entries (ScopeBuffer::readCapacity);
    ScopeBlockInfo info;
    ASSERT_TRUE (s.p.scope->read (0, ScopeBufferProbe::generation (*s.p.scope).load(), entries.data(), info));
    // 48000 / 512 gives 93.75 samples per entry, and 4800 samples fill 51 whole entries.
    ASSERT_EQ (info.blockEntries, 51u); // 4800 / 93.75
    for (size_t k = 0; k < info.blockEntries; ++k)
    {
        // 0.4 matches the channels' mean, 0.2, times the master 2.0; neither the DC kick nor the
        // click raises it.
        EXPECT_FLOAT_EQ (entries[k].min, 0.4f) << k;
        EXPECT_FLOAT_EQ (entries[k].max, 0.4f) << k;
    }
}

TEST (OutputStage, PeakLevelIsRaisedNeverLowered)
{
    Stage s;
    s.prepare();
    juce::AudioBuffer<float> view (2, 64);
    view.clear();
    view.setSample (1, 10, -0.8f);
    view.setSample (0, 20, 0.3f);
    // The louder sample, -0.8 on the right, sets the peak, so it is measured by magnitude over
    // both channels.
    RendererProbe::renderOutputStage (s.p, view, 0.0, 0.001);
    EXPECT_GE (s.p.peakLevel.load(), 0.8f);

    s.p.peakLevel.store (0.9f);
    RendererProbe::renderOutputStage (s.p, view, 0.064, 0.001);
    // A stored peak of 0.9 is not lowered by a block whose loudest sample is 0.8.
    EXPECT_EQ (s.p.peakLevel.load(), 0.9f);
}

TEST (OutputStage, NeitherAllocatesNorFrees)
{
    Stage s (1000);
    s.p.metronomeEnabled.store (true);
    s.prepare();
    juce::AudioBuffer<float> view (2, 512);
    view.clear();

    const auto counts = kovra::test::countAllocations ([&] {
        for (int block = 0; block < 40; ++block)
        {
            RendererProbe::renderOutputStage (s.p, view, block * 512 / 4800.0, 1.0 / 4800.0);
            RendererProbe::publishScopeBlock (s.p, 512);
        }
    });

    EXPECT_EQ (counts, kovra::test::AllocationCounts {});
    // 40 × 512 samples at 93.75 per entry is about 218 entries, so the scope was really written.
    EXPECT_GT (ScopeBufferProbe::written (*s.p.scope).load(), 200u);
}

TEST (Scope, EntriesComeEvery87Or86SamplesAt44100)
{
    KovraAudioProcessor p (false);
    p.prepareToPlay (44100.0, 512);
    // 44100 / 512 samples per entry, so one second gives exactly 512 entries.
    EXPECT_EQ (ScopeBufferProbe::samplesPerEntry (*p.scope), 86.1328125);

    std::vector<int> gaps;
    int last = 0;
    for (int i = 1; i <= 44100; ++i)
    {
        const auto before = ScopeBufferProbe::written (*p.scope).load();
        RendererProbe::pushScopeSample (p, 0.0f);
        if (ScopeBufferProbe::written (*p.scope).load() != before)
        {
            gaps.push_back (i - last);
            last = i;
        }
    }

    EXPECT_EQ (ScopeBufferProbe::written (*p.scope).load(), 512u);
    // Since samples per entry isn't whole, entries come after 86 or 87 samples; the first comes
    // after 87.
    EXPECT_EQ (gaps.front(), 87);
    for (const auto g : gaps)
        ASSERT_TRUE (g == 86 || g == 87) << g;
}

TEST (Scope, EntriesHoldTheExtremesOfTheirSamples)
{
    KovraAudioProcessor p (false);
    // 2048 Hz over 512 entries per second is four samples per entry, so the twelve values make
    // three entries.
    p.prepareToPlay (512.0 * 4, 64); // four samples per entry
    const float values[] = { 0.1f, -0.3f, 0.7f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, -0.5f, -0.6f, -0.4f, -0.45f };
    for (const auto v : values)
        RendererProbe::pushScopeSample (p, v);
    RendererProbe::publishScopeBlock (p, 12);

    ScopeEntry entries[ScopeBuffer::readCapacity];
    ScopeBlockInfo info;
    ASSERT_TRUE (p.scope->read (0, ScopeBufferProbe::generation (*p.scope).load(), entries, info));
    ASSERT_EQ (info.blockEntries, 3u);
    EXPECT_EQ (info.firstEntry, 0u);
    EXPECT_EQ (info.entriesPerSecond, 512.0);
    // The block covers 12 samples at 2048 Hz.
    EXPECT_DOUBLE_EQ (info.blockSeconds, 12.0 / 2048.0);
    EXPECT_GT (info.blockTime, 0.0);
    EXPECT_EQ (entries[0].min, -0.3f);
    EXPECT_EQ (entries[0].max, 0.7f);
    EXPECT_EQ (entries[1].min, 0.0f);
    EXPECT_EQ (entries[1].max, 0.0f);
    EXPECT_EQ (entries[2].min, -0.6f);
    EXPECT_EQ (entries[2].max, -0.4f);
}

struct ScopeReader : ::testing::Test
{
    void SetUp() override
    {
        // 512 Hz over 512 entries per second gives one entry per sample.
        p.prepareToPlay (512.0, 64); // one sample per entry
        generation = ScopeBufferProbe::generation (*p.scope).load();
    }

    void push (int count)
    {
        for (int i = 0; i < count; ++i)
            RendererProbe::pushScopeSample (p, (float) (ScopeBufferProbe::entryCount (*p.scope) % 1000) / 1000.0f);
        RendererProbe::publishScopeBlock (p, count);
    }

    KovraAudioProcessor p { false };
    int generation = 0;
    std::vector<ScopeEntry> entries = std::vector<ScopeEntry> (ScopeBuffer::readCapacity);
    ScopeBlockInfo info;
};

TEST_F (ScopeReader, ReadsOnlyWhatIsNewAndAtMostTheNewest1536)
{
    push (100);
    // The first argument counts entries the reader already has; reading resumes there, at entry
    // 40.
    ASSERT_TRUE (p.scope->read (40, generation, entries.data(), info));
    EXPECT_EQ (info.firstEntry, 40u);
    EXPECT_EQ (info.blockEntries, 100u);
    EXPECT_EQ (entries[0].max, 0.04f);

    push (1900);
    ASSERT_TRUE (p.scope->read (100, generation, entries.data(), info));
    // 1900 entries are new since entry 100, but a read returns at most the newest 1536, entries
    // 464 to 1999.
    EXPECT_EQ (info.firstEntry, 2000u - 1536u);
    EXPECT_EQ (entries[0].max, 0.464f);
    EXPECT_EQ (entries[1535].max, 0.999f);
}

TEST_F (ScopeReader, StartsOverForANewGenerationOrACountBeyondTheBlock)
{
    push (2000);
    // A count beyond what was written is treated as a fresh start.
    ASSERT_TRUE (p.scope->read (5000, generation, entries.data(), info));
    EXPECT_EQ (info.firstEntry, 2000u - 1536u) << "since beyond the block";

    ASSERT_TRUE (p.scope->read (1990, generation + 1, entries.data(), info));
    EXPECT_EQ (info.firstEntry, 2000u - 1536u) << "unknown generation";

    // Preparing again raises the generation and empties the buffer, so a reader holding the old
    // generation is told the new one and starts from entry 0.
    p.prepareToPlay (512.0, 64);
    EXPECT_EQ (ScopeBufferProbe::generation (*p.scope).load(), generation + 1);
    push (10);
    ASSERT_TRUE (p.scope->read (2000, generation, entries.data(), info));
    EXPECT_EQ (info.generation, generation + 1);
    EXPECT_EQ (info.firstEntry, 0u);
    EXPECT_EQ (info.blockEntries, 10u);
}

TEST_F (ScopeReader, RefusesWhileTheWriterInterferes)
{
    push (50);
    // An odd block sequence marks block fields mid-write, so the read is refused until it is even
    // again.
    ScopeBufferProbe::blockSeq (*p.scope).fetch_add (1);
    EXPECT_FALSE (p.scope->read (0, generation, entries.data(), info)) << "block fields being written";
    ScopeBufferProbe::blockSeq (*p.scope).fetch_add (1);
    EXPECT_TRUE (p.scope->read (0, generation, entries.data(), info));

    // Entry 7's sequence no longer matches, so a read that includes it fails, while one starting
    // at 8 doesn't need it.
    ScopeBufferProbe::entrySeq (*p.scope)[7].store (0);
    EXPECT_FALSE (p.scope->read (0, generation, entries.data(), info)) << "entry 7 being written";
    EXPECT_TRUE (p.scope->read (8, generation, entries.data(), info)) << "entries after it are fine";
}

TEST_F (ScopeReader, SequenceCountersSurviveWrapAround)
{
    // Each published block adds 2, so two below the maximum wraps to 0.
    ScopeBufferProbe::blockSeq (*p.scope).store (std::numeric_limits<juce::uint32>::max() - 1);
    push (20);
    EXPECT_EQ (ScopeBufferProbe::blockSeq (*p.scope).load(), 0u);
    ASSERT_TRUE (p.scope->read (0, generation, entries.data(), info));
    EXPECT_EQ (info.blockEntries, 20u);
}

TEST (Scope, PrepareStartsANewGeneration)
{
    KovraAudioProcessor p (false);
    for (int i = 0; i < 1000; ++i)
        RendererProbe::pushScopeSample (p, 0.5f);
    RendererProbe::publishScopeBlock (p, 1000);
    const auto generation = ScopeBufferProbe::generation (*p.scope).load();
    const auto seq = ScopeBufferProbe::blockSeq (*p.scope).load();

    p.prepareToPlay (48000.0, 480);
    EXPECT_EQ (ScopeBufferProbe::generation (*p.scope).load(), generation + 1);
    // Preparing brackets its reset in one write, raising the sequence by 2.
    EXPECT_EQ (ScopeBufferProbe::blockSeq (*p.scope).load(), seq + 2);
    EXPECT_EQ (ScopeBufferProbe::written (*p.scope).load(), 0u);
    EXPECT_EQ (ScopeBufferProbe::blockEntries (*p.scope).load(), 0u);
    EXPECT_EQ (ScopeBufferProbe::blockTime (*p.scope).load(), 0.0);
    // 480 samples at 48 kHz is 0.01 s per block.
    EXPECT_EQ (ScopeBufferProbe::blockSeconds (*p.scope).load(), 0.01);
    EXPECT_EQ (ScopeBufferProbe::samplesPerEntry (*p.scope), 93.75);
    EXPECT_EQ (ScopeBufferProbe::entrySeq (*p.scope)[0].load(), 0u);

    // A NaN rate and a negative block size fall back to 44100 / 512 samples per entry and zero
    // block seconds.
    p.prepareToPlay (std::nan (""), -5);
    EXPECT_EQ (ScopeBufferProbe::samplesPerEntry (*p.scope), 86.1328125);
    EXPECT_EQ (ScopeBufferProbe::blockSeconds (*p.scope).load(), 0.0);

    p.prepareToPlay (100.0, 64);
    // 100 Hz would give less than one sample per entry (100 / 512), which is raised to 1.
    EXPECT_EQ (ScopeBufferProbe::samplesPerEntry (*p.scope), 1.0);
}
} // namespace
