#pragma once

#include <array>

/** Lane geometry: arrays are sized for four bars of triplet time so hidden bars survive
    every change of workspace. */
namespace kovra
{
constexpr int laneSteps = 96;
constexpr int laneFileSteps = 48;
constexpr int lanePoints = 256;
constexpr int markerTables = 7;
constexpr int markerEntries = 65;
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

/** The complete pattern of the rhythm mode that is not active; touched only under the engine lock. */
struct InactiveRhythm
{
    std::array<int, kovra::laneSteps> cells {};
    std::array<bool, kovra::laneSteps> reverseSteps {};
    std::array<int, kovra::laneFileSteps> fileSteps {};
    std::array<float, kovra::lanePoints> decayPoints {};
    std::array<float, kovra::lanePoints> trailX {};
    std::array<float, kovra::lanePoints> trailY {};
    int matrix = 24;
    int reference = 12;
    int quantize = 16;
    int offset = 0;
};
