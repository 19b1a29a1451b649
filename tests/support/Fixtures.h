#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace kovra::test
{
/** A folder under the system temp directory, deleted with its contents at scope exit. */
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();

    const juce::File& get() const noexcept { return folder; }
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};

/** Writes a 32-bit float WAV whose sample (channel, frame) is value (channel, frame). */
juce::File writeWav (const juce::File& file, int frames, double sampleRate, int channels,
                     const std::function<float (int channel, int frame)>& value);

/** A ramp: sample i is i / frames on every channel, so a linear read shows its position. */
juce::File writeRampWav (const juce::File& file, int frames, double sampleRate = 48000.0, int channels = 2);

/** A constant 1.0 on every channel, so the output shows envelopes and fades directly. */
juce::File writeDcWav (const juce::File& file, int frames, double sampleRate = 48000.0, int channels = 2);

/** A silent 16-bit AIFF file: audio the loader reads, in a format that no way into a slot takes. */
juce::File writeSilentAiff (const juce::File& file, int frames, double sampleRate);

/** The framework's binary host-state form around raw text, for documents that must not be parsed here. */
juce::MemoryBlock blockOfRawText (const juce::String& text);
} // namespace kovra::test
