#pragma once

#include "engine/Lanes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <limits>
#include <optional>

namespace kovra::render
{
/** What the renderer carries from one view of a host block to the next: the transport it
    follows, the sounding voice, the kick and click, and where the host block is split. The
    processor holds it as a private base, so the renderer reads it as its own members; only the
    audio thread touches it, or the message thread under engineLock or in prepareToPlay. */
struct RendererState
{
    static constexpr juce::int64 noTick = std::numeric_limits<juce::int64>::min() + 1;

    double transportBeats = 0.0;
    double expectedHostBeats = -1.0;
    // The tempo and length of the last block, which bound how far a tempo change can move the beats.
    double expectedHostBps = 0.0;
    int expectedHostSpan = 0;
    // A host in pre-roll expects negative positions, so "no expectation" needs a flag of its own.
    bool hostPositionExpected = false;
    // The host's sample position expected at the next block, when the host gives one.
    std::optional<juce::int64> expectedHostSample;
    bool hostPlayingKnown = false;
    bool hostWasPlaying = false;
    bool wasPlaying = false;
    int appliedStartOffset = -1;
    juce::int64 offsetStepTick = noTick;
    int activeLoopBar = -1;
    juce::int64 loopStepTick = noTick;
    juce::int64 loopStartStep = 0;
    double loopExitOffset = 0.0;
    juce::int64 captureStepTick = noTick;
    juce::int64 fileStepTick = noTick;
    int fileLaneKey = -1;
    int portionKey = -1;
    int voiceCode = -1;
    double triggerBeat = 0.0;
    double voiceStart = 0.0;
    double voiceEnd = 0.0;
    double voicePosition = 0.0;
    bool voiceActive = false;
    bool voiceReversed = false;
    DecaySettings voiceEnvelope;
    double voiceDecayMs = 0.0;
    double voicePeriod = 0.0;
    juce::int64 voiceLastIndex = 0;
    float slotGain = 1.0f;
    int crossfadeSamples = 0;
    std::array<float, 2> crossfadeFrom {};
    std::array<float, 2> lastOutput {};

    // Output stage
    juce::int64 kickTriggerTick = noTick;
    bool kickPlaying = false;
    double kickPosition = 0.0;
    double kickSamplesPlayed = 0.0;
    float kickGain = 1.0f;
    float masterGain = 1.0f;
    juce::int64 clickBeatTick = noTick;
    int clickSample = -1;
    double clickFrequency = 1320.0;
    float clickGain = 1.0f;

    // Block splitting
    juce::AudioBuffer<float>* hostBlock = nullptr;
    int splitPoint = 0;
    juce::MidiBuffer scratchMidi;
    // Samples of blocks silenced by a busy lock since the last rendered view; a host's
    // position moved on meanwhile, and the jump test must not mistake that for a jump.
    juce::int64 skippedSamples = 0;
};
} // namespace kovra::render
