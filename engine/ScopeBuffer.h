#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

/** Lock-free ring of output minima and maxima with block timing, written by the audio
    thread and read by the main window; sequence words tell a reader when the writer interfered. */
struct ScopeBuffer
{
    static constexpr int capacity = 2048;
    /** Most entries one read hands out; the rest of the ring lets the writer go on during a read. */
    static constexpr int readCapacity = 1536;
    static constexpr double entryRate = 512.0;

    std::array<std::atomic<float>, capacity> minValues {};
    std::array<std::atomic<float>, capacity> maxValues {};
    std::array<std::atomic<juce::uint64>, capacity> entrySeq {};
    std::atomic<juce::uint64> written { 0 };
    std::atomic<juce::int32> generation { 0 };
    std::atomic<juce::uint32> blockSeq { 0 };
    std::atomic<juce::uint64> blockEntries { 0 };
    std::atomic<double> blockTime { 0.0 };
    std::atomic<double> entriesPerSecond { entryRate };
    std::atomic<double> blockSeconds { 0.0 };

    juce::uint64 entryCount = 0;
    double accumulated = 0.0;
    double samplesPerEntry = 44100.0 / entryRate;
    float runMin = 0.0f;
    float runMax = 0.0f;
    bool entryStart = true;
};

/** One scope entry: the extremes of the output over about 2 ms. */
struct ScopeEntry
{
    float min = 0.0f;
    float max = 0.0f;
};

/** The block timing that came with a scope read, so the reader can place its entries in time. */
struct ScopeBlockInfo
{
    juce::uint64 firstEntry = 0;
    juce::uint64 blockEntries = 0;
    juce::int32 generation = 0;
    double blockTime = 0.0;
    double entriesPerSecond = 0.0;
    double blockSeconds = 0.0;
};

static_assert (std::atomic<double>::is_always_lock_free);
static_assert (std::atomic<juce::uint64>::is_always_lock_free);
