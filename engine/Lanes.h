#pragma once

#include "engine/Grid.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>

/** Lane geometry: arrays are sized for four bars of triplet time so hidden bars survive
    every change of workspace. */
namespace kovra
{
constexpr int laneSteps = 96;
constexpr int laneFileSteps = 48;
constexpr int lanePoints = 256;
constexpr int markerTables = (int) grid::sliceCounts.size();
constexpr int markerEntries = 65;

/** The steps a lane edit reaches: those of the workspace, or the whole lane with the hidden
    bars beyond the workspace. */
enum class LaneSpan
{
    workspace,
    wholeLane
};

/** x mod n as a remainder in 0..n-1, negative x included; an index already in range costs
    no division, which matters on the audio thread. */
constexpr int wrapIndex (long long x, long long n) noexcept
{
    if (x >= 0 && x < n)
        return (int) x;
    const long long m = x % n;
    return (int) (m < 0 ? m + n : m);
}

/** Exchanges every element of a live lane with its stored copy; exchanging again restores both. */
template <typename T, std::size_t Size>
void swapLaneWords (std::array<std::atomic<T>, Size>& live, std::array<T, Size>& stored) noexcept
{
    for (std::size_t i = 0; i < Size; ++i)
        stored[i] = live[i].exchange (stored[i]);
}

/** Rotates the first count words of an integer lane left by shift; the rest stay. */
template <std::size_t Size>
void rotateIntLane (std::array<std::atomic<int>, Size>& lane, int count, int shift) noexcept
{
    std::array<int, Size> old {};
    for (int i = 0; i < count; ++i)
        old[(std::size_t) i] = lane[(std::size_t) i].load();
    for (int i = 0; i < count; ++i)
        lane[(std::size_t) i].store (old[(std::size_t) wrapIndex (i + shift, count)]);
}

/** Rotates the first count flags of a step lane left by shift; the rest stay. */
inline void rotateBoolLane (std::array<std::atomic<bool>, laneSteps>& lane, int count, int shift) noexcept
{
    std::array<bool, laneSteps> old {};
    for (int i = 0; i < count; ++i)
        old[(std::size_t) i] = lane[(std::size_t) i].load();
    for (int i = 0; i < count; ++i)
        lane[(std::size_t) i].store (old[(std::size_t) wrapIndex (i + shift, count)]);
}

/** Rotates the first count points of a curve left by a fractional shift, interpolating
    linearly between neighbours and wrapping at count; the rest stay. */
inline void rotateFloatLane (std::array<std::atomic<float>, lanePoints>& lane, int count, double shift) noexcept
{
    std::array<float, lanePoints> old {};
    for (int i = 0; i < count; ++i)
        old[(std::size_t) i] = lane[(std::size_t) i].load();
    for (int i = 0; i < count; ++i)
    {
        const double x = i + shift;
        const double b = std::floor (x);
        const int base = (int) b;
        const float c = old[(std::size_t) wrapIndex (base, count)];
        const float d = old[(std::size_t) wrapIndex (base + 1, count)];
        lane[(std::size_t) i].store (c + (d - c) * (float) (x - b));
    }
}
} // namespace kovra

/** The decay envelope of a triggered slice. */
struct DecaySettings
{
    float attackMs = 0.0f;
    float releaseMs = 3.0f;
    float sustain = 0.0f;
    float minMs = 40.0f;
    float maxMs = 500.0f;
};

/** The values of every lane, as plain data. */
struct LaneValues
{
    std::array<int, kovra::laneSteps> cells {};
    std::array<bool, kovra::laneSteps> reverseSteps {};
    std::array<int, kovra::laneFileSteps> fileSteps {};
    std::array<float, kovra::lanePoints> decayPoints {};
    std::array<float, kovra::lanePoints> trailX {};
    std::array<float, kovra::lanePoints> trailY {};
};

/** The complete pattern of the rhythm mode that is not active; touched only under the engine lock. */
struct InactiveRhythm : LaneValues
{
    int matrix = 24;
    int reference = 12;
    int quantize = 16;
    int offset = 0;
};
