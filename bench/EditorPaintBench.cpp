#include "tests/support/WindowRig.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

// The main window's painting: the whole window, as after a changed view, and one frame of a
// playing window, as every vertical blank repaints it. Both paint into a software image the
// size of the window at its physical scale (the argument, in percent), as the framework does on
// Linux; run under scripts/with-display.sh.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int framesPerSecond = 60;

/** The demo session playing in an editor on the desktop at 1200 × 830. */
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
        processor->playing.store (true);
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

    /** Mean milliseconds of a full paint, for a frame to be compared with in the same run. */
    double timeFullPaints (int count)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i)
            paintAll();
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count() / count;
    }

    std::unique_ptr<KovraAudioProcessor> processor;
    std::unique_ptr<KovraAudioProcessorEditor> editor;
    kovra::test::RepaintRecorder* recorder = nullptr;
    juce::Image image;
    float scale = 1.0f;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

BENCHMARK_DEFINE_F (PlayingEditor, FullWindowPaint) (benchmark::State& state)
{
    for (auto _ : state)
        paintAll();
}

// Each iteration first lets the audio run for one frame (untimed), then times what a vertical
// blank costs: the frame's animation and the paint of the areas it marked dirty. The counters
// give the dirty share of the window and the frame's cost against full paints of the same run.
BENCHMARK_DEFINE_F (PlayingEditor, PlayingFrame) (benchmark::State& state)
{
    double frameTime = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    double dirtyPixels = 0.0;
    double frameMilliseconds = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        renderSamples ((int) sampleRate / framesPerSecond);
        recorder->areas.clear();
        frameTime += 1.0 / framesPerSecond;
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        EditorTestAccess::animateFrame (*editor, frameTime);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.reduceClipRegion (recorder->areas);
            editor->paintEntireComponent (g, true);
        }
        frameMilliseconds += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();

        for (const auto& area : recorder->areas)
            dirtyPixels += (double) area.getWidth() * area.getHeight();
    }

    // The loop has ended, so these paints are not in the benchmark's own time.
    const auto iterations = (double) state.iterations();
    const double fullPaint = timeFullPaints (20);

    state.counters["dirty_fraction"] = benchmark::Counter (dirtyPixels / (1200.0 * 830.0) / iterations);
    state.counters["full_paint_ms"] = benchmark::Counter (fullPaint);
    state.counters["frame_to_full"] = benchmark::Counter (frameMilliseconds / iterations / fullPaint);
}

BENCHMARK_REGISTER_F (PlayingEditor, FullWindowPaint)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK_REGISTER_F (PlayingEditor, PlayingFrame)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
} // namespace
