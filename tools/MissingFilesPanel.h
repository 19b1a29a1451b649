#pragma once

#include "editor/logic/ChooserFolders.h"
#include "engine/SessionRecords.h"
#include "tools/MissingFileSearch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class KovraAudioProcessor;

/** Lists the session's missing WAVs, searches a folder tree for them on a background
    thread, offers what it found per row and relinks the user's choices. */
class MissingFilesPanel : public juce::Component,
                          private juce::Timer
{
public:
    explicit MissingFilesPanel (KovraAudioProcessor&);
    ~MissingFilesPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Reads the missing files again and rebuilds the rows. */
    void rebuildList();
    /** Opens the folder chooser. */
    void chooseFolder();
    /** The chooser's completion: remembers and searches the chosen folder. */
    void folderChosen (const juce::File&);
    /** Starts a fresh search of a folder; a result that is no folder changes nothing. */
    void searchFolder (const juce::File& folder);
    /** Counts the rows with a file chosen and enables "Relink" when there is one. */
    void updateMatchSummary();
    /** Hands the chosen files to the processor's relink. */
    void applyRelink();
    /** Asks a running search to stop, without waiting for it. */
    void requestSearchStop();

    const MissingFileSearch* getSearch() const noexcept { return search.get(); }
    const juce::Label& getStatusLabel() const noexcept { return statusLabel; }
    juce::ComboBox& getMatchBox (int row) const { return *matchBoxes[(size_t) row]; }
    int getNumRows() const noexcept { return (int) missingFiles.size(); }

    /** Called by "Continue / Close". */
    std::function<void()> onClose;
    /** Called after a successful relink, with the result the panel shows: whether every file
        was found or how many are still missing. */
    std::function<void (const juce::String& result)> onRelinked;

    /** Shows the folder chooser, which starts at start, and later hands the chosen folder to
        done (none when cancelled). Empty: the system's dialog. Tests hand a folder in here
        without any dialog. */
    std::function<void (juce::FileChooser&, const juce::File& start, std::function<void (const juce::File&)> done)> folderChooserLauncher;
    /** Remembers the folder searched last; the main window gives its own set. */
    kovra::ChooserFolders* chooserFolders = &kovra::ChooserFolders::shared();
    /** Where the folder chooser starts: the folder searched last, else the deepest folder of
        the missing files' recorded places that still exists, else the home folder. */
    juce::File searchStart() const;

private:
    void timerCallback() override;
    bool searchSucceeded() const noexcept;
    void showSearchResults();

    KovraAudioProcessor& processor;
    int seenLoadCounter = 0;
    std::vector<FileMetadata> missingFiles;
    juce::Label statusLabel;
    juce::TextButton chooseFolderButton { "Choose folder..." };
    juce::TextButton cancelSearchButton { "Cancel search" };
    juce::TextButton relinkButton { "Relink" };
    juce::TextButton continueButton { "Continue / Close" };
    juce::Viewport listViewport;
    juce::Component listContent;
    std::vector<std::unique_ptr<juce::Label>> pathLabels;
    std::vector<std::unique_ptr<juce::ComboBox>> matchBoxes;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<MissingFileSearch> search;
    bool resultsShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MissingFilesPanel)
};
