#include "engine/KovraAudioProcessor.h"
#include "engine/RegularFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <climits>
#include <cmath>
#include <new>

namespace
{
// The WAV reader allocates whatever a metadata chunk declares before reading it, so every
// chunk inside the RIFF body must fit in the file before the reader sees it.
bool riffChunksFitFile (const juce::File& file, juce::int64 fileBytes)
{
    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return false;

    const auto fourCC = [] (const char* name) { return (int) juce::ByteOrder::littleEndianInt (name); };
    const int container = in.readInt();
    const bool rf64 = container == fourCC ("RF64");

    if (container != fourCC ("RIFF") && ! rf64)
        return true;

    const auto riffBytes = (juce::int64) (juce::uint32) in.readInt();

    if (in.readInt() != fourCC ("WAVE"))
        return true;

    const auto end = rf64 ? fileBytes : std::min (fileBytes, 8 + riffBytes);

    while (in.getPosition() + 8 <= end)
    {
        const int id = in.readInt();
        const auto length = (juce::int64) (juce::uint32) in.readInt();

        // An RF64 data chunk keeps its real size in ds64; the reader's length is checked later.
        if (rf64 && id == fourCC ("data") && length == 0xffffffff)
            return true;

        if (length > fileBytes - in.getPosition())
            return false;

        in.setPosition (in.getPosition() + length + (length & 1));
    }

    return true;
}

// Readers take rate and length from the header unchecked, so a crafted header could make
// the loader allocate gigabytes; everything it declares must fit the file and our limits.
bool isPlausible (const juce::AudioFormatReader& reader, juce::int64 fileBytes)
{
    const double rate = reader.sampleRate;
    const juce::int64 frames = reader.lengthInSamples;

    if (! std::isfinite (rate) || rate < 1000.0 || rate > 768000.0)
        return false;

    if (reader.numChannels == 0 || frames < 16 || frames > (juce::int64) INT_MAX)
        return false;

    if ((double) frames > rate * KovraAudioProcessor::maxSampleSeconds)
        return false;

    const auto declaredBytes = frames * (juce::int64) reader.numChannels * (juce::int64) (reader.bitsPerSample / 8);
    return declaredBytes <= fileBytes;
}

void computeOverview (Sample& sample)
{
    const auto& audio = sample.audio;
    const juce::int64 length = audio.getNumSamples();

    if (audio.hasBeenCleared() || length <= 0)
    {
        sample.overview.fill (0.0f);
        return;
    }

    for (int k = 0; k < Sample::overviewPoints; ++k)
    {
        const auto start = (int) (k * length / Sample::overviewPoints);
        const auto end = (int) std::min (length, std::max ((juce::int64) start + 1, (k + 1) * length / Sample::overviewPoints));
        float peak = 0.0f;

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (audio.getReadPointer (ch, start), end - start);
            peak = std::max ({ peak, std::abs (range.getStart()), std::abs (range.getEnd()) });
        }

        sample.overview[(size_t) k] = peak;
    }
}
} // namespace

SamplePtr KovraAudioProcessor::loadSampleFile (const juce::File& file)
{
    if (! kovra::isRegularFile (file))
        return {};

    try
    {
        const auto fileBytes = file.getSize();

        if (! riffChunksFitFile (file, fileBytes))
            return {};

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr || ! isPlausible (*reader, fileBytes))
            return {};

        auto sample = std::make_shared<Sample>();
        const int channels = (int) std::min (reader->numChannels, 2u);
        const int frames = (int) reader->lengthInSamples;
        sample->audio.setSize (channels, frames);

        if (! reader->read (sample->audio.getArrayOfWritePointers(), channels, 0, frames))
            return {};

        sample->path = file.getFullPathName();
        sample->name = file.getFileNameWithoutExtension();
        sample->sampleRate = reader->sampleRate;
        sample->fileBytes = fileBytes;
        computeOverview (*sample);
        return sample;
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}
