#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

/** One decoded audio file. Immutable once built and always shared through a shared_ptr,
    so the bank, the kick, snapshots and preset instances can hold it without locks. */
struct Sample
{
    static constexpr int overviewPoints = 4096;

    juce::AudioBuffer<float> audio;
    juce::String path;
    juce::String name;
    double sampleRate = 0.0;
    juce::int64 fileBytes = 0;
    /** Frames the file's header declares: more than `audio` holds when the file was cut off. */
    juce::int64 headerFrames = 0;
    std::array<float, overviewPoints> overview {};
};

using SamplePtr = std::shared_ptr<Sample>;

/** Settings of one bank slot; they survive reloading, replacing and clearing the slot. */
struct FileSettings
{
    float volume = 1.0f;
    int loopBars = 1;
    double selectedPortion = 0.0;
    float pitch = 0.0f;
    juce::uint32 colour = 0;
};

struct KickSettings
{
    bool enabled = false;
    int triggerBeats = 1;
    float volume = 1.0f;
    float in = 0.0f;
    float out = 100.0f;
    float pitch = 0.0f;
};

/** The copy of the kick handed to windows. */
struct KickInfo
{
    SamplePtr kick;
    KickSettings settings;
    juce::String path;
};

/** A sample file as the loader would take it, from its header alone. */
struct SampleFileProbe
{
    /** The frames the loader keeps: a cut-off file's are those it holds. */
    juce::int64 frames = 0;
    double sampleRate = 0.0;
    juce::int64 fileBytes = 0;
};

/** The bank's paths, slot by slot, in storage whose reserved room the copies under the
    audio thread's locks can see (engine/RoomyCopy.h). */
using SamplePaths = std::vector<juce::String>;

namespace kovra
{
/** The read-rate factor of a transposition in semitones; no transposition costs no power. */
inline double semitoneRatio (double semitones) noexcept
{
    return semitones == 0.0 ? 1.0 : std::pow (2.0, semitones / 12.0);
}
} // namespace kovra
