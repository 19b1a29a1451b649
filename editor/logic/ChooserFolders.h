#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace kovra
{
/** The kinds of file the main window's dialogs choose; each kind opens where the last file of
    its own kind was chosen. */
enum class FileKind
{
    session,
    exportedAudio,
    collectFolder,
    loop,
    kick,
    /** The folder searched for a session's missing files. */
    missingSearch
};

/** Where each kind of file dialog starts. JUCE's own dialog on Linux would start in the
    working directory, which for a user is the program's folder. */
class ChooserFolders
{
public:
    /** The folder of the last choice of this kind while it still exists, else the home folder. */
    juce::File startFor (FileKind kind) const;
    /** The folder of the last choice of this kind while it still exists, else none. */
    juce::File lastFor (FileKind kind) const;

    /** Remembers a choice: a chosen folder itself, a chosen file's folder. */
    void remember (FileKind kind, const juce::File& chosen);

    /** The one set every window of this process shares, so a reopened window remembers. */
    static ChooserFolders& shared();

private:
    std::map<FileKind, juce::File> folders;
};

/** The deepest folder on file's path that still exists, or none when only the root does: where
    a file that was moved or renamed is most likely looked for. */
juce::File nearestExistingFolder (const juce::File& file);
} // namespace kovra
