#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

/** The flags of the chooser that adds loops. The system's dialog picks several files and lets
    the user type a name. The framework's own dialog makes its name field read-only while it
    picks several (and reads a typed name in place of the picked files), so there it picks one
    file, whose name can be typed; several files at once come by dropping them on the list. */
int addChooserFlags (bool systemDialog);

/** The deepest folder on file's path that still exists, or none when only the root does: where
    a file that was moved or renamed is most likely looked for. */
juce::File nearestExistingFolder (const juce::File& file);
} // namespace kovra
