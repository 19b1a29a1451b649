#include "engine/KovraAudioProcessor.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <pthread.h>
#include <sched.h>
#include <set>
#include <string>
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

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/** Keeps the calling thread on one processor; returns false where that is not allowed. */
bool pinTo (int cpu)
{
    cpu_set_t set;
    CPU_ZERO (&set);
    CPU_SET (cpu, &set);
    return pthread_setaffinity_np (pthread_self(), sizeof (set), &set) == 0;
}

int firstAllowedProcessor()
{
    cpu_set_t set;
    CPU_ZERO (&set);
    sched_getaffinity (0, sizeof (set), &set);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET (cpu, &set))
            return cpu;
    return 0;
}

// A block silenced by a hold that worked or waited is suspected to be our code's fault, at the
// place the hold was released; one silenced by a holder the scheduler took off the processor is
// the machine's load. Each holder keeps the bank lock
// for 5 ms (of CPU time for the spinner, of wall time for the others) while an audio thread
// renders blocks against it; beside a busy neighbour on one processor, the scheduler switches
// the holder out whatever it does.
TEST (LockedHeapWatch, TellsAHolderThatWorkedOrWaitedFromOneTheSchedulerStopped)
{
    if (! kovra::test::LockedHeapWatch::isAvailable())
        GTEST_SKIP() << "the sanitizers own the lock functions";

    using Silence = kovra::test::LockedHeapWatch::Silence;
    const auto holdFor5ms = [] (const std::function<void()>& step)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (5);
        while (std::chrono::steady_clock::now() < until)
            step();
    };

    struct Case
    {
        const char* holder;
        bool beside;  // shares one processor with a thread that never stops working
        std::function<void()> hold;
        Silence expected;
    };
    const Case cases[] = {
        { "spins beside a busy neighbour", true, [&] { const auto start = threadCpuSeconds(); while (threadCpuSeconds() - start < 0.005) {} }, Silence::ourCode },
        { "sleeps", false, [] { std::this_thread::sleep_for (std::chrono::milliseconds (5)); }, Silence::ourCode },
        { "yields to a busy neighbour", true, [&] { holdFor5ms ([] { sched_yield(); }); }, Silence::scheduler },
    };

    std::set<std::string> places;

    for (const auto& c : cases)
    {
        KovraAudioProcessor processor (false);
        processor.prepareToPlay (48000.0, 256);
        auto& bankLock = ProcessorProbe::bankLock (processor);
        kovra::test::LockedHeapWatch watch ({ &bankLock, &ProcessorProbe::engineLock (processor) });

        const int cpu = firstAllowedProcessor();
        std::atomic<bool> neighbourRunning { false }, holding { false }, released { false }, done { false };
        // The hold lasts until a block has met it, however late a loaded machine runs the audio thread.
        std::atomic<int> rendered { 0 };
        std::thread neighbour;

        if (c.beside)
        {
            neighbour = std::thread ([&]
            {
                if (! pinTo (cpu))
                    return;
                neighbourRunning = true;
                while (! done.load()) {}
            });

            while (! neighbourRunning.load())
                std::this_thread::yield();
        }

        std::thread holder ([&]
        {
            if (c.beside)
                pinTo (cpu);
            {
                const juce::ScopedLock bank (bankLock);
                holding = true;
                c.hold();
                while (rendered.load() == 0)
                    std::this_thread::yield();
            }
            released = true;
        });

        while (! holding.load())
            std::this_thread::yield();

        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        while (! released.load())
        {
            const auto silencedBefore = processor.lockSilencedBlocks.load();
            kovra::test::processUnderGuard (processor, buffer, midi);
            ++rendered;
            if (processor.lockSilencedBlocks.load() != silencedBefore)
                kovra::test::LockedHeapWatch::noteSilencedBlock();
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }

        holder.join();
        done = true;
        if (neighbour.joinable())
            neighbour.join();

        EXPECT_GT (processor.lockSilencedBlocks.load(), 0u) << c.holder;
        EXPECT_EQ (watch.silence(), c.expected) << c.holder << "\n" << watch.silenceReport();
        const auto suspects = watch.suspectedHolders();
        EXPECT_EQ (suspects.empty(), c.expected != Silence::ourCode) << c.holder;
        places.insert (suspects.begin(), suspects.end());
    }

    // Each holder releases the lock at the same place, which a second run of a case recognises.
    EXPECT_EQ (places.size(), 1u);
}
} // namespace
