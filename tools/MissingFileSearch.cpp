#include "tools/MissingFileSearch.h"

#include "engine/RegularFile.h"

#include <cmath>

namespace
{
juce::String fileNameOfPath (const juce::String& path)
{
    const int slash = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    return path.substring (slash + 1);
}
} // namespace

MissingFileSearch::MissingFileSearch (juce::File root, std::vector<FileMetadata> missing)
    : juce::Thread ("Kovra missing WAV search"),
      folder (std::move (root)),
      entries (std::move (missing)),
      candidates (entries.size())
{
}

MissingFileSearch::~MissingFileSearch()
{
    signalThreadShouldExit();
    stopThread (-1);
}

bool MissingFileSearch::isPlausibleLength (juce::int64 samples, double sampleRate) noexcept
{
    return samples >= 16 && sampleRate > 0.0 && (double) samples <= 120.0 * sampleRate;
}

bool MissingFileSearch::metadataAgrees (const FileMetadata& entry, juce::int64 bytes, double seconds) noexcept
{
    return (entry.fileBytes < 1 || bytes == entry.fileBytes)
        && (entry.durationSeconds <= 0.0 || std::abs (entry.durationSeconds - seconds) < 0.001);
}

void MissingFileSearch::run()
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // Folders are visited as entries of their own, so a stop request is seen between any two
    // steps even in a long chain of folders that hold no file; links are never followed, so a
    // link cycle cannot make the walk endless.
    juce::RangedDirectoryIterator walk (folder, true, "*", juce::File::findFilesAndDirectories,
                                        juce::File::FollowSymlinks::no);

    for (auto it = juce::begin (walk);; ++it)
    {
        if (it == juce::end (walk) || threadShouldExit())
        {
            cancelled = threadShouldExit();
            finished.store (true);
            return;
        }

        filesChecked.fetch_add (1);
        if (! it->isDirectory())
            examine (it->getFile(), formats);
    }
}

void MissingFileSearch::examine (const juce::File& file, juce::AudioFormatManager& formats)
{
    if (! file.hasFileExtension ("wav"))
        return;

    const auto name = file.getFileName();
    std::vector<size_t> matching;
    for (size_t i = 0; i < entries.size(); ++i)
        if (fileNameOfPath (entries[i].path).equalsIgnoreCase (name))
            matching.push_back (i);

    // Opening a FIFO or a device named like a WAV would block this thread for good.
    if (matching.empty() || ! kovra::isRegularFile (file))
        return;

    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || ! isPlausibleLength (reader->lengthInSamples, reader->sampleRate))
        return;

    const auto bytes = file.getSize();
    const double seconds = (double) reader->lengthInSamples / reader->sampleRate;

    for (const auto i : matching)
        candidates[i].push_back ({ file.getFullPathName(), metadataAgrees (entries[i], bytes, seconds) });
}
