#pragma once

#include "tests/support/WindowRig.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace kovra::bench
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int framesPerSecond = 60;

/** The demo session playing in an editor on the desktop at 1200 × 830 (stopped where a derived
    fixture says so). */
class PlayingEditor : public benchmark::Fixture
{
public:
    void SetUp (benchmark::State& state) override
    {
        scale = (float) state.range (0) / 100.0f;
        processor = std::make_unique<KovraAudioProcessor> (false);
        const auto failure = processor->loadEmbeddedDemo (juce::File (KOVRA_DEMO_SAMPLES_DIR), true);
        if (failure.isNotEmpty())
        {
            state.SkipWithError (failure.toRawUTF8());
            return;
        }

        processor->prepareToPlay (sampleRate, blockSize);
        processor->playing.store (playing);
        renderSamples ((int) sampleRate / 4);

        editor = std::make_unique<KovraAudioProcessorEditor> (*processor);
        editor->setSize (1200, 830);
        editor->addToDesktop (0);
        editor->setVisible (true);
        static_cast<juce::Timer&> (*editor).stopTimer();
        static_cast<juce::Timer&> (*editor).timerCallback();

        recorder = new kovra::test::RepaintRecorder();
        recorder->bounds = editor->getLocalBounds();
        editor->setCachedComponentImage (recorder);

        image = juce::Image (juce::Image::RGB, juce::roundToInt (1200 * scale), juce::roundToInt (830 * scale), true);
        paintAll();
    }

    void TearDown (benchmark::State&) override
    {
        editor.reset();
        processor.reset();
    }

protected:
    void renderSamples (int samples)
    {
        for (int done = 0; done < samples; done += blockSize)
            processor->processBlock (buffer, midi);
    }

    void paintAll()
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor->paintEntireComponent (g, true);
    }

    /** Paints the areas marked dirty since the last call; returns their share of the window. */
    double paintWhatWasMarked()
    {
        double pixels = 0.0;
        for (const auto& area : recorder->areas)
            pixels += (double) area.getWidth() * area.getHeight();

        if (! recorder->areas.isEmpty())
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.reduceClipRegion (recorder->areas);
            editor->paintEntireComponent (g, true);
        }

        recorder->areas.clear();
        return pixels / (1200.0 * 830.0);
    }

    /** The audio of one frame at the display rate. */
    void renderFrame()
    {
        renderSamples ((int) sampleRate / framesPerSecond);
        recorder->areas.clear();
    }

    /** What a vertical blank of the playing window costs: the frame's animation and the paint of
        the areas it marked dirty; returns their share of the window. */
    double animateAndPaintFrame()
    {
        frameTime += 1.0 / framesPerSecond;
        EditorTestAccess::animateFrame (*editor, frameTime);
        return paintWhatWasMarked();
    }

    /** Mean milliseconds of a playing frame, the audio between frames untimed. */
    double timePlayingFrames (int count)
    {
        double milliseconds = 0.0;
        for (int i = 0; i < count; ++i)
        {
            renderFrame();
            const auto start = std::chrono::steady_clock::now();
            animateAndPaintFrame();
            milliseconds += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        }
        return milliseconds / count;
    }

    /** Mean milliseconds of a full paint, for a frame to be compared with in the same run. */
    double timeFullPaints (int count)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i)
            paintAll();
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count() / count;
    }

    bool playing = true;
    std::unique_ptr<KovraAudioProcessor> processor;
    std::unique_ptr<KovraAudioProcessorEditor> editor;
    kovra::test::RepaintRecorder* recorder = nullptr;
    juce::Image image;
    float scale = 1.0f;
    double frameTime = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};
} // namespace kovra::bench
