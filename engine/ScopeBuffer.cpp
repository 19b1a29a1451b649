#include "engine/ScopeBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

void ScopeBuffer::push (const float* values, int count) noexcept
{
    while (count > 0)
    {
        const int n = std::min (count, entryRoom());
        const auto range = juce::FloatVectorOperations::findMinAndMax (values, n);
        extendEntry (range.getStart(), range.getEnd(), n);
        values += n;
        count -= n;
    }
}

void ScopeBuffer::pushSilence (int count) noexcept
{
    while (count > 0)
    {
        const int n = std::min (count, entryRoom());
        extendEntry (0.0f, 0.0f, n);
        count -= n;
    }
}

int ScopeBuffer::entryRoom() const noexcept
{
    // accumulated grows by exactly 1 per sample, so this is the sample that closes the entry.
    return (int) std::max (1.0, std::ceil (samplesPerEntry - accumulated));
}

void ScopeBuffer::extendEntry (float low, float high, int n) noexcept
{
    if (entryStart)
    {
        entryStart = false;
        runMin = low;
        runMax = high;
    }
    else
    {
        runMin = std::min (runMin, low);
        runMax = std::max (runMax, high);
    }

    accumulated += n;

    if (accumulated >= samplesPerEntry)
        closeEntry();
}

void ScopeBuffer::closeEntry() noexcept
{
    // The fraction carries over so entries keep their average rate at any sample rate.
    accumulated -= samplesPerEntry;
    const auto k = entryCount;
    const auto slot = (size_t) (k % (juce::uint64) capacity);
    // A sequence lock with this thread its only writer: a release store orders every store
    // before it, so a reader that sees the new extremes sees the cleared sequence word too.
    entrySeq[slot].store (0, std::memory_order_relaxed);
    minValues[slot].store (runMin, std::memory_order_release);
    maxValues[slot].store (runMax, std::memory_order_release);
    entrySeq[slot].store (k + 1, std::memory_order_release);
    entryCount = k + 1;
    written.store (k + 1, std::memory_order_release);
    entryStart = true;
}

void ScopeBuffer::publishBlock (int numSamples, double sampleRate) noexcept
{
    // Written as the entries are: odd while the timing changes, release stores throughout.
    const auto seq = blockSeq.load (std::memory_order_relaxed);
    blockSeq.store (seq + 1, std::memory_order_relaxed);
    blockEntries.store (written.load (std::memory_order_relaxed), std::memory_order_release);
    blockTime.store (juce::Time::getMillisecondCounterHiRes() * 0.001, std::memory_order_release);
    blockSeconds.store (std::max (0, numSamples) / sampleRate, std::memory_order_release);
    blockSeq.store (seq + 2, std::memory_order_release);
}

void ScopeBuffer::reset (double sampleRate, int maximumBlockSamples) noexcept
{
    written.store (0);
    // The new generation is published inside an odd block sequence, so a reader running now starts over.
    blockSeq.fetch_add (1);
    generation.fetch_add (1);
    blockEntries.store (0);
    blockTime.store (0.0);
    entriesPerSecond.store (entryRate);
    blockSeconds.store (std::max (0, maximumBlockSamples) / sampleRate);

    for (auto& seq : entrySeq)
        seq.store (0);

    blockSeq.fetch_add (1);
    entryCount = 0;
    accumulated = 0.0;
    entryStart = true;
    samplesPerEntry = std::max (sampleRate / entryRate, 1.0);
}

bool ScopeBuffer::read (juce::uint64 since, int knownGeneration, ScopeEntry* entries, ScopeBlockInfo& info) const noexcept
{
    const auto seq = blockSeq.load();

    if ((seq & 1u) != 0)
        return false;

    info.blockEntries = blockEntries.load();
    info.generation = generation.load();
    info.blockTime = blockTime.load();
    info.entriesPerSecond = entriesPerSecond.load();
    info.blockSeconds = blockSeconds.load();

    if (knownGeneration != info.generation || since > info.blockEntries)
        since = 0;

    const auto window = (juce::uint64) readCapacity;
    const auto first = std::max (since, info.blockEntries > window ? info.blockEntries - window : (juce::uint64) 0);
    info.firstEntry = first;

    for (auto k = first; k < info.blockEntries; ++k)
    {
        const auto slot = (size_t) (k % (juce::uint64) capacity);

        if (entrySeq[slot].load() != k + 1)
            return false;

        entries[k - first] = { minValues[slot].load(), maxValues[slot].load() };

        if (entrySeq[slot].load() != k + 1)
            return false;
    }

    return blockSeq.load() == seq;
}
