#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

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

/** Lock-free ring of output minima and maxima with block timing, written by the audio thread
    and read by the main window.

    Threads: push, pushSilence and publishBlock belong to the audio thread, reset to whoever
    holds the audio thread still (prepareToPlay); read may run on any one other thread at the
    same time as the writer. Nothing here waits, allocates or frees.

    Ordering: one writer, so each entry and the block timing are sequence locks. The writer
    clears an entry's sequence word, stores the extremes and then the entry's number + 1, all
    with release stores, so a reader that sees new extremes also sees the cleared word; the
    block timing is stored between an odd and an even block sequence the same way. A reader
    checks each word before and after it copies, and drops a read the writer disturbed. */
class ScopeBuffer
{
public:
    static constexpr int capacity = 2048;
    /** Most entries one read hands out; the rest of the ring lets the writer go on during a read. */
    static constexpr int readCapacity = 1536;
    static constexpr double entryRate = 512.0;

    explicit ScopeBuffer (double sampleRate) noexcept : samplesPerEntry (sampleRate / entryRate) {}

    /** Adds consecutive output samples; an entry closes, and becomes readable, every
        sampleRate / entryRate samples on average. */
    void push (const float* values, int count) noexcept;
    /** Adds count silent samples. */
    void pushSilence (int count) noexcept;
    /** Tells readers how far the entries of a finished host block reach and when it ended. */
    void publishBlock (int numSamples, double sampleRate) noexcept;
    /** Starts a new generation for a sample rate and maximum block length: readers start over. */
    void reset (double sampleRate, int maximumBlockSamples) noexcept;

    /** Copies the entries published since a reader's count (at most the newest readCapacity)
        into entries and fills info; the reader's count and generation are ignored when they
        no longer fit, and the read starts over. False when the writer interfered: nothing
        copied may be used then. */
    bool read (juce::uint64 since, int knownGeneration, ScopeEntry* entries, ScopeBlockInfo& info) const noexcept;

private:
    friend struct ScopeBufferProbe;

    /** Samples the open entry takes before it closes. */
    int entryRoom() const noexcept;
    void extendEntry (float low, float high, int n) noexcept;
    void closeEntry() noexcept;

    // Shared with the reader.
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

    // The writer's own.
    juce::uint64 entryCount = 0;
    double accumulated = 0.0;
    double samplesPerEntry;
    float runMin = 0.0f;
    float runMax = 0.0f;
    bool entryStart = true;
};

static_assert (std::atomic<double>::is_always_lock_free);
static_assert (std::atomic<juce::uint64>::is_always_lock_free);
