#pragma once

#include "engine/Grid.h"
#include "engine/Lanes.h"
#include "engine/RetainedSet.h"
#include "engine/Sample.h"

#include <array>
#include <vector>

/** Everything a session document without local presets is written from, as plain values.
    The processor copies it out under its bank and engine locks in one short step, so that
    writing, comparing or storing the document never holds a lock the audio thread tries. */
struct SessionState
{
    /** With room for a full bank, so the copy under the locks never allocates. */
    SessionState()
    {
        kovra::reserveRoom (samplePaths, kovra::bankRoom);
        kovra::reserveRoom (samples, kovra::bankRoom);
        kovra::reserveRoom (slotSettings, kovra::bankRoom);
    }

    double tempo = 120.0;
    bool triplet = false;
    int launchMode = 1;
    int workspaceBars = 2;
    int startOffset = 0;
    int matrixSlices = 16;
    int mouseQuantize = 16;
    int portionCode = 129;
    float masterVolume = 1.0f;
    bool metronomeEnabled = false;
    float metronomeVolume = 1.0f;
    bool kickLocked = false;
    bool sliceOrderEnabled = true;
    bool repeatEnabled = true;
    bool reverseLaneEnabled = true;
    bool decayLaneEnabled = true;
    bool dualSlices = false;
    bool quantizeCursor = false;
    bool fileSequenceEnabled = false;
    int ringtracerCount = 8;
    float ringtracerRadius = 0.18f;
    float ringtracerTrail = 0.65f;
    int activeSlot = -1;
    int editedSlot = -1;

    LaneValues lanes;
    std::array<std::array<double, kovra::markerEntries>, kovra::markerTables> sliceMarkers {};
    DecaySettings decaySettings;
    InactiveRhythm inactiveRhythm;

    SamplePaths samplePaths;
    std::vector<SamplePtr> samples;
    std::vector<FileSettings> slotSettings;
    SamplePtr activeSample;
    SamplePtr kick;
    juce::String kickPath;
    KickSettings kickSettings;
};
