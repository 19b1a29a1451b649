/*
 * Tests the processor as a VST3 plug-in under a host play head. It covers when a host position
 * change counts as a jump that retriggers the sequence and when it does not, as well as the host's
 * tempo, its start and stop edges, pre-roll, cycles, and a block silenced by a busy lock.
 * HostTransport plays a host timeline that can round beats, report a sample clock, cycle or
 * wander, and it checks every block for heap allocations. Further tests check that output does not
 * depend on block sizes, which locks silence a block, and how MIDI notes schedule switches between
 * stored local presets.
 */
#include "engine/StepCell.h"
#include "tests/support/PlayRig.h"
#include "tests/support/RendererProbe.h"
#include "tests/support/ProcessorProbe.h"

#include <functional>
#include <random>
#include <thread>

using namespace kovra::test;

namespace
{
/** Constructs processors as the VST3 wrapper would, for the lifetime of the scope. */
struct AsVst3
{
    // setTypeOfNextNewPlugin affects only processors constructed afterwards, so an AsVst3 must be
    // declared before its PlayRig; the destructor restores the undefined type for later tests.
    AsVst3() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3); }
    ~AsVst3() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
};

std::vector<int> triggersOfSlice1 (const std::vector<float>& out)
{
    // Every sample within 1e-7 of 0.0625 counts as a trigger of slice 1, and its index is
    // returned.
    std::vector<int> hits;
    for (size_t i = 0; i < out.size(); ++i)
        if (std::abs (out[i] - 0.0625f) < 1e-7f)
            hits.push_back ((int) i);
    return hits;
}

TEST (SequencerHost, ExactConsecutiveBlocksNeverReset)
{
    const AsVst3 vst3;
    PlayRig rig;
    ASSERT_EQ (rig.processor.wrapperType, juce::AudioProcessor::wrapperType_VST3);
    rig.fillCells (1, 5); // one trigger every 2 beats, so a reset would show as an extra trigger
    rig.hostPlayHead();

    // Blocks of 480 put block starts both on and between step edges (6000 / 480 = 12.5). Triggers
    // every 48000 samples are every two beats at 24000 samples a beat.
    const auto out = rig.render (4 * 48000, 480);
    EXPECT_EQ (triggersOfSlice1 (out), (std::vector<int> { 0, 48000, 96000, 144000 }));
    EXPECT_TRUE (rig.processor.hostSync.load());
    EXPECT_TRUE (rig.processor.playing.load());
}

TEST (SequencerHost, PreRollBlocksAreNotJumps)
{
    const AsVst3 vst3;
    PlayRig rig;
    rig.fillCells (1, 5);
    // Playback starts at beat -1, and the grid then triggers at output samples 0 and 48000, beat
    // 1. A pre-roll block taken for a jump would add a trigger at some block start.
    rig.hostPlayHead().ppq = -1.0; // the host counts in from one beat before its beat 0

    const auto out = rig.render (3 * 24000, 480);
    EXPECT_EQ (triggersOfSlice1 (out), (std::vector<int> { 0, 48000 })) << "no retrigger at block starts";
}

TEST (SequencerHost, AJumpBackRetriggersAtOnce)
{
    const AsVst3 vst3;
    PlayRig rig;
    rig.fillCells (1, 5);
    auto& head = rig.hostPlayHead();

    rig.render (30000);
    // 30000 samples put the host at beat 1.25, and four beats back is -2.75, between two-beat
    // triggers. Only a jump can make the next render's first sample read slice 1.
    head.ppq -= 4.0; // back one bar, mid-way between triggers of the 2-beat grid
    const auto out = rig.render (1000);

    EXPECT_NEAR (out[0], 0.0625f, 1e-7f);
}

// Without the host's sample position, a move within the host's beat rounding (1/960 beat)
// plus two samples is no jump; with it, any move of the sample position is one.
TEST (SequencerHost, JumpSizesAgainstTheRetrigger)
{
    // 1/960 beat at 24000 samples a beat is 25 samples, plus two makes 27. A move of 20 samples
    // stays under that and one of 30 goes over it.
    constexpr double samplesPerBeat = 24000.0; // 48 kHz at 120 BPM
    struct Case
    {
        const char* what;
        double beats;
        bool retriggers;
    };

    // A move within the host's rounding is no relocation, whether or not its sample position
    // moves along: a host's sample clock may wander by as much while its beats run on.
    const Case cases[] {
        { "a bar back", -4.0, true },
        { "half a beat back", -0.5, true },
        { "one step forward", 0.25, true },
        { "30 samples forward, beyond the rounding", 30.0 / samplesPerBeat, true },
        { "20 samples back, within the rounding", -20.0 / samplesPerBeat, false },
        { "3 samples forward", 3.0 / samplesPerBeat, false },
        { "one sample forward", 1.0 / samplesPerBeat, false },
        { "one sample back", -1.0 / samplesPerBeat, false },
        { "no move", 0.0, false },
    };

    for (const auto& c : cases)
    {
        for (const bool givesSamples : { true, false })
        {
            SCOPED_TRACE (juce::String (c.what) + (givesSamples ? ", sample position given" : ", beat position only"));
            const AsVst3 vst3;
            PlayRig rig;
            rig.fillCells (1, 5); // triggers at beat 4.5, where playback starts, and 6.5
            auto& head = rig.hostPlayHead();
            // 108000 samples is beat 4.5 at 24000 samples a beat, so sample position and beats
            // agree at the start.
            head.ppq = 4.5;
            if (givesSamples)
                head.samples = 108000;

            rig.render (6000); // to beat 4.75, where the one-step slice has ended
            head.ppq += c.beats;
            if (givesSamples)
                *head.samples += std::llround (c.beats * samplesPerBeat);

            // A retrigger shows as slice 1's level on the next block's first sample; without one
            // that sample is silent.
            EXPECT_NEAR (rig.render (512)[0], c.retriggers ? 0.0625f : 0.0f, 1e-7f);
        }
    }
}

TEST (SequencerHost, TransportFollowsTheHostsStartAndStopEdges)
{
    const AsVst3 vst3;
    PlayRig rig;
    // The transport follows only changes of isPlaying. A host that keeps playing does not restart
    // a transport the user stopped, and a stop followed by a start does.
    rig.processor.playing.store (false);
    auto& head = rig.hostPlayHead();
    head.isPlaying = false;

    rig.render (512);
    EXPECT_FALSE (rig.processor.playing.load());

    head.isPlaying = true;
    rig.render (512);
    EXPECT_TRUE (rig.processor.playing.load()) << "a start edge starts the transport";

    rig.processor.playing.store (false); // the user stops it between edges
    rig.render (512);
    EXPECT_FALSE (rig.processor.playing.load());
    EXPECT_EQ (rig.processor.currentStep.load(), -1);

    head.isPlaying = false;
    rig.render (512);
    head.isPlaying = true;
    rig.render (512);
    EXPECT_TRUE (rig.processor.playing.load());
}

TEST (SequencerHost, HostTempoDrivesPositionsAndRates)
{
    for (double bpm : { 90.0, 320.0 })
    {
        const AsVst3 vst3;
        PlayRig rig;
        rig.fillCells (1, 2);
        auto& head = rig.hostPlayHead();
        head.bpm = bpm;

        const auto out = rig.render (48000 * 2, 512);
        // A step is 8000 samples at 90 BPM and 2250 at 320 BPM. Trigger k is expected at the first
        // sample at or after k steps. Subtracting 1e-8 beat in samples lets an edge that falls
        // exactly on a sample stay on it instead of rounding up to the next.
        const double samplesPerStep = 48000.0 * 60.0 / bpm / 4.0;
        const auto triggers = triggersOfSlice1 (out);

        ASSERT_GE (triggers.size(), 4u) << bpm;
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ (triggers[k], (int) std::ceil (k * samplesPerStep - 0.00000001 * 48000.0 * 60.0 / bpm)) << bpm;

        EXPECT_DOUBLE_EQ (rig.processor.effectiveTempo.load(), bpm);
        // The read rate follows the host too: one loop bar per bar of the host's tempo.
        EXPECT_NEAR (out[100] - out[99], (float) (bpm / 120.0 / 96000.0), 1e-7f) << bpm;
    }
}

TEST (SequencerHost, PreRollWrapsIntoTheWorkspace)
{
    const AsVst3 vst3;
    PlayRig rig;
    auto& head = rig.hostPlayHead();
    head.ppq = -1.0; // one beat before the host's beat 0

    rig.render (6000);
    // Beat -1 is 4 steps before step 0, which is step 28 of 32. The 6000-sample block ends on the
    // edge of step 29, so the last step played is 28. The 24000 samples after it end at beat 0.25,
    // the edge of step 1, which leaves step 0.
    EXPECT_EQ (rig.processor.currentStep.load(), 28);
    rig.render (24000);
    EXPECT_EQ (rig.processor.currentStep.load(), 0);
}

TEST (SequencerHost, ABlockSilencedByABusyLockIsNotAJump)
{
    for (bool givesSamples : { false, true })
    {
        SCOPED_TRACE (givesSamples ? "host gives its sample position" : "beat position only");
        const AsVst3 vst3;
        PlayRig rig;
        rig.fillCells (1, 5);
        auto& head = rig.hostPlayHead();
        if (givesSamples)
            head.samples = 0;

        // 500-sample blocks reach sample 10000. The next block is rendered while another thread
        // holds the engine lock and must come out silent.
        rig.render (10000, 500);

        std::thread holder;
        {
            std::atomic<bool> held { false }, release { false };
            holder = std::thread ([&]
            {
                const juce::ScopedLock lock (ProcessorProbe::engineLock (rig.processor));
                held.store (true);
                while (! release.load())
                    std::this_thread::yield();
            });
            while (! held.load())
                std::this_thread::yield();

            const auto silent = rig.render (500, 500);
            EXPECT_EQ (*std::max_element (silent.begin(), silent.end()), 0.0f);
            release.store (true);
            holder.join();
        }

        // The rest runs to sample 50000. Its one trigger is at absolute sample 48000, beat 2 of
        // the grid, so the silenced block neither reset nor shifted the sequence.
        const auto after = rig.render (50000 - 10500, 500);
        EXPECT_EQ (triggersOfSlice1 (after), std::vector<int> { 48000 - 10500 }) << "no reset: the next trigger is the grid's";
    }
}

//==============================================================================
/** Drives a processor as a real host does: one 256-sample block and then 1024-sample blocks.
    The host's timeline maps its sample position to beats through its tempo; it reports the
    beat position rounded to 1/1920 of a beat (or exactly) and, when it has one, the sample
    position exactly. A cycle folds the timeline back to the cycle's start, the host splitting
    the block that crosses the cycle's end. */
class HostTransport
{
public:
    HostTransport (KovraAudioProcessor& p, bool rounded, bool givesSamples)
        : processor (p), reportsSamples (givesSamples)
    {
        // A ticksPerBeat of 1920 makes the play head report rounded beats, and 0 makes it report
        // exact ones.
        head.ticksPerBeat = rounded ? 1920 : 0;
        processor.setPlayHead (&head);
        setTempo (120.0);
    }

    // Detaches the play head, which the transport owns and destroys with itself.
    ~HostTransport() { processor.setPlayHead (nullptr); }

    void setTempo (double bpm)
    {
        tempoAt = [bpm] (double) { return bpm; };
        // beatsAt maps a timeline sample to beats: at 120 BPM sample 24000 is beat 1.
        beatsAt = [bpm] (double sample) { return sample * bpm / samplesPerMinute; };
    }

    /** Renders total samples on from the current timeline position; channel 0. */
    std::vector<float> play (juce::int64 total)
    {
        std::vector<float> out;
        out.reserve ((size_t) total);

        while ((juce::int64) out.size() < total)
        {
            auto n = std::min<juce::int64> (nextBlock, total - (juce::int64) out.size());
            // A cycle is on only when cycleEnd > cycleStart, so the zero defaults leave it off; a
            // cycling block is cut to end exactly at cycleEnd.
            const bool cycling = cycleEnd > cycleStart;
            if (cycling)
                n = std::min (n, cycleEnd - timeline);

            head.ppq = beatsAt ((double) timeline);
            head.bpm = tempoAt ((double) timeline);
            if (reportsSamples)
                head.samples = (sampleClockRuns ? clock : timeline) + (blocks % 2) * wander;

            juce::AudioBuffer<float> buffer (2, (int) n);
            juce::MidiBuffer midi;
            // Each block must return counts equal to an empty AllocationCounts, so nothing is
            // allocated while processing.
            EXPECT_EQ (processUnderGuard (processor, buffer, midi), AllocationCounts {});
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);

            timeline += n;
            clock += n;
            ++blocks;
            // After a block cut short at cycleEnd, the next block takes the rest of it, otherwise
            // blocks are 1024. With a cycle from 24000 to 408000, 256 plus 398 blocks of 1024
            // reach 407808, so the cut block is 192 and the next one 832.
            nextBlock = (cycling && timeline == cycleEnd && n < nextBlock) ? nextBlock - n : 1024;
            if (cycling && timeline == cycleEnd)
                timeline = cycleStart;
        }

        return out;
    }

    // Samples per minute at 48 kHz, so samples * bpm / samplesPerMinute gives beats.
    static constexpr double samplesPerMinute = 48000.0 * 60.0;

    std::function<double (double)> tempoAt, beatsAt;
    juce::int64 timeline = 0;
    juce::int64 cycleStart = 0, cycleEnd = 0;
    /** The sample position reported runs on through a cycle, as some hosts' clocks do. */
    bool sampleClockRuns = false;
    /** The sample position reported is this many samples late in every other block. */
    juce::int64 wander = 0;

private:
    KovraAudioProcessor& processor;
    TestPlayHead head;
    const bool reportsSamples;
    juce::int64 nextBlock = 256;
    juce::int64 clock = 0, blocks = 0;
};

/** A slice-order session on the ramp loop: every kind of step, the envelope and the metronome. */
void makeSliceOrderSession (KovraAudioProcessor& p)
{
    // The second value, (step * 7) % 16, takes each of 0 to 15 twice over 32 steps because 7 and
    // 16 share no factor; the third value runs through 1 to 5.
    for (int step = 0; step < 32; ++step)
        p.setMatrixCell (step, (step * 7) % 16, 1 + step % 5);
    p.reverseSteps[3].store (true);
    p.reverseSteps[10].store (true);
    p.decayLaneEnabled.store (true);
    p.metronomeEnabled.store (true);
}

void expectSameSignal (const std::vector<float>& actual, const std::vector<float>& expected)
{
    // ASSERT stops at the first differing sample, so a failure names the earliest divergence.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_NEAR (actual[i], expected[i], 1e-6f) << "first difference at sample " << i;
}

TEST (SequencerHost, ATickRoundingHostRendersAsAnExactOne)
{
    for (bool demo : { false, true })
    {
        for (double bpm : { 90.0, 120.0, 137.5 })
        {
            for (bool givesSamples : { true, false })
            {
                SCOPED_TRACE (juce::String (demo ? "demo" : "slice order") + " at " + juce::String (bpm) + " BPM"
                              + (givesSamples ? ", sample position given" : ", beat position only"));
                // Four bars are 16 beats: 16 * 2880000 / 90 = 512000 samples at 90 BPM, and at
                // 137.5 BPM the result 335127.27 is rounded to 335127.
                const auto fourBars = (juce::int64) std::llround (16.0 * HostTransport::samplesPerMinute / bpm);

                const auto render = [&] (bool rounded)
                {
                    const AsVst3 vst3;
                    PlayRig rig;
                    if (demo)
                        EXPECT_EQ (rig.processor.loadEmbeddedDemo (juce::File (KOVRA_DEMO_SAMPLES_DIR), true), "");
                    else
                        makeSliceOrderSession (rig.processor);

                    HostTransport host (rig.processor, rounded, givesSamples);
                    host.setTempo (bpm);
                    return host.play (fourBars);
                };

                // The exact render must reach above 0.05, so two silent renders cannot pass as
                // equal.
                const auto exact = render (false);
                ASSERT_GT (*std::max_element (exact.begin(), exact.end()), 0.05f) << "the session sounds";
                // Rounded beats must give the same output as exact ones within 1e-6, for both
                // sessions, all three tempos, and with or without a sample position.
                expectSameSignal (render (true), exact);
            }
        }
    }
}

TEST (SequencerHost, ATempoRampNeverResetsAndStepsFollowTheHostsGrid)
{
    // 90 to 140 BPM over 8 bars, linear in time, then 140 on; each block gets the tempo at its start.
    static constexpr double rampSamples = 32.0 * HostTransport::samplesPerMinute / 115.0;

    for (bool givesSamples : { true, false })
    {
        SCOPED_TRACE (givesSamples ? "sample position given" : "beat position only");
        const AsVst3 vst3;
        PlayRig rig;
        rig.fillCells (1, 2); // a retrigger at every step and nowhere else, unless something resets
        HostTransport host (rig.processor, true, givesSamples);
        host.tempoAt = [] (double s) { return 90.0 + 50.0 * std::min (s / rampSamples, 1.0); };
        host.beatsAt = [] (double s)
        {
            const double r = std::min (s, rampSamples);
            // Beats are the tempo integrated over samples. At r = rampSamples this gives (90 + 25)
            // * r / samplesPerMinute = 32 beats, and 140 BPM from there on.
            return (90.0 * r + 25.0 * r * r / rampSamples + 140.0 * (s - r)) / HostTransport::samplesPerMinute;
        };

        int nextStep = 0;
        // 3000 samples past the ramp fall short of the next step, about 5143 samples at 140 BPM.
        for (const int trigger : triggersOfSlice1 (host.play ((juce::int64) rampSamples + 3000)))
        {
            const double beats = host.beatsAt (trigger);
            // Each trigger must be the next step in order and lie within 1/960 beat plus two
            // samples, at the tempo there, of that step's beat. A skipped, doubled or reset step
            // fails here.
            const double tolerance = 1.0 / 960.0 + 2.0 * host.tempoAt (trigger) / HostTransport::samplesPerMinute;
            ASSERT_EQ (std::lround (beats * 4.0), nextStep) << "trigger at sample " << trigger;
            ASSERT_NEAR (beats, nextStep / 4.0, tolerance) << "trigger at sample " << trigger;
            ++nextStep;
        }
        EXPECT_EQ (nextStep, 129) << "steps 0 to 128: beat 32 ends the ramp";
    }
}

TEST (SequencerHost, AHostCycleResetsExactlyAtEachLoopPoint)
{
    for (const bool clockRuns : { false, true })
    {
        SCOPED_TRACE (clockRuns ? "the host's sample clock runs on through the cycle" : "the sample position cycles too");
        const AsVst3 vst3;
        PlayRig rig;
        rig.fillCells (1, 5); // every 2 beats: the cycle from beat 1 to 17 runs against that grid
        HostTransport host (rig.processor, true, true);
        // The cycle runs from sample 24000 (beat 1) to 408000 (beat 17), 16 beats. The first pass
        // triggers every two beats from 0 to 16. Each fold back starts the grid again at the loop
        // point, on host beats 1, 3 and so on. Beat 16 of a loop is left out, as it is the next
        // loop's start.
        host.cycleStart = 24000;
        host.cycleEnd = 408000;
        host.sampleClockRuns = clockRuns;

        std::vector<int> expected;
        for (int beat = 0; beat <= 16; beat += 2)
            expected.push_back (beat * 24000);
        for (int loop = 0; loop < 2; ++loop)
            for (int beat = 0; beat < 16; beat += 2)
                expected.push_back (408000 + loop * 384000 + beat * 24000);

        // 408000 + 2 * 384000 samples cover the first pass and two full loops.
        EXPECT_EQ (triggersOfSlice1 (host.play (408000 + 2 * 384000)), expected);
    }
}

// A host's sample clock may wander by up to 4 samples while its beats run on: the position runs
// on as if the clock were exact. One sample more and the position is taken from the host's
// rounded beats instead, which moves the voice's read position.
TEST (SequencerHost, ASamplePositionThatWandersWithinFourSamplesIsNoJump)
{
    struct Case
    {
        juce::int64 wander;
        bool continuous;
    };
    const Case cases[] { { 1, true }, { 4, true }, { 5, false } };

    for (const auto& c : cases)
    {
        for (const bool clockRuns : { false, true })
        {
            SCOPED_TRACE (juce::String (c.wander) + " samples late in every other block, "
                          + (clockRuns ? "the host's sample clock runs on through a cycle" : "the sample position cycles too"));
            const auto render = [clockRuns] (juce::int64 wander)
            {
                const AsVst3 vst3;
                PlayRig rig;
                makeSliceOrderSession (rig.processor);
                HostTransport host (rig.processor, true, true);
                host.cycleStart = 24000;
                // The cycle runs from beat 1 to beat 9, and 216000 + 192000 samples cover the
                // first pass and one loop.
                host.cycleEnd = 216000;
                host.sampleClockRuns = clockRuns;
                host.wander = wander;
                return host.play (216000 + 192000);
            };

            // Each case is compared with the same setup at wander 0. For 5 samples, any one sample
            // that differs is enough.
            const auto wandering = render (c.wander);
            const auto exact = render (0);
            if (c.continuous)
            {
                expectSameSignal (wandering, exact);
            }
            else
            {
                ASSERT_EQ (wandering.size(), exact.size());
                size_t differing = 0;
                for (size_t i = 0; i < exact.size(); ++i)
                    differing += std::abs (wandering[i] - exact[i]) > 1e-6f ? 1 : 0;
                EXPECT_GT (differing, 0u);
            }
        }
    }
}

TEST (SequencerHost, ASeekForwardByOneBeatResetsAtOnce)
{
    for (bool givesSamples : { true, false })
    {
        SCOPED_TRACE (givesSamples ? "sample position given" : "beat position only");
        const AsVst3 vst3;
        PlayRig rig;
        rig.fillCells (1, 5);
        HostTransport host (rig.processor, true, givesSamples);

        // play(6000) ends at beat 0.25. Moving the timeline on by 24000 reports beat 1.25 to the
        // next block, which must retrigger at its first sample and nowhere else within 3000
        // samples.
        host.play (6000);      // beat 0.25
        host.timeline += 24000; // to beat 1.25, before the 2-beat grid's next trigger
        EXPECT_EQ (triggersOfSlice1 (host.play (3000)), std::vector<int> { 0 });
    }
}

//==============================================================================
/** Renders the same session in the given block sizes, splitting them further with note-ons for
    presets that are not stored, and returns channel 0. */
std::vector<float> renderSession (const std::vector<int>& blockSizes, bool host, int total)
{
    const AsVst3 vst3;
    PlayRig rig;
    rig.processor.decayLaneEnabled.store (true);
    rig.processor.reverseSteps[3].store (true);
    rig.processor.setMatrixCell (5, 9, 0);
    rig.processor.setMatrixCell (6, 2, 4);
    rig.processor.startOffset.store (3);
    rig.processor.metronomeEnabled.store (true);
    rig.processor.setSlotPitch (0, 3.0f);
    if (host)
        rig.hostPlayHead();

    std::vector<float> out;
    size_t next = 0;
    for (int done = 0; done < total;)
    {
        // Block sizes repeat in order, and the last block is cut so the render ends exactly at
        // total.
        const int n = std::min (blockSizes[next++ % blockSizes.size()], total - done);
        juce::AudioBuffer<float> buffer (2, n);
        juce::MidiBuffer midi;
        // Note 100 names no stored preset, so in any block over 3 samples it only splits the block
        // at a third of its length.
        if (n > 3)
            midi.addEvent (juce::MidiMessage::noteOn (1, 100, (juce::uint8) 90), n / 3);
        EXPECT_EQ (processUnderGuard (rig.processor, buffer, midi), AllocationCounts {});
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        if (rig.playHead != nullptr)
            rig.playHead->ppq += n * 120.0 / (48000.0 * 60.0);
        done += n;
    }
    return out;
}

TEST (SequencerBlocks, OutputDoesNotDependOnBlockSizes)
{
    // A fixed seed keeps the 200 random sizes, from 1 to 700, the same on every run.
    std::mt19937 random (7);
    std::vector<int> randomSizes;
    for (int i = 0; i < 200; ++i)
        randomSizes.push_back (1 + (int) (random() % 700));

    const std::vector<std::vector<int>> partitions { { 7 }, { 64 }, { 512 }, randomSizes };
    const int total = 60000;

    for (bool host : { false, true })
    {
        // One-sample blocks are the reference; every partition must match it within 1e-6, both
        // standalone and under a host.
        const auto reference = renderSession ({ 1 }, host, total);
        for (const auto& sizes : partitions)
        {
            const auto out = renderSession (sizes, host, total);
            for (int n = 0; n < total; ++n)
                ASSERT_NEAR (out[(size_t) n], reference[(size_t) n], 1e-6f) << "host " << host << " sample " << n << " blocks " << sizes[0];
        }
    }
}

//==============================================================================
TEST (SequencerLocks, EachBusyLockSilencesTheBlock)
{
    PlayRig reference;
    const auto expected = reference.render (512);
    // A non-zero last sample keeps a silenced block from matching the reference by accident.
    ASSERT_NE (expected.back(), 0.0f);

    for (int which = 0; which < 2; ++which)
    {
        PlayRig rig;
        // The bank lock and then the engine lock are held on another thread in turn.
        juce::CriticalSection* locks[] = { &ProcessorProbe::bankLock (rig.processor), &ProcessorProbe::engineLock (rig.processor) };
        std::atomic<bool> held { false }, release { false };
        std::thread holder ([&]
        {
            const juce::ScopedLock lock (*locks[which]);
            held.store (true);
            while (! release.load())
                std::this_thread::yield();
        });
        while (! held.load())
            std::this_thread::yield();

        juce::AudioBuffer<float> buffer (2, 512);
        buffer.setSample (0, 10, 0.7f);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 5, (juce::uint8) 100), 10);
        EXPECT_EQ (processUnderGuard (rig.processor, buffer, midi), AllocationCounts {});
        // The block must come out silent, the 0.7 input sample included, with its MIDI cleared and
        // nothing allocated.
        EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f) << which;
        EXPECT_TRUE (midi.isEmpty());

        release.store (true);
        holder.join();

        // The next 512 samples equal the reference's first 512, so the skipped block did not move
        // playback on.
        EXPECT_EQ (rig.render (512), expected) << "the block was skipped, not rendered late " << which;
    }
}

// The state lock guards the history and the windows' bookkeeping, which every edit takes: a
// block renders whoever holds it.
TEST (SequencerLocks, AHeldStateLockLeavesTheBlockPlaying)
{
    PlayRig reference;
    const auto expected = reference.render (1024);

    PlayRig rig;
    std::atomic<bool> held { false }, release { false };
    std::thread holder ([&]
    {
        const juce::ScopedLock lock (ProcessorProbe::stateLock (rig.processor));
        held.store (true);
        while (! release.load())
            std::this_thread::yield();
    });
    while (! held.load())
        std::this_thread::yield();

    const auto rendered = rig.render (1024);
    release.store (true);
    holder.join();

    EXPECT_EQ (rendered, expected);
    // No block was counted as silenced by a busy lock.
    EXPECT_EQ (rig.processor.lockSilencedBlocks.load(), 0u);
}

//==============================================================================
class MidiSwitchRig : public PlayRig
{
public:
    // Presets 5 and 6 get tempos 135 and 136, so a switch shows in the processor's tempo.
    MidiSwitchRig()
    {
        for (int preset : { 5, 6 })
        {
            auto instance = std::make_unique<KovraAudioProcessor> (false);
            instance->tempo.store (130.0 + preset);
            ProcessorProbe::localPresetInstances (processor)[(size_t) preset] = std::move (instance);
        }
    }

    void block (int n, std::initializer_list<std::pair<int, int>> notes = {}, int velocity = 100)
    {
        // Each note is a pair of note number and sample offset within the block, as the beat
        // arithmetic of the tests shows.
        renderBlock (n, notes, velocity);
    }

    /** Moves the standalone transport to just before `beats` of the next block's first sample. */
    void runTo (double beats)
    {
        // At 24000 samples a beat, beat 1.5 is 36000 samples rendered as 36 blocks of 1000.
        const int samples = (int) std::llround (beats * 24000.0);
        for (int done = 0; done < samples; done += 1000)
            block (std::min (1000, samples - done));
    }
};

TEST (SequencerMidiSwitch, NoteAtBeat7Point9SwitchesOnBeat8InALaterBlock)
{
    MidiSwitchRig rig;
    // 7.9 - 300 / 24000 beats is 189300 samples, so the note at offset 300 falls exactly on beat
    // 7.9.
    rig.runTo (7.9 - 300.0 / 24000.0);

    rig.block (512, { { 5, 300 } });
    EXPECT_EQ (rig.processor.pendingLocalPreset.load(), 5);
    EXPECT_EQ (rig.processor.presetSwitchCounter.load(), 0u);

    // 512 + 2188 samples bring the transport to 192000, beat 8, so the next block starts on the
    // target; the repeated note leaves the request as it was.
    rig.block (2700 - 512, { { 5, 10 } }); // the same note again changes nothing
    EXPECT_EQ (rig.processor.pendingLocalPreset.load(), 5);
    EXPECT_EQ (rig.processor.switchTargetBeat, 8.0);

    const double before = RendererProbe::transportBeats (rig.processor);
    rig.block (512);
    EXPECT_EQ (rig.processor.presetSwitchCounter.load(), 1u);
    EXPECT_EQ (rig.processor.activeLocalPreset.load(), 5);
    EXPECT_EQ (rig.processor.pendingLocalPreset.load(), -1);
    // 135 is preset 5's tempo (130 + 5), so the switch loaded it, and the switching block began at
    // beat 8.
    EXPECT_EQ (rig.processor.tempo.load(), 135.0);
    EXPECT_NEAR (before, 8.0, 1e-9);
}

TEST (SequencerMidiSwitch, IgnoredEventsAndImmediateSwitches)
{
    {
        MidiSwitchRig rig;
        rig.runTo (1.5);
        // A velocity-0 note, a note with no stored preset, and a two-byte note message each leave
        // no request.
        rig.block (256, { { 5, 10 } }, 0);      // velocity 0
        rig.block (256, { { 7, 10 } });         // not stored
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            const juce::uint8 twoBytes[] = { 0x90, 5 };
            midi.addEvent (twoBytes, 2, 10);
            rig.processor.processBlock (buffer, midi);
        }
        EXPECT_EQ (rig.processor.pendingLocalPreset.load(), -1);

        // With 5 and 6 in one block, the later note replaces the earlier request.
        rig.block (256, { { 5, 10 }, { 6, 20 } });
        EXPECT_EQ (rig.processor.pendingLocalPreset.load(), 6) << "a later stored note replaces the request";
    }
    {
        MidiSwitchRig rig;
        rig.processor.launchMode.store (0);
        rig.runTo (1.3);
        // With launchMode 0 the switch happens within the block holding the note, and it is
        // counted once.
        rig.block (256, { { 6, 100 } });
        EXPECT_EQ (rig.processor.activeLocalPreset.load(), 6) << "at the start of the view that begins at the note";
        EXPECT_EQ (rig.processor.presetSwitchCounter.load(), 1u);
        EXPECT_EQ (rig.processor.pendingLocalPreset.load(), -1);
    }
    {
        MidiSwitchRig rig;
        rig.processor.playing.store (false);
        // With the transport stopped, a stored note switches in its own block.
        rig.block (256, { { 5, 100 } });
        EXPECT_EQ (rig.processor.presetSwitchCounter.load(), 1u);
        EXPECT_EQ (rig.processor.activeLocalPreset.load(), 5);
    }
}
} // namespace
