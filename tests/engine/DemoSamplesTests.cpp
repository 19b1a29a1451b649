/*
 * Checks each WAV in the shipped demo samples folder. Every file must decode as 44.1 kHz stereo
 * and peak no higher than -1 dBFS. The file named kick-one-shot.wav must be shorter than a bar,
 * and there must be exactly ten other files, each one, two or four bars long.
 */
#include "engine/KovraAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
constexpr int framesPerBar = 88200; // 44.1 kHz at 120 BPM

TEST (DemoSamples, TenLoopsOfWholeBarsAndOneKickDecodeCleanly)
{
    const juce::File folder (KOVRA_DEMO_SAMPLES_DIR);
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.wav");
    files.sort();

    int loops = 0;
    bool kickFound = false;
    // -1 dB is a gain of about 0.891; getMagnitude returns the largest absolute sample in the
    // channel, so any louder peak fails.
    const float ceiling = juce::Decibels::decibelsToGain (-1.0f);

    for (const auto& file : files)
    {
        const auto sample = KovraAudioProcessor::loadSampleFile (file);
        ASSERT_NE (sample, nullptr) << file.getFileName();
        EXPECT_EQ (sample->sampleRate, 44100.0) << file.getFileName();
        EXPECT_EQ (sample->audio.getNumChannels(), 2) << file.getFileName();

        const auto frames = sample->audio.getNumSamples();
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LE (sample->audio.getMagnitude (ch, 0, frames), ceiling) << file.getFileName();

        // The kick is matched by exact file name and is left out of the loop count.
        if (file.getFileName() == "kick-one-shot.wav")
        {
            kickFound = true;
            EXPECT_LT (frames, framesPerBar);
            continue;
        }

        ++loops;
        // Only whole lengths of 1, 2 or 4 bars pass; a two-bar loop must be exactly 176400 frames.
        EXPECT_TRUE (frames == framesPerBar || frames == 2 * framesPerBar || frames == 4 * framesPerBar)
            << file.getFileName() << ": " << frames << " frames";
    }

    EXPECT_EQ (loops, 10);
    EXPECT_TRUE (kickFound);
}
} // namespace
