/*
 * Builds test inputs on disk and in memory: a temp folder that deletes itself, WAV and AIFF files
 * filled from a per-sample function, and raw text wrapped in a binary host-state header. The ramp
 * and DC writers both go through writeWav, which replaces any file already at the path.
 */
#include "tests/support/Fixtures.h"

namespace kovra::test
{
// CTest runs every test in a process of its own and in parallel: a name that is merely
// free when asked for could be taken by another process a moment later.
TempFolder::TempFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("kovra-test-" + juce::Uuid().toString()))
{
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    // Removes the folder along with every file a test wrote into it.
    folder.deleteRecursively();
}

juce::File writeWav (const juce::File& file, int frames, double sampleRate, int channels,
                     const std::function<float (int, int)>& value)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (ch, i, value (ch, i));

    // The old file is deleted first because the output stream would otherwise append after its
    // existing bytes.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer takes ownership of the released stream and closes it when it is destroyed at
    // return.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), sampleRate, (unsigned int) channels, 32, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}

juce::File writeSilentAiff (const juce::File& file, int frames, double sampleRate)
{
    juce::AudioBuffer<float> buffer (1, frames);
    buffer.clear();
    file.deleteFile();
    juce::AiffAudioFormat aiff;
    std::unique_ptr<juce::AudioFormatWriter> writer (aiff.createWriterFor (file.createOutputStream().release(), sampleRate, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}

juce::File writeRampWav (const juce::File& file, int frames, double sampleRate, int channels)
{
    // With frames 4, the samples are 0, 0.25, 0.5 and 0.75, so the ramp never reaches 1.
    return writeWav (file, frames, sampleRate, channels, [frames] (int, int i) { return (float) i / (float) frames; });
}

juce::File writeDcWav (const juce::File& file, int frames, double sampleRate, int channels)
{
    return writeWav (file, frames, sampleRate, channels, [] (int, int) { return 1.0f; });
}

juce::MemoryBlock blockOfRawText (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    // The layout is a 4-byte tag, the text's UTF-8 byte count as a little-endian int, the bytes
    // themselves, then a terminating zero byte.
    out.write ("VC2!", 4);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return block;
}
} // namespace kovra::test
