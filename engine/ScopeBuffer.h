#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

/** Lock-free ring of output minima and maxima with block timing, written by the audio
    thread and read by the main window; sequence words tell a reader when the writer interfered. */
struct ScopeBuffer
{
    static constexpr int capacity = 2048;

    std::array<std::atomic<float>, capacity> minValues {};
    std::array<std::atomic<float>, capacity> maxValues {};
    std::array<std::atomic<juce::uint64>, capacity> entrySeq {};
    std::atomic<juce::uint64> written { 0 };
    std::atomic<juce::int32> generation { 0 };
    std::atomic<juce::uint32> blockSeq { 0 };
    std::atomic<juce::uint64> blockEntries { 0 };
    std::atomic<double> blockTime { 0.0 };
    std::atomic<double> entriesPerSecond { 512.0 };
    std::atomic<double> blockSeconds { 0.0 };

    juce::uint64 entryCount = 0;
    double accumulated = 0.0;
    double samplesPerEntry = 44100.0 / 512.0;
    float runMin = 0.0f;
    float runMax = 0.0f;
    bool entryStart = true;
};

static_assert (std::atomic<double>::is_always_lock_free);
static_assert (std::atomic<juce::uint64>::is_always_lock_free);
