#pragma once

#include "engine/SessionRecords.h"

#include <juce_core/juce_core.h>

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

    /** Whether a found file agrees with the entry's recorded size and length (0 = not recorded). */
    static bool metadataAgrees (const FileMetadata& entry, juce::int64 bytes, double seconds) noexcept;

    const juce::File folder;
    const std::vector<FileMetadata> entries;
    std::vector<std::vector<MatchCandidate>> candidates;
    std::atomic<int> filesChecked { 0 };
    std::atomic<bool> finished { false };
    bool cancelled = false;

private:
    /** A candidate for an entry: name equal in any case, and a file the loader takes. */
    void examine (const juce::File& file);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MissingFileSearch)
};
