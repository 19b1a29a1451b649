#include "bench/PlayingEditor.h"

// The main window's painting: the whole window, as after a changed view, and one frame of a
// playing window, as every vertical blank repaints it. Both paint into a software image the
// size of the window at its physical scale (the argument, in percent), as the framework does on
// Linux; run under scripts/with-display.sh.
namespace
{
using kovra::bench::PlayingEditor;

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
    double dirty = 0.0;
    double frameMilliseconds = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        renderFrame();
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        dirty += animateAndPaintFrame();
        frameMilliseconds += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    }

    // The loop has ended, so these paints are not in the benchmark's own time.
    const auto iterations = (double) state.iterations();
    const double fullPaint = timeFullPaints (20);

    state.counters["dirty_fraction"] = benchmark::Counter (dirty / iterations);
    state.counters["full_paint_ms"] = benchmark::Counter (fullPaint);
    state.counters["frame_to_full"] = benchmark::Counter (frameMilliseconds / iterations / fullPaint);
}

BENCHMARK_REGISTER_F (PlayingEditor, FullWindowPaint)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK_REGISTER_F (PlayingEditor, PlayingFrame)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
} // namespace
