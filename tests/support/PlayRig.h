#pragma once

#include "engine/KovraAudioProcessor.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace kovra::test
{
/** A play head with an exactly known position, as a host supplies it. */
struct TestPlayHead : juce::AudioPlayHead
{
    double ppq = 0.0;
    double bpm = 120.0;
    bool isPlaying = true;
    bool hasPpq = true;
    /** The host's timeline position in samples, reported only when set. */
    std::optional<juce::int64> samples;
    /** Many hosts report the beat position rounded to a tick grid: ticks per beat, 0 for exact. */
    int ticksPerBeat = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (hasPpq)
            info.setPpqPosition (ticksPerBeat > 0 ? std::round (ppq * ticksPerBeat) / ticksPerBeat : ppq);
        if (samples.has_value())
            info.setTimeInSamples (*samples);
        info.setBpm (bpm);
        info.setIsPlaying (isPlaying);
        return info;
    }

    /** Moves the host's transport on by n samples at its tempo. */
    void advance (int n, double sampleRate)
    {
        ppq += n * bpm / (sampleRate * 60.0);
        if (samples.has_value())
            *samples += n;
    }
};

/** A secondary processor playing one loop in slot 0 at a known geometry: by default a ramp
    of one bar at 120 BPM, 16 slices per bar and no envelope, so that the output equals the
    voice's read position divided by the file length. */
class PlayRig
{
public:
    explicit PlayRig (double sampleRate = 48000.0, int frames = 96000, bool ramp = true, int channels = 2)
        : rate (sampleRate), length (frames)
    {
        const auto file = ramp ? writeRampWav (folder.file ("loop.wav"), frames, sampleRate, channels)
                               : writeDcWav (folder.file ("loop.wav"), frames, sampleRate, channels);
        processor.prepareToPlay (sampleRate, 512);
        EXPECT_TRUE (processor.loadSlot (0, file, false).wasOk());
        EXPECT_TRUE (processor.activateSlot (0).wasOk());
        processor.portionCode.store (1);
        processor.initMatrixCells();
        processor.decayLaneEnabled.store (false);
        processor.playing.store (true);
    }

    /** Every cell plays this slice with this repeat code. */
    void fillCells (int slice, int repeat)
    {
        for (int i = 0; i < 96; ++i)
            processor.setMatrixCell (i, slice, repeat);
    }

    /** Renders `total` samples in blocks of `block`, under the allocation guard, and returns channel 0. */
    std::vector<float> render (int total, int block = 512)
    {
        std::vector<float> out;
        out.reserve ((size_t) total);

        for (int done = 0; done < total; done += block)
        {
            const auto rendered = renderBlock (std::min (block, total - done));
            out.insert (out.end(), rendered.begin(), rendered.end());
        }

        return out;
    }

    /** One host block with note-ons (note, sample position), under the allocation guard; channel 0. */
    std::vector<float> renderBlock (int n, std::initializer_list<std::pair<int, int>> notes = {}, int velocity = 100)
    {
        juce::AudioBuffer<float> buffer (2, n);
        juce::MidiBuffer midi;
        for (auto [note, at] : notes)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), at);
        EXPECT_EQ (processUnderGuard (processor, buffer, midi), AllocationCounts {});
        if (playHead != nullptr)
            playHead->advance (n, rate);
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + n };
    }

    /** Installs a host play head; blocks rendered through render() advance it exactly. */
    TestPlayHead& hostPlayHead()
    {
        playHead = std::make_unique<TestPlayHead>();
        processor.setPlayHead (playHead.get());
        return *playHead;
    }

    TempFolder folder;
    KovraAudioProcessor processor { false };
    std::unique_ptr<TestPlayHead> playHead;
    double rate;
    int length;
};

/** Samples where the read position jumps back: the triggers of a forward voice on a ramp. */
inline std::vector<int> triggerSamples (const std::vector<float>& out)
{
    std::vector<int> triggers;
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i] < out[i - 1])
            triggers.push_back ((int) i);
    return triggers;
}
} // namespace kovra::test
