#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

/** Copies made under a lock the audio thread tries, or on the audio thread itself, must not
    touch the heap: the allocator may wait for its own lock, map memory or fault fresh pages
    in, for longer than any block can wait, and so can a free. The destination gets its room
    before the lock is taken; the copy then only fills it, element by element, and strings and
    shared pointers copy by their reference counts alone. */
namespace kovra
{
template <typename T>
void reserveRoom (std::vector<T>& to, int count)
{
    to.reserve ((size_t) count);
}

inline void reserveRoom (juce::StringArray& to, int count)
{
    to.ensureStorageAllocated (count);
}

/** Beyond the reserved room it allocates like any copy. Elements it drops are released here,
    so a caller under a lock makes sure someone else still holds them. */
template <typename Vector>
void assignWithinCapacity (Vector& mine, const Vector& theirs)
{
    mine.resize (theirs.size());
    std::copy (theirs.begin(), theirs.end(), mine.begin());
}

inline void assignWithinCapacity (juce::StringArray& mine, const juce::StringArray& theirs)
{
    mine.strings.clearQuick();
    for (const auto& s : theirs)
        mine.strings.add (s);
}
} // namespace kovra
