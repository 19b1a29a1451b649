#include "engine/KovraAudioProcessor.h"
#include "engine/Grid.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Fixtures.h"
#include "tests/support/ReferenceVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

using namespace kovra::test;

namespace
{
/** Loops and a kick shared by every random session: smooth, different on each channel, of
    lengths that fit no grid. */
struct SessionFiles
{
    SessionFiles()
    {
        const auto tone = [] (double a, double b)
        {
            return [a, b] (int ch, int i) { return (float) (0.5 * std::sin (i * a * (ch + 1)) + 0.3 * std::sin (i * b)); };
        };
        loops.push_back (writeWav (folder.file ("mono.wav"), 9001, 22050.0, 1, tone (0.013, 0.0007)));
        loops.push_back (writeWav (folder.file ("stereo.wav"), 16007, 44100.0, 2, tone (0.021, 0.0011)));
        loops.push_back (writeWav (folder.file ("short.wav"), 4999, 48000.0, 2, tone (0.05, 0.003)));
        kick = writeWav (folder.file ("kick.wav"), 2003, 22050.0, 1,
                         [] (int, int i) { return (float) (std::sin (i * 0.07) * std::exp (-i / 500.0)); });
    }

    TempFolder folder;
    std::vector<juce::File> loops;
    juce::File kick;
};

const SessionFiles& sessionFiles()
{
    static const SessionFiles files;
    return files;
}

enum class EventKind
{
    tempo,
    noteOn,
    captureCommand,
    decayCapture,
    editLoop,
    startOffset
};

struct Event
{
    int sample;
    EventKind kind;
    double value;
};

/** What a random session exercises: everything the sequencer does, or only what the
    reference voice models (the voice with its slices, repeats, reverse, decay, pitch, markers
    and a changing tempo, the slot and master gains). */
enum class Scope
{
    everything,
    voice
};

/** Everything a seed decides: the session, the sample rate, the length and the events. */
struct RandomSession
{
    explicit RandomSession (unsigned s, Scope sc = Scope::everything) : seed (s), scope (sc)
    {
        std::mt19937 random (seed);
        const double rates[] = { 8000.0, 11025.0, 16000.0 };
        rate = rates[random() % 3];
        total = (int) rate;

        std::uniform_int_distribution<int> at (0, total - 1);
        const int eventCount = (int) (random() % 10);
        for (int k = 0; k < eventCount; ++k)
        {
            const auto kind = scope == Scope::voice ? EventKind::tempo : (EventKind) (random() % 6);
            events.push_back ({ at (random), kind, std::uniform_real_distribution<double> (0.0, 1.0) (random) });
        }
        std::sort (events.begin(), events.end(), [] (const Event& a, const Event& b) { return a.sample < b.sample; });
    }

    /** Builds the seed's session in a fresh processor; the same seed always builds the same one. */
    void build (KovraAudioProcessor& p) const
    {
        std::mt19937 random (seed * 7919u + 17u);
        const auto chance = [&] (double probability) { return std::uniform_real_distribution<double> (0.0, 1.0) (random) < probability; };
        const auto uniform = [&] (double low, double high) { return std::uniform_real_distribution<double> (low, high) (random); };
        const auto pick = [&] (int n) { return (int) (random() % (unsigned) n); };
        const auto& files = sessionFiles();

        p.prepareToPlay (rate, 1024);
        p.setTriplet (chance (0.3));
        p.setWorkspaceBars (1 << pick (3));
        const bool isTriplet = p.triplet.load();
        p.setMatrixSlices (isTriplet ? kovra::grid::tripletSliceCounts[(size_t) pick (3)]
                                     : kovra::grid::straightSliceCounts[(size_t) pick (4)]);
        if (chance (0.3))
            p.portionCode.store (p.portionCode.load() | 128);

        const int slots = 1 + pick (3);
        for (int slot = 0; slot < slots; ++slot)
        {
            EXPECT_TRUE (p.loadSlot (slot, files.loops[(size_t) pick (3)], false).wasOk());
            p.setSlotPitch (slot, (float) uniform (-12.0, 12.0));
            p.setSlotVolume (slot, (float) uniform (0.2, 2.0));
            p.setSlotLoopBars (slot, 1 << pick (3));
            p.setSlotPortion (slot, uniform (0.0, 3.0));
        }
        EXPECT_TRUE (p.activateSlot (0).wasOk());

        for (int step = 0; step < kovra::laneSteps; ++step)
        {
            p.setMatrixCell (step, pick (64), pick (8));
            p.reverseSteps[(size_t) step].store (chance (0.25));
        }
        for (int point = 0; point < kovra::lanePoints; ++point)
            p.setDecayPoint (point, (float) uniform (0.0, 1.0));
        for (int k = 0; k < 6; ++k)
            p.setSliceMarker (1 + pick (p.matrixSlices.load() - 1), uniform (0.0, 1.0));
        for (int step = 0; step < kovra::laneFileSteps; ++step)
            p.fileSteps[(size_t) step].store (pick (slots + 1)); // one past the bank: an empty slot

        DecaySettings decay;
        decay.attackMs = chance (0.5) ? (float) uniform (0.0, 20.0) : 0.0f;
        decay.releaseMs = (float) uniform (0.0, 20.0);
        decay.sustain = (float) uniform (0.0, 1.0);
        decay.minMs = (float) uniform (5.0, 100.0);
        decay.maxMs = decay.minMs + (float) uniform (0.0, 600.0);
        p.setDecaySettings (decay);

        p.sliceOrderEnabled.store (chance (0.8));
        p.repeatEnabled.store (chance (0.8));
        p.reverseLaneEnabled.store (chance (0.7));
        p.decayLaneEnabled.store (chance (0.8));
        p.dualSlices.store (chance (0.2));
        p.fileSequenceEnabled.store (chance (0.3));
        p.mouseQuantize.store (4 << pick (3));

        if (chance (0.6))
        {
            EXPECT_TRUE (p.loadKick (files.kick).wasOk());
            KickSettings kick;
            kick.enabled = chance (0.8);
            kick.triggerBeats = 1 << pick (3);
            kick.volume = (float) uniform (0.0, 4.0);
            kick.in = (float) uniform (0.0, 50.0);
            kick.out = kick.in + (float) uniform (0.1, 50.0);
            kick.pitch = (float) uniform (-24.0, 24.0);
            p.setKickSettings (kick);
        }
        p.metronomeEnabled.store (chance (0.5));
        p.setMetronomeVolume ((float) uniform (0.0, 2.0));
        p.setMasterVolume ((float) uniform (0.1, 2.0));
        p.startOffset.store (pick (96));
        p.tempo.store (uniform (40.0, 300.0));

        // Presets 1 and 2 differ in pattern and tempo.
        p.storeLocalPreset (1);
        for (int step = 0; step < kovra::laneSteps; ++step)
            p.setMatrixCell (step, pick (64), pick (8));
        p.tempo.store (uniform (40.0, 300.0));
        p.storeLocalPreset (2);
        p.launchMode.store (pick (3));
        p.playing.store (true);

        if (scope == Scope::voice)
        {
            p.fileSequenceEnabled.store (false);
            p.metronomeEnabled.store (false);
            p.setKickSettings ({});
        }
    }

    void apply (KovraAudioProcessor& p, const Event& event) const
    {
        const auto scaled = [&] (int n) { return juce::jmin (n - 1, (int) (event.value * n)); };

        switch (event.kind)
        {
            case EventKind::tempo: p.tempo.store (40.0 + 260.0 * event.value); break;
            case EventKind::noteOn: break; // sent as MIDI inside its block
            case EventKind::captureCommand:
            {
                const int word = scaled (4096);
                p.captureCommand.store (word < 512 ? -1 : (word & 0x7ff) % 1536);
                break;
            }
            case EventKind::decayCapture: p.decayCaptureValue.store (event.value < 0.4 ? -1.0f : (float) event.value); break;
            case EventKind::editLoop: p.editLoopBar.store (scaled (5) - 1); break;
            case EventKind::startOffset: p.startOffset.store (scaled (96)); break;
        }
    }

    /** Renders the session in blocks of the sizes nextBlock gives, split at every event that is
        not a note (notes go into their block's MIDI); returns both channels one after the other. */
    std::vector<float> render (const std::function<int()>& nextBlock) const
    {
        KovraAudioProcessor p (false);
        build (p);
        std::vector<float> left, right;
        left.reserve ((size_t) total);
        right.reserve ((size_t) total);
        size_t next = 0;

        for (int done = 0; done < total;)
        {
            int n = juce::jmin (nextBlock(), total - done);
            juce::MidiBuffer midi;

            for (size_t k = next; k < events.size() && events[k].sample < done + n; ++k)
            {
                const auto& event = events[k];
                if (event.kind == EventKind::noteOn)
                    midi.addEvent (juce::MidiMessage::noteOn (1, noteOf (event.value), (juce::uint8) 100), event.sample - done);
                else if (event.sample == done)
                    apply (p, event);
                else
                {
                    n = event.sample - done;
                    break;
                }
            }

            juce::AudioBuffer<float> buffer (2, n);
            EXPECT_EQ (processUnderGuard (p, buffer, midi), AllocationCounts {}) << "seed " << seed;
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
            done += n;
            while (next < events.size() && events[next].sample < done)
                ++next;
        }

        left.insert (left.end(), right.begin(), right.end());
        return left;
    }

    /** The reference voice's rendering of a voice-only session, both channels one after the other. */
    std::vector<float> renderReference() const
    {
        KovraAudioProcessor p (false);
        build (p);
        ReferenceVoice voice (p, rate);
        std::vector<float> left, right;
        double bpm = p.tempo.load();
        size_t next = 0;

        for (int i = 0; i < total; ++i)
        {
            for (; next < events.size() && events[next].sample == i; ++next)
                bpm = 40.0 + 260.0 * events[next].value;
            const auto out = voice.next (bpm);
            left.push_back (out[0]);
            right.push_back (out[1]);
        }

        left.insert (left.end(), right.begin(), right.end());
        return left;
    }

    /** Notes 1 and 2 recall the stored presets; note 3 names none. */
    static int noteOf (double value) { return 1 + juce::jmin (2, (int) (value * 3.0)); }

    unsigned seed;
    Scope scope;
    double rate = 48000.0;
    int total = 0;
    std::vector<Event> events;
};

/** The seeds to run: KOVRA_SEQUENCER_SEED replays one. */
std::vector<unsigned> seeds()
{
    if (const char* one = std::getenv ("KOVRA_SEQUENCER_SEED"))
        return { (unsigned) std::strtoul (one, nullptr, 10) };

    std::vector<unsigned> all;
    for (unsigned seed = 1; seed <= 300; ++seed)
        all.push_back (seed);
    return all;
}

using Partition = std::pair<const char*, std::function<int()>>;

/** Large blocks and a seed's random block sizes, which draw from `sizes`. */
std::vector<Partition> blockPartitions (std::mt19937& sizes)
{
    return { { "large blocks", [] { return 4096; } }, { "random blocks", [&sizes] { return 1 + (int) (sizes() % 1500); } } };
}

bool sounds (const std::vector<float>& out)
{
    return std::any_of (out.begin(), out.end(), [] (float x) { return std::abs (x) > 0.01f; });
}

/** Stops at the first sample where out strays from expected, naming the seed, partition, channel and sample. */
void expectRenderedAs (const std::vector<float>& out, const std::vector<float>& expected, float tolerance,
                       const RandomSession& session, const char* name)
{
    ASSERT_EQ (out.size(), expected.size());
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR (out[i], expected[i], tolerance)
            << "seed " << session.seed << " (replay with KOVRA_SEQUENCER_SEED=" << session.seed << "), " << name
            << ", channel " << i / (size_t) session.total << " sample " << i % (size_t) session.total;
}

// Beyond what the reference voice models, the renderer is held to itself: one-sample blocks
// start a run at every sample, so the run boundaries of larger blocks must not change a thing.
TEST (SequencerProperty, RandomSessionsRenderAlikeInAnyBlocks)
{
    const auto all = seeds();
    size_t sounding = 0;

    for (const unsigned seed : all)
    {
        const RandomSession session (seed);
        const auto oneSampleBlocks = session.render ([] { return 1; });
        if (sounds (oneSampleBlocks))
            ++sounding;

        std::mt19937 sizes (seed);
        for (const auto& [name, nextBlock] : blockPartitions (sizes))
        {
            expectRenderedAs (session.render (nextBlock), oneSampleBlocks, 1e-6f, session, name);
            if (HasFatalFailure())
                return;
        }
    }

    EXPECT_GT (sounding * 2, all.size()) << "most sessions must sound, or the comparison shows little";
}

// The voice against its rules worked out sample by sample: a fault in the renderer's inner
// loop cannot hide in the expectation, whatever the block sizes.
TEST (SequencerProperty, VoiceSessionsFollowTheReferenceVoiceInAnyBlocks)
{
    const auto all = seeds();
    size_t sounding = 0;

    for (const unsigned seed : all)
    {
        const RandomSession session (seed, Scope::voice);
        const auto reference = session.renderReference();
        if (sounds (reference))
            ++sounding;

        std::mt19937 sizes (seed);
        auto partitions = blockPartitions (sizes);
        partitions.insert (partitions.begin(), { "one-sample blocks", [] { return 1; } });
        for (const auto& [name, nextBlock] : partitions)
        {
            expectRenderedAs (session.render (nextBlock), reference, 2e-5f, session, name);
            if (HasFatalFailure())
                return;
        }
    }

    EXPECT_GT (sounding * 2, all.size()) << "most sessions must sound, or the comparison shows little";
}
} // namespace
