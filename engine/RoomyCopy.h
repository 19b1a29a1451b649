#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <vector>

/** Copies made under a lock the audio thread tries, or on the audio thread itself, must not
    touch the heap: the allocator may wait for its own lock, map memory or fault fresh pages
    in, for longer than any block can wait, and so can a free. The destination gets its room
    before the lock is taken; the copy then only fills it, element by element, and strings and
    shared pointers copy by their reference counts alone. Containers copied this way are standard
    vectors, whose room is theirs to tell. */
namespace kovra
{
template <typename T>
void reserveRoom (std::vector<T>& to, int count)
{
    to.reserve ((size_t) count);
}

/** Copies that found too little room, since the last takeRoomRefusals. A refusal is a caller
    that forgot to reserve: it asserts in a debug build, and the test runner fails the test
    during which the count moved, so the fault shows in a release build too. */
inline std::atomic<juce::uint32> roomRefusals { 0 };

/** The refusals counted so far, starting the count again. */
inline juce::uint32 takeRoomRefusals() noexcept
{
    return roomRefusals.exchange (0);
}

namespace detail
{
inline void refuseRoom() noexcept
{
    roomRefusals.fetch_add (1);
    jassertfalse;
}
} // namespace detail

/** Fills mine with theirs, as far as the reserved room goes; beyond it, it copies nothing more
    and counts a refusal rather than allocate. Elements it drops are released here, so a caller
    under a lock makes sure someone else still holds them. */
template <typename Vector>
void assignWithinCapacity (Vector& mine, const Vector& theirs)
{
    const auto fits = std::min (theirs.size(), mine.capacity());
    if (fits < theirs.size())
        detail::refuseRoom();

    mine.resize (fits);
    std::copy (theirs.begin(), theirs.begin() + (std::ptrdiff_t) fits, mine.begin());
}
} // namespace kovra
