#include "editor/parts/MenuDismissal.h"
#include "tests/support/WindowRig.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

// What a list or menu costs the main window beyond the list's own window: the shields the
// windows wear while it shows, put up as it opens and taken down as it closes, and the paint of
// every area of the window that this marks dirty. "dirty_windows" counts that area in whole
// windows, "list_to_full_paint" sets the time against a full paint of the window in the same
// run. The window paints into a software image at 100 % as the framework does on Linux; run
// under scripts/with-display.sh.
namespace
{
/** The demo session in an editor on the desktop at 1200 × 830, its repaints recorded, not sent. */
class ShownEditor : public benchmark::Fixture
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

        editor = std::make_unique<KovraAudioProcessorEditor> (*processor);
        editor->setSize (1200, 830);
        editor->addToDesktop (0);
        editor->setVisible (true);
        static_cast<juce::Timer&> (*editor).stopTimer();
        static_cast<juce::Timer&> (*editor).timerCallback();

        recorder = new kovra::test::RepaintRecorder();
        recorder->bounds = editor->getLocalBounds();
        editor->setCachedComponentImage (recorder);
        paint (editor->getLocalBounds());
    }

    void TearDown (benchmark::State&) override
    {
        editor.reset();
        processor.reset();
    }

protected:
    void paint (const juce::RectangleList<int>& areas)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (areas);
        editor->paintEntireComponent (g, true);
    }

    /** Paints what was marked dirty since the last call; returns its share of the window. */
    double paintDirty()
    {
        double pixels = 0.0;
        for (const auto& area : recorder->areas)
            pixels += (double) area.getWidth() * area.getHeight();

        if (! recorder->areas.isEmpty())
            paint (recorder->areas);
        recorder->areas.clear();
        return pixels / (1200.0 * 830.0);
    }

    std::unique_ptr<KovraAudioProcessor> processor;
    std::unique_ptr<KovraAudioProcessorEditor> editor;
    kovra::test::RepaintRecorder* recorder = nullptr;
    juce::Image image { juce::Image::RGB, 1200, 830, true };
};

// Each iteration opens a list and closes it (a component watched as a list's window stands in
// for one: the shields answer to its watch and its deletion alone), painting what each step
// marked dirty.
BENCHMARK_DEFINE_F (ShownEditor, ListOpenedAndClosed) (benchmark::State& state)
{
    double dirty = 0.0, milliseconds = 0.0;

    for (auto _ : state)
    {
        const auto opened = std::chrono::steady_clock::now();
        {
            juce::Component list;
            kovra::watchMenuWindow (list);
            dirty += paintDirty();
        }
        dirty += paintDirty();
        milliseconds += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - opened).count();
    }

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i)
        paint (editor->getLocalBounds());
    const double fullPaint = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count() / 20.0;

    const auto lists = (double) state.iterations();
    state.counters["dirty_windows"] = benchmark::Counter (dirty / lists);
    state.counters["full_paint_ms"] = benchmark::Counter (fullPaint);
    state.counters["list_to_full_paint"] = benchmark::Counter (milliseconds / lists / fullPaint);
}

BENCHMARK_REGISTER_F (ShownEditor, ListOpenedAndClosed)->Unit (benchmark::kMillisecond);
} // namespace
