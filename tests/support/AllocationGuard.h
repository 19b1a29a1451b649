#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <ostream>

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

/** One processBlock call under a guard, as the audio thread makes it. */
AllocationCounts processUnderGuard (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                                    juce::MidiBuffer& midi);
} // namespace kovra::test
