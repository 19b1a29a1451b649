/*
 * Covers KovraAudioProcessor's fixed host-facing answers, the output layouts it accepts, the state
 * an instance built with false starts in, and how its volume setters and prepareToPlay treat
 * out-of-range input. Members that the public interface does not show, such as sample paths, the
 * inactive rhythm and the scope's samples per entry, are read through ProcessorProbe and
 * ScopeBufferProbe. Each test builds its own processor, so no state carries from one test to the
 * next.
 */
#include "engine/KovraAudioProcessor.h"
#include "engine/StepCell.h"
#include "tests/support/ProcessorProbe.h"
#include "tests/support/ScopeBufferProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST (Processor, FixedFrameworkAnswers)
{
    KovraAudioProcessor p (false);
    EXPECT_EQ (p.getName(), "Kovra");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Init");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    // There is no input bus, only a single output bus named Output that defaults to stereo.
    EXPECT_EQ (p.getBusCount (true), 0);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

TEST (Processor, AcceptsMonoOrStereoOutputOnly)
{
    KovraAudioProcessor p (false);
    const struct { juce::AudioChannelSet set; bool accepted; } cases[] = {
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::quadraphonic(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.set);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.accepted) << c.set.getDescription();
        // The host-facing query and checkBusesLayoutSupported must give the same answer for every
        // layout.
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted);
    }
}

TEST (Processor, SecondaryInstanceStartsWithDefaults)
{
    KovraAudioProcessor p (false);
    EXPECT_EQ (p.tempo.load(), 120.0);
    EXPECT_EQ (p.launchMode.load(), 1);
    EXPECT_EQ (p.workspaceBars.load(), 2);
    EXPECT_EQ (p.matrixSlices.load(), 16);
    EXPECT_EQ (p.mouseQuantize.load(), 16);
    // 129 = 1 + 128, which the portion-code decoders read as 1 bar, start 0, half grid.
    EXPECT_EQ (p.portionCode.load(), 129);
    EXPECT_EQ (p.activeSlot.load(), -1);
    EXPECT_EQ (p.editedSlot.load(), -1);
    EXPECT_EQ (p.activeLocalPreset.load(), -1);
    EXPECT_EQ (p.pendingLocalPreset.load(), -1);
    EXPECT_EQ (p.kickPhase.load(), -1.0f);
    EXPECT_EQ (p.currentRepeat.load(), 2);
    EXPECT_EQ (p.decayValue.load(), 0.5f);
    EXPECT_EQ (p.stateLoadCounter.load(), 0);
    EXPECT_TRUE (p.decayLaneEnabled.load());
    EXPECT_TRUE (p.demoStatus.isEmpty());
    EXPECT_EQ (ProcessorProbe::samplePaths (p).size(), 0u);
    EXPECT_EQ (p.outputSampleRate, 44100.0);
    // The scope holds one entry per 512th of a second, so 44100 / 512 = 86.1328125 samples per
    // entry.
    EXPECT_NEAR (ScopeBufferProbe::samplesPerEntry (*p.scope), 86.1328125, 1e-12);
    EXPECT_EQ (ProcessorProbe::inactiveRhythm (p).matrix, 24);
    EXPECT_EQ (ProcessorProbe::inactiveRhythm (p).reference, 12);
}

TEST (Processor, DefaultPatternCoversFourBarsAndKeepsTheRest)
{
    KovraAudioProcessor p (false);

    for (int step = 0; step < 96; ++step)
    {
        // Each slice covers two steps, and the slices cycle through 16. For example, step 37 gives
        // slice 18 % 16 = 2.
        const int cell = p.cells[(size_t) step].load();
        if (step < 64)
        {
            EXPECT_EQ (kovra::cellSlice (cell), (step / 2) % 16) << step;
            EXPECT_EQ (kovra::cellRepeat (cell), 3) << step;
        }
        else
        {
            // The remaining 32 steps up to 96 all hold the same raw cell value, outside the
            // four-bar pattern.
            EXPECT_EQ (cell, 48) << step;
        }
    }

    for (const auto& point : p.decayPoints)
        EXPECT_EQ (point.load(), 0.5f);

    // Thirteen markers, evenly spaced from 0 to 1 in twelfths.
    for (int i = 0; i <= 12; ++i)
        EXPECT_DOUBLE_EQ (p.sliceMarkers[4][(size_t) i].load(), i / 12.0);
}

TEST (Processor, VolumeSettersClampAndIgnoreNonFinite)
{
    KovraAudioProcessor p (false);

    // +12 dB is a gain of 10^(12/20) = 10^0.6, about 3.98, and the setter clamps 5.0 down to it.
    const float plus12dB = std::pow (10.0f, 0.6f);
    p.setMetronomeVolume (5.0f);
    EXPECT_FLOAT_EQ (p.metronomeVolume.load(), plus12dB);
    // A NaN is ignored, so the previous clamped value stays.
    p.setMetronomeVolume (std::nanf (""));
    EXPECT_FLOAT_EQ (p.metronomeVolume.load(), plus12dB);
    p.setMetronomeVolume (-2.0f);
    EXPECT_EQ (p.metronomeVolume.load(), 0.0f);

    p.setMasterVolume (-1.0f);
    EXPECT_EQ (p.masterVolume.load(), 0.0f);
    // Infinity is ignored, so the 0 left by the previous call stays.
    p.setMasterVolume (INFINITY);
    EXPECT_EQ (p.masterVolume.load(), 0.0f);
    // The master ceiling is a gain of 2, so 3.0 clamps to it.
    p.setMasterVolume (3.0f);
    EXPECT_EQ (p.masterVolume.load(), 2.0f);
}

TEST (Processor, PrepareToPlayKeepsAPlausibleRate)
{
    KovraAudioProcessor p (false);
    p.prepareToPlay (48000.0, 256);
    EXPECT_EQ (p.outputSampleRate, 48000.0);
    // The scope is rescaled to the new rate: 48000 / 512 = 93.75.
    EXPECT_DOUBLE_EQ (ScopeBufferProbe::samplesPerEntry (*p.scope), 48000.0 / 512.0);

    // Each bad rate resets to 44100 rather than keeping the 48000 set above.
    for (double bad : { 0.0, -48000.0, std::nan (""), (double) INFINITY })
    {
        p.prepareToPlay (bad, 256);
        EXPECT_EQ (p.outputSampleRate, 44100.0);
    }
}
} // namespace
