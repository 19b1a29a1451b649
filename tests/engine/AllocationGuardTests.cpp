#include "engine/KovraAudioProcessor.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
using kovra::test::AllocationCounts;
using kovra::test::AllocationGuard;
using kovra::test::countAllocations;

// Keeps the optimiser from proving a heap block unused and removing its allocation.
void escape (const void* p)
{
    asm volatile ("" : : "g"(p) : "memory");
}

TEST (AllocationGuard, CountsStdVectorGrowth)
{
    std::vector<int> values;
    const auto counts = countAllocations ([&] {
        for (int i = 0; i < 100; ++i)
            values.push_back (i);
        escape (values.data());
    });

    EXPECT_GE (counts.allocations, 1u);
    EXPECT_GE (counts.frees, 1u) << "growth past the first block frees the old one";
}

TEST (AllocationGuard, CountsJuceArrayGrowthThroughRealloc)
{
    juce::Array<int> values;
    const auto counts = countAllocations ([&] {
        for (int i = 0; i < 1000; ++i)
            values.add (i);
        escape (values.data());
    });

    EXPECT_GE (counts.allocations, 1u);
}

TEST (AllocationGuard, CountsAPlainFree)
{
    void* block = std::malloc (64);
    escape (block);

    const auto counts = countAllocations ([&] { std::free (block); });

    EXPECT_EQ (counts, (AllocationCounts { 0, 1 }));
}

TEST (AllocationGuard, CountsNewAndDeleteOfEveryShape)
{
    struct alignas (64) Wide { char bytes[64]; };

    const auto counts = countAllocations ([] {
        auto* single = new int (1);
        escape (single);
        delete single;

        auto* many = new int[8];
        escape (many);
        delete[] many;

        auto* aligned = new Wide();
        escape (aligned);
        delete aligned;

        auto* quiet = new (std::nothrow) int (2);
        escape (quiet);
        delete quiet;
    });

    EXPECT_EQ (counts, (AllocationCounts { 4, 4 }));
}

TEST (AllocationGuard, IgnoresOtherThreads)
{
    std::atomic<int> phase { 0 };
    AllocationCounts workerOwn;

    std::thread worker ([&] {
        while (phase.load() == 0)
            std::this_thread::yield();

        workerOwn = countAllocations ([] {
            std::vector<int> values (1000, 7);
            escape (values.data());
        });
        phase.store (2);
    });

    AllocationCounts mainCounts;
    {
        const AllocationGuard guard;
        phase.store (1);
        while (phase.load() != 2)
            std::this_thread::yield();
        mainCounts = guard.counts();
    }
    worker.join();

    EXPECT_EQ (mainCounts, AllocationCounts {});
    EXPECT_EQ (workerOwn, (AllocationCounts { 1, 1 })) << "the worker's own guard sees its vector";
}

TEST (AllocationGuard, CountsNothingWhileDisarmed)
{
    {
        const AllocationGuard guard;
    }

    const auto before = AllocationGuard::threadTotals();
    std::vector<int> values (1000, 7);
    escape (values.data());
    values = {};

    EXPECT_EQ (AllocationGuard::threadTotals(), before);
}

TEST (AllocationGuard, NestedGuardsBothSeeTheInnerWork)
{
    const AllocationGuard outer;
    const auto inner = countAllocations ([] {
        auto* block = std::malloc (32);
        escape (block);
        std::free (block);
    });

    EXPECT_EQ (inner, (AllocationCounts { 1, 1 }));
    EXPECT_EQ (outer.counts(), inner);
}

// Hosts send any block size up to the prepared maximum, odd ones and a single sample included.
TEST (AudioThread, ProcessBlockNeitherAllocatesNorFrees)
{
    KovraAudioProcessor processor (false);
    processor.prepareToPlay (48000.0, 4096);

    for (const bool playing : { false, true })
    {
        processor.playing.store (playing);

        for (const int blockSize : { 1, 64, 128, 480, 512, 4096 })
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;

            for (int block = 0; block < 8; ++block)
            {
                buffer.clear();
                midi.clear();
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

                const auto counts = kovra::test::processUnderGuard (processor, buffer, midi);

                ASSERT_EQ (counts, AllocationCounts {}) << "block size " << blockSize << ", playing " << playing;
            }

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
        }
    }
}
} // namespace
