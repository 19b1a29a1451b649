#include "engine/KovraAudioProcessor.h"
#include "tests/support/Fixtures.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr int framesPerSecond = 48000;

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
    /** Writes a two-bar loop at 120 BPM into the temp folder and makes it the playing slot. */
    bool loadLoop (benchmark::State& state)
    {
        const auto file = kovra::test::writeRampWav (folder->file ("loop.wav"), 4 * framesPerSecond);

        for (const auto& result : { processor->loadSlot (0, file, false), processor->activateSlot (0) })
        {
            if (result.failed())
            {
                state.SkipWithError (result.getErrorMessage().toRawUTF8());
                return false;
            }
        }

        return true;
    }

    void renderSeconds (benchmark::State& state)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            for (int done = 0; done < framesPerSecond; done += blockSize)
            {
                processor->processBlock (buffer, midi);
                benchmark::DoNotOptimize (buffer.getReadPointer (0));
            }
        }

        state.SetItemsProcessed (state.iterations());
        state.counters["time_per_frame"] = benchmark::Counter ((double) state.iterations() * framesPerSecond,
                                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    std::unique_ptr<kovra::test::TempFolder> folder;
    std::unique_ptr<KovraAudioProcessor> processor;
};

BENCHMARK_F (ProcessBlock, StoppedEmpty) (benchmark::State& state)
{
    renderSeconds (state);
}

BENCHMARK_F (ProcessBlock, PlayingLoadedLoop) (benchmark::State& state)
{
    if (! loadLoop (state))
        return;

    processor->playing.store (true);
    renderSeconds (state);
}
} // namespace
