#include "engine/DocumentText.h"
#include "engine/KovraAudioProcessor.h"
#include "tests/support/Fixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr int framesPerSecond = 48000;
constexpr int loopFrames = 4 * framesPerSecond; // two bars at 120 BPM

using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

/** The floor: the same two-bar file read with linear interpolation into a stereo buffer, and
    nothing else. */
class BareLoop
{
public:
    BareLoop()
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < loopFrames; ++i)
                loop.setSample (ch, i, (float) i / loopFrames);
    }

    /** Renders one second in host-sized blocks; returns the wall time it took. */
    double renderSecond()
    {
        const auto start = Clock::now();
        for (int done = 0; done < framesPerSecond; done += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto i0 = (int) position;
                const auto i1 = i0 + 1 < loopFrames ? i0 + 1 : 0;
                const auto f = (float) (position - i0);
                for (int ch = 0; ch < 2; ++ch)
                {
                    const float* source = loop.getReadPointer (ch);
                    buffer.getWritePointer (ch)[i] = source[i0] + (source[i1] - source[i0]) * f;
                }
                position += rate;
                if (position >= loopFrames)
                    position -= loopFrames;
            }
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        return secondsSince (start);
    }

private:
    juce::AudioBuffer<float> loop { 2, loopFrames };
    juce::AudioBuffer<float> buffer { 2, blockSize };
    const double rate = 1.0 + 1.0 / 3.0;
    double position = 0.0;
};

/** Reports a case's time per output frame and its ratio to the floor. Each case renders
    floor seconds between its own, so that a machine whose speed drifts during the run
    (shared or throttled cores) moves both sides of the ratio alike. */
void reportPerFrame (benchmark::State& state, double seconds, double floorSeconds)
{
    const double frames = (double) state.iterations() * framesPerSecond;
    state.SetItemsProcessed (state.iterations());
    state.counters["ns_per_frame"] = seconds * 1.0e9 / frames;
    state.counters["floor_ns_per_frame"] = floorSeconds * 1.0e9 / frames;
    state.counters["x_floor"] = seconds / floorSeconds;
}

// Each iteration renders one second of audio the way a host asks for it, so items per
// second reads as seconds of audio rendered per second of wall time.
class ProcessBlock : public benchmark::Fixture
{
public:
    void SetUp (benchmark::State&) override
    {
        folder = std::make_unique<kovra::test::TempFolder>();
        processor = std::make_unique<KovraAudioProcessor> (false);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    void TearDown (benchmark::State&) override
    {
        processor.reset();
        folder.reset();
    }

protected:
    /** Writes a two-bar loop into a slot; the first one written becomes the playing slot. */
    bool loadLoop (benchmark::State& state, int slot)
    {
        const auto file = kovra::test::writeRampWav (folder->file ("loop" + juce::String (slot) + ".wav"), loopFrames);

        for (const auto& result : { processor->loadSlot (slot, file, true),
                                    slot == 0 ? processor->activateSlot (0) : juce::Result::ok() })
        {
            if (result.failed())
            {
                state.SkipWithError (result.getErrorMessage().toRawUTF8());
                return false;
            }
        }

        return true;
    }

    /** One loop playing in sixteen slices with repeat 2 and the decay lane on, plus kick and metronome. */
    bool setUpPlayingLoop (benchmark::State& state)
    {
        if (! loadLoop (state, 0))
            return false;

        const auto kickFile = kovra::test::writeDcWav (folder->file ("kick.wav"), 12000);
        if (processor->loadKick (kickFile).failed())
        {
            state.SkipWithError ("kick did not load");
            return false;
        }

        KickSettings kick;
        kick.enabled = true;
        processor->setKickSettings (kick);
        processor->portionCode.store (2);
        processor->initMatrixCells();
        processor->decayLaneEnabled.store (true);
        processor->metronomeEnabled.store (true);
        processor->playing.store (true);
        return true;
    }

    void renderSeconds (benchmark::State& state)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        double seconds = 0.0, floorSeconds = 0.0;

        for (auto _ : state)
        {
            const auto start = Clock::now();
            for (int done = 0; done < framesPerSecond; done += blockSize)
            {
                processor->processBlock (buffer, midi);
                benchmark::DoNotOptimize (buffer.getReadPointer (0));
            }
            const auto second = secondsSince (start);
            state.SetIterationTime (second);
            seconds += second;
            floorSeconds += floor.renderSecond();
        }

        reportPerFrame (state, seconds, floorSeconds);
    }

    std::unique_ptr<kovra::test::TempFolder> folder;
    std::unique_ptr<KovraAudioProcessor> processor;
    BareLoop floor;
};

void BareLoopFloor (benchmark::State& state)
{
    BareLoop floor;
    double seconds = 0.0;

    for (auto _ : state)
        seconds += floor.renderSecond();

    reportPerFrame (state, seconds, seconds);
}
BENCHMARK (BareLoopFloor);

BENCHMARK_DEFINE_F (ProcessBlock, Stopped) (benchmark::State& state)
{
    if (loadLoop (state, 0))
        renderSeconds (state);
}
BENCHMARK_REGISTER_F (ProcessBlock, Stopped)->UseManualTime();

BENCHMARK_DEFINE_F (ProcessBlock, PlayingLoopWithKickAndMetronome) (benchmark::State& state)
{
    if (setUpPlayingLoop (state))
        renderSeconds (state);
}
BENCHMARK_REGISTER_F (ProcessBlock, PlayingLoopWithKickAndMetronome)->UseManualTime();

// The spread of block times over a minute of playing: a worst block far above the median is
// a deadline a host can miss even when the average is cheap. The pattern repeats every two
// bars, which divide the minute, so block k of every pass does the same work; the fastest of
// the passes for each block leaves out what other processes and interrupts added, and shows
// the renderer's own spread. The plain figures of the first pass are reported beside it.
BENCHMARK_DEFINE_F (ProcessBlock, PlayingBlockTimesOverAMinute) (benchmark::State& state)
{
    if (! setUpPlayingLoop (state))
        return;

    constexpr int blocks = 60 * framesPerSecond / blockSize;
    constexpr int passes = 5;
    std::vector<double> firstPass, fastest ((size_t) blocks, std::numeric_limits<double>::max());
    firstPass.reserve ((size_t) blocks);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        for (int pass = 0; pass < passes; ++pass)
        {
            for (int block = 0; block < blocks; ++block)
            {
                const auto start = std::chrono::steady_clock::now();
                processor->processBlock (buffer, midi);
                benchmark::DoNotOptimize (buffer.getReadPointer (0));
                const auto micros = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
                fastest[(size_t) block] = std::min (fastest[(size_t) block], micros);
                if (pass == 0)
                    firstPass.push_back (micros);
            }
        }
    }

    const auto report = [&state] (std::vector<double> micros, const std::string& prefix)
    {
        std::sort (micros.begin(), micros.end());
        const auto at = [&] (double fraction) { return micros[(size_t) (fraction * (double) (micros.size() - 1))]; };
        state.counters[prefix + "p50_us"] = at (0.5);
        state.counters[prefix + "p99_us"] = at (0.99);
        state.counters[prefix + "max_us"] = micros.back();
        state.counters[prefix + "max_over_p50"] = micros.back() / at (0.5);
    };
    report (firstPass, "");
    report (fastest, "own_");
}
BENCHMARK_REGISTER_F (ProcessBlock, PlayingBlockTimesOverAMinute)->Iterations (1)->Unit (benchmark::kMillisecond);

BENCHMARK_DEFINE_F (ProcessBlock, FileSequenceSwitchingEveryFileStep) (benchmark::State& state)
{
    if (! setUpPlayingLoop (state) || ! loadLoop (state, 1))
        return;

    for (int k = 0; k < 48; ++k)
        processor->fileSteps[(size_t) k].store (k % 2);
    processor->fileSequenceEnabled.store (true);
    renderSeconds (state);
}
BENCHMARK_REGISTER_F (ProcessBlock, FileSequenceSwitchingEveryFileStep)->UseManualTime();

BENCHMARK_DEFINE_F (ProcessBlock, PlayingMidiPresetSwitchEveryBeat) (benchmark::State& state)
{
    if (! setUpPlayingLoop (state))
        return;

    processor->storeLocalPreset (0);
    for (int step = 0; step < 96; ++step)
        processor->setMatrixCell (step, 8, 1);
    processor->storeLocalPreset (1);
    processor->launchMode.store (1);

    constexpr int framesPerBeat = framesPerSecond / 2;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (64);
    double seconds = 0.0, floorSeconds = 0.0;
    juce::int64 frame = 0;

    for (auto _ : state)
    {
        const auto start = Clock::now();
        for (int done = 0; done < framesPerSecond; done += blockSize, frame += blockSize)
        {
            midi.clear();
            const auto beat = (frame + blockSize - 1) / framesPerBeat;
            if (beat * framesPerBeat >= frame)
                midi.addEvent (juce::MidiMessage::noteOn (1, (int) (beat % 2), (juce::uint8) 100), (int) (beat * framesPerBeat - frame));
            processor->processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        const auto second = secondsSince (start);
        state.SetIterationTime (second);
        seconds += second;
        floorSeconds += floor.renderSecond();
    }

    reportPerFrame (state, seconds, floorSeconds);
}
BENCHMARK_REGISTER_F (ProcessBlock, PlayingMidiPresetSwitchEveryBeat)->UseManualTime();

// A primary processor's start-up: the embedded demo with its local presets, decoded from the
// demo folder of this source tree.
void DemoStartUp (benchmark::State& state)
{
    const kovra::test::TempFolder home;
    const auto moduleFolder = juce::File (KOVRA_DEMO_SAMPLES_DIR).getParentDirectory();

    juce::int64 sampleBytes = 0;

    for (auto _ : state)
    {
        KovraAudioProcessor processor (false);
        processor.startDemoSession ({ home.get(), moduleFolder });
        if (processor.demoStatus.isNotEmpty())
            state.SkipWithError (processor.demoStatus.toRawUTF8());
        sampleBytes = processor.getSampleMemoryBytes();
    }

    // Equal to the decoded size of the demo folder's WAVs when each was decoded exactly once.
    state.counters["decoded_MB"] = (double) sampleBytes / (1024.0 * 1024.0);
}
BENCHMARK (DemoStartUp)->Unit (benchmark::kMillisecond);

// Every document from outside is checked before it is parsed; the demo session (about 1 MB of
// text with 17 local presets) shows what the check adds to a parse.
juce::String demoSessionText()
{
    return juce::File (KOVRA_DEMO_SAMPLES_DIR).getParentDirectory().getChildFile ("demo_preset.kovra").loadFileAsString();
}

void OutsideDocumentCheck (benchmark::State& state)
{
    const auto text = demoSessionText();
    for (auto _ : state)
        benchmark::DoNotOptimize (kovra::isParsableDocumentText (text));
}
BENCHMARK (OutsideDocumentCheck)->Unit (benchmark::kMillisecond);

void OutsideDocumentParse (benchmark::State& state)
{
    const auto text = demoSessionText();
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::parseXML (text));
}
BENCHMARK (OutsideDocumentParse)->Unit (benchmark::kMillisecond);
} // namespace
