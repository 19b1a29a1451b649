#pragma once

#include "engine/Lanes.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

/** Geometry of the file circle: bank slots sit on it like the hours of a clock, centred at
    (0, 0) with radius 1, x to the right and y downwards. All arithmetic is single precision
    so the window and the engine agree on every point. */
namespace kovra::circle
{
constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;
constexpr float markerRadius = 0.77f;
constexpr int maxFiles = kovra::grid::bankSlots;

/** Files laid out on the circle: at least the configured count, and every file in use. */
inline int displayedFileCount (int ringtracerCount, int highestFileIndex) noexcept
{
    return std::max (ringtracerCount, highestFileIndex + 1);
}

/** Clockwise angle from the top of file i among n files. */
inline float fileAngle (int file, int fileCount) noexcept
{
    return (float) file * twoPi / (float) fileCount;
}

/** Where file i's marker is drawn. */
inline juce::Point<float> markerPoint (int file, int fileCount) noexcept
{
    const auto a = fileAngle (file, fileCount);
    return { markerRadius * std::sin (a), -markerRadius * std::cos (a) };
}

/** Distance from a marker within which the recording ball catches that file. */
inline float catchRadius (int fileCount) noexcept
{
    return std::min (std::sin (pi / (float) fileCount) * markerRadius * 0.8f, 0.15f);
}

/** Radius of the step points: inside the markers by the catch radius and the ball. */
inline float stepRadius (int fileCount, float ballRadius) noexcept
{
    return std::max (0.0f, markerRadius - catchRadius (fileCount) - ballRadius + 0.015f);
}

/** The point a drawn file step puts on its ray towards the file's marker. */
inline juce::Point<float> stepPoint (int file, int fileCount, float radius) noexcept
{
    const auto a = fileAngle (file, fileCount);
    return { radius * std::sin (a), -radius * std::cos (a) };
}

/** First trajectory point owned by a file step. */
inline int firstPointOfStep (int step, int stepsInBar) noexcept
{
    return grid::pointsPerBar * step / stepsInBar;
}
} // namespace kovra::circle

/** The file lane and trajectory as a gesture found them at the press, plus the steps it
    wants; applied whole after every move so each move starts from the same base. */
struct LaneSnapshot
{
    std::array<juce::int32, kovra::laneFileSteps> takenSteps {};
    std::array<juce::int32, kovra::laneFileSteps> editedSteps {};
    /** Trajectory points as (x, y) pairs, each float kept bit for bit. */
    std::array<juce::int32, kovra::lanePoints * 2> points {};
    juce::int32 bars = 1;
    juce::int32 fileCount = 8;
    juce::int32 stepsPerBar = 8;
    /** The lane generation when taken; a snapshot from before a whole-lane replacement is stale. */
    juce::uint32 generation = 0;

    juce::Point<float> getPoint (int index) const noexcept
    {
        return { toFloat (points[(size_t) (2 * index)]), toFloat (points[(size_t) (2 * index + 1)]) };
    }

    void setPoint (int index, juce::Point<float> p) noexcept
    {
        points[(size_t) (2 * index)] = toBits (p.x);
        points[(size_t) (2 * index + 1)] = toBits (p.y);
    }

private:
    static float toFloat (juce::int32 bits) noexcept
    {
        float f;
        std::memcpy (&f, &bits, sizeof f);
        return f;
    }

    static juce::int32 toBits (float f) noexcept
    {
        juce::int32 bits;
        std::memcpy (&bits, &f, sizeof bits);
        return bits;
    }
};
