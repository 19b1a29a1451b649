#include "tools/MissingFileSearch.h"

#include "engine/KovraAudioProcessor.h"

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

bool MissingFileSearch::metadataAgrees (const FileMetadata& entry, juce::int64 bytes, double seconds) noexcept
{
    return (entry.fileBytes < 1 || bytes == entry.fileBytes)
        && (entry.durationSeconds <= 0.0 || std::abs (entry.durationSeconds - seconds) < 0.001);
}

void MissingFileSearch::run()
{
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
            examine (it->getFile());
    }
}

void MissingFileSearch::examine (const juce::File& file)
{
    if (! file.hasFileExtension ("wav"))
        return;

    const auto name = file.getFileName();
    std::vector<size_t> matching;
    for (size_t i = 0; i < entries.size(); ++i)
        if (fileNameOfPath (entries[i].path).equalsIgnoreCase (name))
            matching.push_back (i);

    // The loader's own guards: a FIFO or a device is never opened, a crafted header makes
    // nothing allocate, and a file it would refuse at Relink is no candidate.
    if (matching.empty())
        return;

    const auto probe = KovraAudioProcessor::probeSampleFile (file);
    if (! probe.has_value())
        return;

    const double seconds = (double) probe->frames / probe->sampleRate;

    for (const auto i : matching)
        candidates[i].push_back ({ file.getFullPathName(), metadataAgrees (entries[i], probe->fileBytes, seconds) });
}
