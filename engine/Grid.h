#pragma once

#include <array>
#include <cstddef>

/** The musical grid that the engine and the windows share: how many matrix steps and file
    steps make a bar, and which slice counts a loop can be cut into, in straight and in
    triplet time. */
namespace kovra::grid
{
constexpr int beatsPerBar = 4;

/** Slots of the bank: the files a session holds, which the file sequence steps through. */
constexpr int bankSlots = 16;
constexpr int pointsPerBar = 64;

/** Matrix steps in one bar: sixteenths, or sixteenth triplets. */
constexpr int stepsPerBar (bool triplet) noexcept { return triplet ? 24 : 16; }
constexpr int stepsPerBeat (bool triplet) noexcept { return stepsPerBar (triplet) / beatsPerBar; }

/** File-sequence steps in one bar: eighths, or eighth triplets. */
constexpr int fileStepsPerBar (bool triplet) noexcept { return triplet ? 12 : 8; }

/** Slices per bar of the loop: one per matrix step, or one per file step on the half grid. */
constexpr int slicesPerBar (bool triplet, bool halfGrid) noexcept
{
    return halfGrid ? fileStepsPerBar (triplet) : stepsPerBar (triplet);
}

/** The slice counts a loop can be cut into, as the matrix offers them. */
constexpr std::array<int, 4> straightSliceCounts { 8, 16, 32, 64 };
constexpr std::array<int, 3> tripletSliceCounts { 12, 24, 48 };
constexpr int defaultSliceCount (bool triplet) noexcept { return triplet ? 24 : 16; }

/** Every slice count in the order of the slice-marker tables. */
constexpr std::array<int, 7> sliceCounts { 8, 16, 32, 64, 12, 24, 48 };

/** The marker table of a slice count; a count the matrix does not offer uses the 16 table. */
constexpr int sliceCountIndex (int count) noexcept
{
    for (int i = 0; i < (int) sliceCounts.size(); ++i)
        if (sliceCounts[(size_t) i] == count)
            return i;
    return 1;
}

/** Whether the matrix offers this slice count in the given time. */
constexpr bool isSliceCountOf (bool triplet, int count) noexcept
{
    if (triplet)
    {
        for (const int c : tripletSliceCounts)
            if (c == count)
                return true;
        return false;
    }
    for (const int c : straightSliceCounts)
        if (c == count)
            return true;
    return false;
}
} // namespace kovra::grid
