#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Copies made under a lock the audio thread tries must not touch the heap: the allocator
    may wait for its own lock, map memory or fault fresh pages in, for longer than any block
    can wait, and so can a free. The destination gets its room before the lock is taken;
    the copy under the lock then only fills it, element by element, and strings and shared
    pointers copy by their reference counts alone. */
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

/** Fills an empty destination; beyond its reserved room it allocates like any copy. */
template <typename T>
void copyIntoRoom (std::vector<T>& to, const std::vector<T>& from)
{
    jassert (to.empty());
    to.insert (to.end(), from.begin(), from.end());
}

inline void copyIntoRoom (juce::StringArray& to, const juce::StringArray& from)
{
    jassert (to.isEmpty());
    to.strings.addArray (from.strings);
}
} // namespace kovra
