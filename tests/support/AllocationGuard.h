#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <set>
#include <string>

namespace kovra::test
{
/** Heap operations seen on one thread while a guard was armed there. */
struct AllocationCounts
{
    std::size_t allocations = 0;
    std::size_t frees = 0;

    bool operator== (const AllocationCounts& other) const noexcept
    {
        return allocations == other.allocations && frees == other.frees;
    }

    bool operator!= (const AllocationCounts& other) const noexcept { return ! operator== (other); }
};

std::ostream& operator<< (std::ostream& out, const AllocationCounts& counts);

/** Counts every malloc-family call and every operator new/delete made by the constructing
    thread until destruction; other threads are never counted. Guards nest: an outer guard
    also sees what an inner one counted. */
class AllocationGuard
{
public:
    AllocationGuard() noexcept;
    ~AllocationGuard();

    AllocationGuard (const AllocationGuard&) = delete;
    AllocationGuard& operator= (const AllocationGuard&) = delete;

    /** What this thread allocated and freed since the guard was armed. */
    AllocationCounts counts() const noexcept;

    /** Running totals of this thread, advanced only while a guard is armed on it. */
    static AllocationCounts threadTotals() noexcept;

private:
    AllocationCounts atStart;
};

/** Runs fn under a fresh guard and returns what it allocated and freed. */
template <typename Fn>
AllocationCounts countAllocations (Fn&& fn)
{
    const AllocationGuard guard;
    fn();
    return guard.counts();
}

/** Counts heap calls made on any thread while it holds one of the watched locks, for as long
    as the watch lives. Those are the locks the audio thread tries before each block: an
    allocation or free made under them can take the allocator's own lock, map or unmap
    memory, or fault pages in, and the block that meets it is silenced. The first few such
    calls keep their stack for the failure message. Only one watch lives at a time. */
class LockedHeapWatch
{
public:
    explicit LockedHeapWatch (std::initializer_list<const juce::CriticalSection*> locks);
    ~LockedHeapWatch();

    LockedHeapWatch (const LockedHeapWatch&) = delete;
    LockedHeapWatch& operator= (const LockedHeapWatch&) = delete;

    /** False under the sanitizers, which own the lock functions this watch needs. */
    static bool isAvailable() noexcept;

    std::size_t heapCalls() const noexcept;
    /** Where the first heap calls under a watched lock came from, one demangled stack each. */
    std::string stacks() const;

    /** Called on the audio thread right after a processUnderGuard call whose block came back
        silenced because a watched lock stayed busy. */
    static void noteSilencedBlock() noexcept;

    /** Why the noted blocks were silenced. */
    enum class Silence
    {
        none,      ///< no block was noted silenced
        ourCode,   ///< a holder worked or waited under a watched lock, or no hold explains a block: ours if it comes again
        scheduler  ///< every silenced block met the machine's load: a thread stopped mid-hold, or a short hold slowed
    };

    Silence silence() const noexcept;
    /** Where the holds that worked or waited under a watched lock were released, one key each,
        the same for the same place and the same few calls to it within one process. */
    std::set<std::string> suspectedHolders() const;
    /** One line per hold that silenced a noted block (lock, wall and CPU time, context switches,
        verdict) with the holder's stack where the fault is ours. */
    std::string silenceReport() const;
};

/** One processBlock call under a guard, as the audio thread makes it. */
AllocationCounts processUnderGuard (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                                    juce::MidiBuffer& midi);
} // namespace kovra::test
