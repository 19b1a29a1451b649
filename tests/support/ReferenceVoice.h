#pragma once

#include "engine/KovraAudioProcessor.h"

#include <array>
#include <vector>

namespace kovra::test
{
/** The slice voice worked out one output sample at a time, straight from its rules: step and
    slice choice, retrigger grid, read position with wrap and clamp, linear interpolation,
    attack, decay, sustain and release, slice end, reverse, pitch, the gliding slot and master
    gains. It is slow and plain on purpose and shares no code with the renderer (only the
    grid's constants), so a shortcut the renderer takes shows up as a difference.

    It covers sessions whose transport simply plays from beat 0 in the standalone: slot 0
    active, no file sequence, captures, edit loop, preset switch, kick or click, and a start
    offset that stays put. The processor must have been prepared before its settings were made,
    so that the slot and master gains glide from 1 like a fresh instrument's. */
class ReferenceVoice
{
public:
    /** Reads the session from a processor that has not played yet, and decodes slot 0's file itself. */
    ReferenceVoice (const KovraAudioProcessor& session, double outputRate);

    /** The next output sample of both channels with the transport at tempo bpm. */
    std::array<float, 2> next (double bpm);

private:
    double envelopeAt (double pos, double bps) const;
    double attackDecay (double ms) const;
    double decayLaneAt (double lanePosition) const;
    void trigger (int slice, bool backwards, double newPeriod, double lanePosition);

    double sampleRate;
    juce::AudioBuffer<float> audio;
    bool triplet, halfGrid, sliceOrder, repeats, reverseLane, envelope, dual;
    int bars, slices, steps, stepsPerBeat, offset;
    std::vector<int> cells;
    std::vector<bool> reverseSteps;
    std::vector<float> decayPoints;
    std::vector<double> markers;
    DecaySettings decay;
    double pitch, portion;
    int loopBars;
    float slotVolume, masterVolume;
    double smoothing;

    double pos = 0.0;
    float slotGain = 1.0f, masterGain = 1.0f;
    int code = -1;
    double triggerBeat = 0.0, period = 0.0;
    double start = 0.0, end = 0.0, position = 0.0, rate = 0.0, decayMs = 0.0;
    bool active = false, reversed = false;
};
} // namespace kovra::test
