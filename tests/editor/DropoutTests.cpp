#include "tests/support/AllocationGuard.h"
#include "tests/support/WindowRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace kovra::test
{
// The window polls the processor on its timer and on every vertical blank while the audio
// thread try-locks it for each block: a lock the window holds at the wrong moment silences a
// block. Twenty seconds of the demo at real-time pace must lose none.
TEST (DropoutWhileShown, TheDemoPlaysTwentySecondsWithoutASilencedBlock)
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;

    WindowRig rig;
    auto& p = rig.processor;
    ASSERT_EQ (p.loadEmbeddedDemo (juce::File (KOVRA_DEMO_SAMPLES_DIR), true), juce::String());
    p.prepareToPlay (sampleRate, blockSize);
    p.playing = true;
    rig.show();

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<std::size_t> heapCalls { 0 };
    std::atomic<float> loudest { 0.0f };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
            std::chrono::duration<double> (blockSize / sampleRate));
        auto next = std::chrono::steady_clock::now();

        while (! stop.load())
        {
            const auto counts = processUnderGuard (p, buffer, midi);
            heapCalls += counts.allocations + counts.frees;
            loudest = std::max (loudest.load(), buffer.getMagnitude (0, blockSize));
            ++blocks;
            next += period;
            std::this_thread::sleep_until (next);
        }
    });

    pumpMessages (20000);
    stop = true;
    audio.join();

    EXPECT_EQ (p.lockSilencedBlocks.load(), 0u);
    EXPECT_GT (blocks.load(), 1600);
    EXPECT_EQ (heapCalls.load(), 0u);
    EXPECT_GT (loudest.load(), 0.01f);
    EXPECT_GT (EditorTestAccess::fullRepaintCount (*rig.editor), 0u);
    // Painting went on all along: the shown window drew the scope up to its last second.
    EXPECT_GE (EditorTestAccess::scopeEntriesDrawn (*rig.editor) + 512, p.scope->blockEntries.load());
}
} // namespace kovra::test
