#include "engine/KovraAudioProcessor.h"
#include "engine/RegularFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <climits>
#include <cmath>
#include <new>
#include <optional>

namespace
{
/** What the RIFF walk found: whether every chunk the reader would allocate fits the file, and
    how many bytes of the data chunk the file really holds (-1 when it found none). */
struct RiffLayout
{
    bool chunksFit = true;
    juce::int64 dataBytesPresent = -1;
};

// The WAV reader allocates whatever a metadata chunk declares before reading it, so every
// chunk inside the RIFF body must fit in the file before the reader sees it. The data chunk is
// streamed, not allocated: one cut off by an interrupted download or recording still holds
// the frames before the cut.
RiffLayout walkRiffChunks (const juce::File& file, juce::int64 fileBytes)
{
    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return { false, -1 };

    const auto fourCC = [] (const char* name) { return (int) juce::ByteOrder::littleEndianInt (name); };
    const int container = in.readInt();
    const bool rf64 = container == fourCC ("RF64");

    if (container != fourCC ("RIFF") && ! rf64)
        return {};

    const auto riffBytes = (juce::int64) (juce::uint32) in.readInt();

    if (in.readInt() != fourCC ("WAVE"))
        return {};

    const auto end = rf64 ? fileBytes : std::min (fileBytes, 8 + riffBytes);
    RiffLayout layout;

    // The reader reads a chunk header wherever it stands before the end, even one that the end
    // cuts through: its second half then comes from past the RIFF body, or is read as 0.
    while (in.getPosition() < end)
    {
        const int id = in.readInt();
        const auto length = (juce::int64) (juce::uint32) in.readInt();
        const auto present = fileBytes - in.getPosition();

        if (id == fourCC ("data"))
        {
            // An RF64 data chunk keeps its real size in ds64; either way the file holds what it holds.
            const bool sizeInDs64 = rf64 && length == 0xffffffff;
            layout.dataBytesPresent = sizeInDs64 ? present : std::min (length, present);

            // Nothing after a cut-off data chunk is in the file.
            if (sizeInDs64 || length > present)
                return layout;
        }
        else if (length > present)
        {
            return { false, -1 };
        }

        in.setPosition (in.getPosition() + length + (length & 1));
    }

    return layout;
}

/** Frames of the file that can be read: what the header declares, limited for a WAV to the
    data the file holds; 0 when a header declares more than a file of another format holds. */
juce::int64 framesPresent (const juce::AudioFormatReader& reader, const RiffLayout& layout, juce::int64 fileBytes)
{
    const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) (reader.bitsPerSample / 8);

    if (bytesPerFrame <= 0)
        return 0;

    if (layout.dataBytesPresent >= 0)
        return std::min (reader.lengthInSamples, layout.dataBytesPresent / bytesPerFrame);

    return reader.lengthInSamples * bytesPerFrame <= fileBytes ? reader.lengthInSamples : 0;
}

// Readers take rate and length from the header unchecked, so a crafted header could make
// the loader allocate gigabytes; what is read must fit the file and our limits.
bool isPlausible (const juce::AudioFormatReader& reader, juce::int64 frames)
{
    const double rate = reader.sampleRate;

    if (! std::isfinite (rate) || rate < 1000.0 || rate > 768000.0)
        return false;

    if (reader.numChannels == 0 || frames < 16 || frames > (juce::int64) INT_MAX)
        return false;

    return (double) frames <= rate * KovraAudioProcessor::maxSampleSeconds;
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

namespace
{
/** A file the loader accepts, its header read and checked, its audio not yet decoded. */
struct OpenedSample
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 frames = 0;
    juce::int64 fileBytes = 0;
};

OpenedSample openSampleFile (const juce::File& file)
{
    if (! kovra::isRegularFile (file))
        return {};

    const auto fileBytes = file.getSize();
    const auto layout = walkRiffChunks (file, fileBytes);

    if (! layout.chunksFit)
        return {};

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return {};

    const auto present = framesPresent (*reader, layout, fileBytes);

    if (! isPlausible (*reader, present))
        return {};

    return { std::move (reader), present, fileBytes };
}
} // namespace

std::optional<SampleFileProbe> KovraAudioProcessor::probeSampleFile (const juce::File& file)
{
    try
    {
        const auto opened = openSampleFile (file);

        if (opened.reader == nullptr)
            return {};

        return SampleFileProbe { opened.frames, opened.reader->sampleRate, opened.fileBytes };
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

SamplePtr KovraAudioProcessor::loadSampleFile (const juce::File& file)
{
    try
    {
        const auto opened = openSampleFile (file);
        auto* reader = opened.reader.get();

        if (reader == nullptr)
            return {};

        auto sample = std::make_shared<Sample>();
        const int channels = (int) std::min (reader->numChannels, 2u);
        const int frames = (int) opened.frames;
        sample->audio.setSize (channels, frames);

        if (! reader->read (sample->audio.getArrayOfWritePointers(), channels, 0, frames))
            return {};

        sample->path = file.getFullPathName();
        sample->name = file.getFileNameWithoutExtension();
        sample->sampleRate = reader->sampleRate;
        sample->fileBytes = opened.fileBytes;
        sample->headerFrames = reader->lengthInSamples;
        computeOverview (*sample);
        return sample;
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}
