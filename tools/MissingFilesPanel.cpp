/*
 * Lists the processor's missing WAVs as rows, each a label and a combo box, searches a chosen
 * folder on a MissingFileSearch thread, and relinks the user's picks through the processor.
 * Control runs chooseFolder, then folderChosen, then searchFolder, which starts the thread. A 100
 * ms timer polls the thread's finished flag and calls showSearchResults once. After that, box
 * changes update the summary and Relink. Row i of missingFiles, pathLabels, matchBoxes and the
 * search's candidates always refers to the same entry, so rows are rebuilt whenever the search is
 * replaced.
 */
#include "tools/MissingFilesPanel.h"

#include "editor/logic/AddReport.h"
#include "editor/parts/Chooser.h"
#include "editor/parts/Palette.h"
#include "editor/parts/WindowStacking.h"
#include "engine/DocumentFile.h"
#include "engine/KovraAudioProcessor.h"

#include <map>

namespace
{
const juce::Colour background (kovra::palette::tools::background);
const juce::Colour lightText (kovra::palette::text::light);

/** File name, then the whole path, so the name stays readable in a narrow window. */
juce::String rowText (const juce::String& path)
{
    // Backslashes become slashes only to find the name; the original path follows the bar, so
    // "C:\kits\kick.wav" shows as "kick.wav   |   C:\kits\kick.wav".
    const auto slashed = path.replaceCharacter ('\\', '/');
    return slashed.fromLastOccurrenceOf ("/", false, false) + "   |   " + path;
}

/** Where names differ only by case the path is shown as found; elsewhere case carries nothing. */
juce::String candidateText (const juce::String& path)
{
    // Only the displayed text is lowered; applyRelink builds the file from the candidate's stored
    // path.
    return juce::File::areFileNamesCaseSensitive() ? path : path.toLowerCase();
}
} // namespace

MissingFilesPanel::MissingFilesPanel (KovraAudioProcessor& p) : processor (p)
{
    for (auto* c : std::initializer_list<juce::Component*> { &statusLabel, &chooseFolderButton, &cancelSearchButton,
                                                               &relinkButton, &continueButton, &listViewport })
        addAndMakeVisible (c);

    chooseFolderButton.setTooltip ("Search a folder and its subfolders for missing WAVs.");
    cancelSearchButton.setTooltip ("Stop the current file search.");
    relinkButton.setTooltip ("Relink missing files to the selected matches.");
    continueButton.setTooltip ("Close without applying these matches.");

    // listContent is a member, so the viewport must not delete it; the destructor detaches it
    // again.
    listViewport.setViewedComponent (&listContent, false);
    statusLabel.setColour (juce::Label::textColourId, lightText);

    chooseFolderButton.onClick = [this] { chooseFolder(); };
    cancelSearchButton.onClick = [this] { requestSearchStop(); };
    continueButton.onClick = [this]
    {
        // Closing only signals the thread; it is joined later, when search is reset or the panel
        // is destroyed.
        requestSearchStop();
        if (onClose)
            onClose();
    };
    relinkButton.onClick = [this] { applyRelink(); };

    rebuildList();
    setSize (700, 440);
    // Polls search progress every 100 ms; ticks do nothing while no search exists.
    startTimer (100);
}

MissingFilesPanel::~MissingFilesPanel()
{
    // The timer stops first so no tick reads the search while it is being destroyed.
    stopTimer();
    // The search's destructor waits for its thread, so the thread has ended before the panel's
    // members go away.
    search.reset();
    // listContent is destroyed before listViewport, so the viewport must drop its pointer first.
    listViewport.setViewedComponent (nullptr, false);
}

void MissingFilesPanel::requestSearchStop()
{
    if (search != nullptr)
        search->signalThreadShouldExit();
}

bool MissingFilesPanel::searchSucceeded() const noexcept
{
    // cancelled is read only after finished is true, the thread's last write, as the search
    // requires.
    return search != nullptr && search->finished.load() && ! search->cancelled;
}

//==============================================================================
void MissingFilesPanel::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

void MissingFilesPanel::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    statusLabel.setBounds (12, 8, w - 24, 40);
    chooseFolderButton.setBounds (12, 54, 174, 28);
    cancelSearchButton.setBounds (194, 54, 144, 28);
    // With h = 440 the list spans y 94 to 390, between the top buttons and the bottom row at 402.
    listViewport.setBounds (12, 94, w - 24, h - 144);

    // Rows are kept 18 px narrower than the viewport, with a floor of 100 px.
    const int contentWidth = juce::jmax (listViewport.getWidth() - 18, 100);
    // Each row takes 64 px: a 26 px label, then a 27 px box starting 27 px down. Three missing
    // files give 192 px of content.
    listContent.setBounds (listContent.getX(), listContent.getY(), contentWidth, 64 * (int) pathLabels.size());
    for (size_t i = 0; i < pathLabels.size(); ++i)
    {
        pathLabels[i]->setBounds (0, 64 * (int) i, contentWidth, 26);
        matchBoxes[i]->setBounds (0, 64 * (int) i + 27, contentWidth, 27);
    }

    relinkButton.setBounds (12, h - 38, 174, 28);
    continueButton.setBounds (w - 206, h - 38, 194, 28);
}

//==============================================================================
void MissingFilesPanel::rebuildList()
{
    missingFiles = processor.getMissingFiles();
    // The counter is taken together with the list, so applyRelink can tell whether a preset was
    // loaded after these rows were built.
    seenLoadCounter = processor.stateLoadCounter.load();

    // Destroying the old labels and boxes also removes them from listContent.
    pathLabels.clear();
    matchBoxes.clear();

    for (const auto& entry : missingFiles)
    {
        auto label = std::make_unique<juce::Label>();
        label->setText (rowText (entry.path), juce::dontSendNotification);
        label->setTooltip (entry.path);
        label->setColour (juce::Label::textColourId, lightText);
        listContent.addAndMakeVisible (*label);
        pathLabels.push_back (std::move (label));

        auto box = std::make_unique<juce::ComboBox>();
        box->setTextWhenNothingSelected ("Not found - choose a folder");
        box->onChange = [this] { updateMatchSummary(); };
        listContent.addAndMakeVisible (*box);
        matchBoxes.push_back (std::move (box));
    }

    statusLabel.setText (juce::String ((int) missingFiles.size()) + " missing WAV file(s), including kick and local presets.",
                         juce::dontSendNotification);
    // New rows have no candidates yet, so Relink stays off until a search finishes. Choosing a
    // folder is offered only while something is missing.
    relinkButton.setEnabled (false);
    cancelSearchButton.setEnabled (false);
    chooseFolderButton.setEnabled (! missingFiles.empty());
    resized();
}

juce::File MissingFilesPanel::searchStart() const
{
    if (const auto last = chooserFolders->lastFor (kovra::FileKind::missingSearch); last != juce::File())
        return last;

    // The first entry in list order whose recorded place yields an existing folder decides.
    for (const auto& entry : missingFiles)
        if (const auto folder = kovra::nearestExistingFolder (kovra::documentFile (entry.path)); folder != juce::File())
            return folder;

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void MissingFilesPanel::chooseFolder()
{
    const auto start = searchStart();
    // The chooser is kept in a member because the completion runs after this method returns.
    chooser = kovra::makeChooser ("Search folder (including subfolders)", start, "*");
    // The button stays off until searchFolder runs, so a second chooser cannot be opened
    // meanwhile.
    chooseFolderButton.setEnabled (false);

    // The SafePointer lets a late completion find the panel already gone. The stacking value from
    // dialogOpened lives as long as the callback does.
    auto done = [safeThis = juce::Component::SafePointer<MissingFilesPanel> (this),
                 dialog = kovra::WindowStacking::dialogOpened()] (const juce::File& folder)
    {
        if (safeThis != nullptr)
            safeThis->folderChosen (folder);
    };

    if (folderChooserLauncher != nullptr)
        return folderChooserLauncher (*chooser, start, std::move (done));

    // Only folders can be picked. A cancelled dialog gives a result that is no folder, so
    // searchFolder just re-enables the button.
    kovra::launchChooser (*chooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [done] (const juce::FileChooser& fc) { done (fc.getResult()); });
}

void MissingFilesPanel::folderChosen (const juce::File& folder)
{
    if (folder.isDirectory())
        chooserFolders->remember (kovra::FileKind::missingSearch, folder);
    searchFolder (folder);
}

void MissingFilesPanel::searchFolder (const juce::File& folder)
{
    // The button is re-enabled first, so a cancelled or invalid choice still leaves it usable.
    chooseFolderButton.setEnabled (true);
    if (! folder.isDirectory())
        return;

    // Resetting joins any earlier thread before the rows are rebuilt, so an old search's
    // candidates never meet new rows.
    search.reset();
    resultsShown = false;
    rebuildList();

    // The search gets a copy of missingFiles, so its candidates index matches the row index.
    search = std::make_unique<MissingFileSearch> (folder, missingFiles);
    chooseFolderButton.setEnabled (false);
    cancelSearchButton.setEnabled (true);
    relinkButton.setEnabled (false);
    search->startThread();
}

//==============================================================================
void MissingFilesPanel::timerCallback()
{
    if (search == nullptr)
        return;

    if (! search->finished.load())
    {
        // filesChecked also counts folders, because the walk visits them as entries.
        statusLabel.setText ("Searching subfolders... " + kovra::addreport::counted (search->filesChecked.load(), "file", "files") + " checked.",
                             juce::dontSendNotification);
        return;
    }

    // resultsShown applies the results only once; otherwise every tick would overwrite the user's
    // choices.
    if (! resultsShown)
        showSearchResults();
}

void MissingFilesPanel::showSearchResults()
{
    resultsShown = true;
    chooseFolderButton.setEnabled (true);
    cancelSearchButton.setEnabled (false);

    // After a cancel the boxes keep their "Not found" state, and Relink stays off because
    // searchSucceeded is false.
    if (search->cancelled)
    {
        statusLabel.setText ("Search cancelled. No paths changed.", juce::dontSendNotification);
        return;
    }

    for (size_t i = 0; i < matchBoxes.size(); ++i)
    {
        auto& box = *matchBoxes[i];
        const auto& found = search->candidates[i];
        box.clear (juce::dontSendNotification);
        // Id 1 is "leave missing" and candidate k gets id k + 2, because a ComboBox id of 0 means
        // nothing is selected.
        box.addItem ("leave missing", 1);

        int matches = 0;
        int matchId = 1;
        for (size_t k = 0; k < found.size(); ++k)
        {
            box.addItem (candidateText (found[k].path), (int) k + 2);
            if (found[k].metadataMatch)
            {
                ++matches;
                matchId = (int) k + 2;
            }
        }

        // A row is preselected only when exactly one candidate agrees: for [A no, B yes] id 3 is
        // chosen, but for [A no, B yes, C yes] matches is 2 and the row stays on "leave missing".
        box.setSelectedId (matches == 1 ? matchId : 1, juce::dontSendNotification);
        box.setTooltip (found.empty() ? "No readable WAV found."
                        : matches == 1 ? "Unique match by filename and available metadata."
                                       : "Ambiguous matches or different metadata: choose a file explicitly.");
    }

    updateMatchSummary();
}

void MissingFilesPanel::updateMatchSummary()
{
    int matched = 0;
    for (const auto& box : matchBoxes)
        if (box->getSelectedId() > 1)
            ++matched;

    statusLabel.setText (juce::String (matched) + " / " + kovra::addreport::counted ((int) matchBoxes.size(), "file", "files")
                             + " matched. Review your choices, then click Relink.",
                         juce::dontSendNotification);
    // Relink also needs a finished, uncancelled search, since the chosen ids index its candidates.
    relinkButton.setEnabled (matched > 0 && searchSucceeded());
}

void MissingFilesPanel::applyRelink()
{
    // applyRelink is public, so it checks again rather than trusting the button state.
    if (! searchSucceeded())
        return;

    // A preset was loaded since the rows were built, so row indices may no longer match the
    // processor's missing files. The results are dropped.
    if (processor.stateLoadCounter.load() != seenLoadCounter)
    {
        search.reset();
        resultsShown = false;
        rebuildList();
        statusLabel.setText ("The preset has changed. Please search again.", juce::dontSendNotification);
        return;
    }

    // The file is built from the path as found, never from the text shown in the box. Each is
    // checked and decoded as every file that goes into a slot is, and reported the same way.
    std::map<juce::String, juce::File> oldToNew;
    std::map<juce::String, SamplePtr> newFiles;
    std::vector<kovra::addreport::FileOutcome> outcomes;
    for (size_t i = 0; i < matchBoxes.size(); ++i)
    {
        const int id = matchBoxes[i]->getSelectedId();
        const auto& found = search->candidates[i];
        // "Leave missing", no selection and any id beyond the candidates are skipped.
        if (id < 2 || id >= 2 + (int) found.size())
            continue;

        const juce::File newFile (found[(size_t) id - 2].path);
        oldToNew[missingFiles[i].path] = newFile;
        // When two entries pick the same file, both map to it in oldToNew, but it is decoded once
        // and reported once.
        if (newFiles.count (newFile.getFullPathName()) == 0)
        {
            auto [sample, outcome] = kovra::entry::decodeFile (newFile);
            newFiles[newFile.getFullPathName()] = std::move (sample);
            outcomes.push_back (outcome);
        }
    }

    const auto result = processor.relinkFiles (oldToNew, std::move (newFiles));
    // On failure the search and the choices stay as they are, so the user can try again.
    if (result.failed())
    {
        statusLabel.setText (result.getErrorMessage(), juce::dontSendNotification);
        return;
    }

    search.reset();
    resultsShown = false;
    // After the rebuild, missingFiles holds only what the processor still lacks, and the lead text
    // counts those.
    rebuildList();

    const auto lead = missingFiles.empty() ? juce::String ("All WAVs found. Use Save to store the new paths.")
                                           : kovra::addreport::counted ((int) missingFiles.size(), "WAV is", "WAVs are")
                                                 + " still missing. Choose another folder or continue.";
    const auto relinked = kovra::addreport::statusText (lead, outcomes);
    statusLabel.setText (relinked, juce::dontSendNotification);
    if (onRelinked)
        onRelinked (relinked);
}
