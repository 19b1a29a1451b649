#include "bench/PlayingEditor.h"
#include "tools/MpcWindow.h"
#include "tools/OrbitWindow.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

namespace juce
{
// The Linux message loop's own dispatcher: waits for and handles the next messages, timers and window events.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// What an open window costs while nothing moves: the demo session loaded and stopped, the window
// on the desktop and the message loop running as the program runs it, frames and paints
// included. The counter is the CPU time the window's threads spend over the wall time, in
// percent of one core, as a user reads it in a process monitor. Run under scripts/with-display.sh.
namespace
{
using kovra::bench::blockSize;
using kovra::bench::sampleRate;
constexpr int sliceMilliseconds = 250;

double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/** Dispatches messages, sleeping while there are none, as the program's loop does. */
void runLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** A sound card's thread: a block at a time, in real time, the transport stopped. Its own CPU
    time is no cost of the window and is taken out of the process's. */
class AudioDevice
{
public:
    explicit AudioDevice (KovraAudioProcessor& p) : processor (p), thread ([this] { run(); }) {}

    ~AudioDevice()
    {
        running.store (false);
        thread.join();
    }

    double cpuSecondsUsed() const noexcept { return used.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration<double> (blockSize / sampleRate);
        auto next = std::chrono::steady_clock::now();

        while (running.load())
        {
            processor.processBlock (buffer, midi);
            used.store (cpuSeconds (CLOCK_THREAD_CPUTIME_ID));
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }

    KovraAudioProcessor& processor;
    std::atomic<bool> running { true };
    std::atomic<double> used { 0.0 };
    std::thread thread;
};

/** Shows the window makeWindow builds for a stopped demo session and measures its idle cost;
    with sound (range 0 = 1) a device thread renders the stopped transport meanwhile. */
template <class MakeWindow>
void idleWindow (benchmark::State& state, MakeWindow makeWindow)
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

    std::unique_ptr<AudioDevice> device;
    if (state.range (0) != 0)
        device = std::make_unique<AudioDevice> (processor);

    auto window = makeWindow (processor);
    window->setVisible (true);
    // The first paints, the window manager's answers and a second of scope are no part of the idle cost.
    runLoopFor (1500);

    double used = 0.0, wallSeconds = 0.0;
    for (auto _ : state)
    {
        const double cpuStart = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - (device != nullptr ? device->cpuSecondsUsed() : 0.0);
        const double wallStart = juce::Time::getMillisecondCounterHiRes();
        runLoopFor (sliceMilliseconds);
        used += cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - (device != nullptr ? device->cpuSecondsUsed() : 0.0) - cpuStart;
        wallSeconds += (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
    }

    state.counters["core_percent"] = benchmark::Counter (wallSeconds > 0.0 ? 100.0 * used / wallSeconds : 0.0);
    window.reset();
    device.reset();
}

/** A window put on the desktop, as the main window shows a tool window. */
template <class Window>
std::unique_ptr<Window> onTheDesktop (std::unique_ptr<Window> window)
{
    window->addToDesktop();
    return window;
}

// What any window costs the framework alone: its peer repaints at the display rate, nothing painted.
void EmptyWindowIdle (benchmark::State& state)
{
    idleWindow (state, [] (KovraAudioProcessor&)
    {
        auto window = std::make_unique<juce::DocumentWindow> ("empty", juce::Colours::black, 0, false);
        window->setSize (400, 300);
        return onTheDesktop (std::move (window));
    });
}

void OrbitWindowIdle (benchmark::State& state)
{
    idleWindow (state, [] (KovraAudioProcessor& p) { return onTheDesktop (std::make_unique<OrbitWindow> (p)); });
}

void MpcWindowIdle (benchmark::State& state)
{
    idleWindow (state, [] (KovraAudioProcessor& p) { return onTheDesktop (std::make_unique<MpcWindow> (p)); });
}

// The main window as the standalone program shows it: on the desktop at its first size.
void MainWindowIdle (benchmark::State& state)
{
    idleWindow (state, [] (KovraAudioProcessor& p)
    {
        auto editor = std::make_unique<KovraAudioProcessorEditor> (p);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        return editor;
    });
}

// The main window's own share of that: one second of what its code does while nothing moves,
// twenty refresh ticks and a frame at every vertical blank (100 a second where the display
// gives no rate), with the paints they ask for, and with sound (range 1 = 1) the stopped
// transport's silence rendered between frames, untimed. The counter is the CPU time over the
// second, in percent of one core, beside the framework's own cost of an empty window above.
class IdleEditor : public kovra::bench::PlayingEditor
{
public:
    IdleEditor() { playing = false; }

    void SetUp (benchmark::State& state) override
    {
        PlayingEditor::SetUp (state);
        // A second and a half of the stopped transport's silence fills the scope, as a window
        // that has been open a while shows it.
        renderSamples ((int) sampleRate * 3 / 2);
        animateAndPaintFrame();
    }
};

BENCHMARK_DEFINE_F (IdleEditor, MainWindowIdleSecond) (benchmark::State& state)
{
    constexpr int frames = 100, framesPerTick = 5;
    const bool sound = state.range (1) != 0;
    double seconds = 0.0;

    for (auto _ : state)
    {
        for (int frame = 0; frame < frames; ++frame)
        {
            if (sound)
            {
                state.PauseTiming();
                renderSamples ((int) sampleRate / frames);
                state.ResumeTiming();
            }

            const auto start = std::chrono::steady_clock::now();
            if (frame % framesPerTick == 0)
                static_cast<juce::Timer&> (*editor).timerCallback();
            animateAndPaintFrame();
            seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        }
    }

    state.counters["core_percent"] = benchmark::Counter (100.0 * seconds / (double) state.iterations());
}

BENCHMARK (EmptyWindowIdle)->Arg (0)->Iterations (12)->Unit (benchmark::kMillisecond);
BENCHMARK (OrbitWindowIdle)->Arg (0)->Iterations (12)->Unit (benchmark::kMillisecond);
BENCHMARK (MpcWindowIdle)->Arg (0)->Iterations (12)->Unit (benchmark::kMillisecond);
BENCHMARK (MainWindowIdle)->ArgName ("sound")->Arg (0)->Arg (1)->Iterations (12)->Unit (benchmark::kMillisecond);
BENCHMARK_REGISTER_F (IdleEditor, MainWindowIdleSecond)->ArgNames ({ "scale", "sound" })->Args ({ 100, 0 })->Args ({ 100, 1 })
    ->Iterations (5)->Unit (benchmark::kMillisecond);
} // namespace
