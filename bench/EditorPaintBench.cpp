#include "tests/support/WindowRig.h"

#include <benchmark/benchmark.h>

#include <memory>

// The main window's painting: the whole window, as after a changed view, and one frame of a
// playing window, as every vertical blank repaints it. Both paint into a software image the
// size of the window, as the framework does on Linux; run under scripts/with-display.sh.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int framesPerSecond = 60;

/** Records the areas the editor asks to repaint, instead of handing them to the window. */
struct RepaintRecorder : juce::CachedComponentImage
{
    juce::RectangleList<int> areas;
    juce::Rectangle<int> bounds;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.add (bounds);
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return false;
    }
    void releaseResources() override {}
};

/** The demo session playing in an editor on the desktop at 1200 × 830. */
class PlayingEditor : public benchmark::Fixture
{
public:
    void SetUp (benchmark::State& state) override
    {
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

        recorder = new RepaintRecorder();
        recorder->bounds = editor->getLocalBounds();
        editor->setCachedComponentImage (recorder);

        image = juce::Image (juce::Image::RGB, 1200, 830, true);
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
        editor->paintEntireComponent (g, true);
    }

    std::unique_ptr<KovraAudioProcessor> processor;
    std::unique_ptr<KovraAudioProcessorEditor> editor;
    RepaintRecorder* recorder = nullptr;
    juce::Image image;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

BENCHMARK_DEFINE_F (PlayingEditor, FullWindowPaint) (benchmark::State& state)
{
    for (auto _ : state)
        paintAll();
}

// Each iteration first lets the audio run for one frame (untimed), then times what a vertical
// blank costs: the frame's animation and the paint of the areas it marked dirty.
BENCHMARK_DEFINE_F (PlayingEditor, PlayingFrame) (benchmark::State& state)
{
    double frameTime = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    double dirtyPixels = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        renderSamples ((int) sampleRate / framesPerSecond);
        recorder->areas.clear();
        frameTime += 1.0 / framesPerSecond;
        state.ResumeTiming();

        EditorTestAccess::animateFrame (*editor, frameTime);
        {
            juce::Graphics g (image);
            g.reduceClipRegion (recorder->areas);
            editor->paintEntireComponent (g, true);
        }

        for (const auto& area : recorder->areas)
            dirtyPixels += (double) area.getWidth() * area.getHeight();
    }

    state.counters["dirty_fraction"] = benchmark::Counter (dirtyPixels / (1200.0 * 830.0) / (double) state.iterations());
}

BENCHMARK_REGISTER_F (PlayingEditor, FullWindowPaint)->Unit (benchmark::kMillisecond);
BENCHMARK_REGISTER_F (PlayingEditor, PlayingFrame)->Unit (benchmark::kMillisecond);
} // namespace
