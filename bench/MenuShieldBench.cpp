#include "bench/PlayingEditor.h"
#include "editor/parts/MenuDismissal.h"

// What a list or menu costs the playing main window beyond the list's own window: the shields
// the windows wear while it shows, put up as it opens and taken down as it closes, and the paint
// of every area of the window that this marks dirty. "dirty_windows" counts that area in whole
// windows; "list_to_frame" sets the time against a playing frame (its animation and paint) and
// "list_to_full" against a full paint of the window, both measured in the same run. Run under
// scripts/with-display.sh.
namespace
{
using kovra::bench::PlayingEditor;

// Each iteration opens a list and closes it: a component watched as a list's window stands in
// for one, since the shields answer to its watch and its deletion alone.
BENCHMARK_DEFINE_F (PlayingEditor, ListOpenedAndClosed) (benchmark::State& state)
{
    double dirty = 0.0;
    double milliseconds = 0.0;
    recorder->areas.clear();

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        {
            juce::Component list;
            kovra::watchMenuWindow (list);
            dirty += paintWhatWasMarked();
        }
        dirty += paintWhatWasMarked();
        milliseconds += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    }

    // The loop has ended, so these are not in the benchmark's own time.
    const auto lists = (double) state.iterations();
    const double frame = timePlayingFrames (20);
    const double fullPaint = timeFullPaints (20);

    state.counters["dirty_windows"] = benchmark::Counter (dirty / lists);
    state.counters["list_to_frame"] = benchmark::Counter (milliseconds / lists / frame);
    state.counters["list_to_full"] = benchmark::Counter (milliseconds / lists / fullPaint);
}

BENCHMARK_REGISTER_F (PlayingEditor, ListOpenedAndClosed)->Arg (100)->Unit (benchmark::kMillisecond);
} // namespace
