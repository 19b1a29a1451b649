#include "engine/KovraAudioProcessor.h"
#include "tools/MpcWindow.h"
#include "tools/OrbitWindow.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace juce
{
// The Linux message loop's own dispatcher: waits for and handles the next messages, timers and window events.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// What an open tool window costs while nothing moves: the demo session loaded and stopped, the
// window on the desktop and the message loop running as the program runs it, frames and paints
// included. The counter is the process's CPU time over the wall time, in percent of one core,
// as a user reads it in a process monitor. Run under scripts/with-display.sh.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int sliceMilliseconds = 250;

double processCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/** Dispatches messages, sleeping while there are none, as the program's loop does. */
void runLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

template <class Window>
void idleToolWindow (benchmark::State& state)
{
    KovraAudioProcessor processor (false);
    const auto failure = processor.loadEmbeddedDemo (juce::File (KOVRA_DEMO_SAMPLES_DIR), true);
    if (failure.isNotEmpty())
    {
        state.SkipWithError (failure.toRawUTF8());
        return;
    }

    processor.prepareToPlay (sampleRate, blockSize);
    processor.playing.store (false);

    auto window = std::make_unique<Window> (processor);
    window->setVisible (true);
    // The first paints and the window manager's answers are no part of the idle cost.
    runLoopFor (500);

    double cpuSeconds = 0.0, wallSeconds = 0.0;
    for (auto _ : state)
    {
        const double cpuStart = processCpuSeconds();
        const double wallStart = juce::Time::getMillisecondCounterHiRes();
        runLoopFor (sliceMilliseconds);
        cpuSeconds += processCpuSeconds() - cpuStart;
        wallSeconds += (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
    }

    state.counters["core_percent"] = benchmark::Counter (wallSeconds > 0.0 ? 100.0 * cpuSeconds / wallSeconds : 0.0);
    window.reset();
}

void OrbitWindowIdle (benchmark::State& state) { idleToolWindow<OrbitWindow> (state); }
void MpcWindowIdle (benchmark::State& state) { idleToolWindow<MpcWindow> (state); }

BENCHMARK (OrbitWindowIdle)->Iterations (12)->Unit (benchmark::kMillisecond);
BENCHMARK (MpcWindowIdle)->Iterations (12)->Unit (benchmark::kMillisecond);
} // namespace
