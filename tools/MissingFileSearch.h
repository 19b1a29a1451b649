#pragma once

#include "engine/SessionRecords.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <vector>

/** One file found for a missing entry. */
struct MatchCandidate
{
    juce::String path;
    /** Its size and length agree with what the session recorded. */
    bool metadataMatch = false;
};

/** Walks a folder tree for WAVs named like the missing files, on a thread of its own.
    The message thread may read filesChecked at any time, and cancelled and candidates
    only after it has seen finished, which is the thread's last write. */
class MissingFileSearch : public juce::Thread
{
public:
    MissingFileSearch (juce::File folder, std::vector<FileMetadata> entries);
    /** Asks the thread to stop and waits for it: at most the entry it is working on. */
    ~MissingFileSearch() override;

    void run() override;

    /** A candidate for this entry: name equal in any case, readable, 16 samples to 120 seconds. */
    static bool isPlausibleLength (juce::int64 samples, double sampleRate) noexcept;
    /** Whether a found file agrees with the entry's recorded size and length (0 = not recorded). */
    static bool metadataAgrees (const FileMetadata& entry, juce::int64 bytes, double seconds) noexcept;

    const juce::File folder;
    const std::vector<FileMetadata> entries;
    std::vector<std::vector<MatchCandidate>> candidates;
    std::atomic<int> filesChecked { 0 };
    std::atomic<bool> finished { false };
    bool cancelled = false;

private:
    void examine (const juce::File& file, juce::AudioFormatManager&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MissingFileSearch)
};
