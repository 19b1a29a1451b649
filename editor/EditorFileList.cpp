/*
 * Runs the bank file list: one row per bank slot, with painting by slot state, right-click popups,
 * reordering by dragging rows, and loading WAV files dropped from outside or picked in choosers.
 * fileListState.bankPaths is the editor's copy of the processor's bank paths, and painting,
 * tooltips, popups and drops all read it. refreshFileList rebuilds that copy and raises
 * fileListState.updating, so selectedRowsChanged ignores the selection changes that the rebuild
 * causes. Each added file is decoded with kovra::entry::decodeFile before the processor takes it.
 * The outcome for each file is collected and turned into the status text by kovra::addreport.
 */
#include "editor/KovraAudioProcessorEditor.h"

#include "editor/parts/Chooser.h"
#include "editor/parts/FilePopup.h"
#include "editor/parts/Palette.h"
#include "editor/logic/RefreshText.h"
#include "engine/KovraAudioProcessor.h"

namespace
{
constexpr int bankSlots = KovraAudioProcessor::maxSlots;

// The match ignores case, so "LOOP.WAV" counts; it only decides whether an outside drag is
// accepted.
bool isWavName (const juce::String& path)
{
    return path.endsWithIgnoreCase (".wav");
}

// Splits on '/' only; a string with no '/' comes back whole.
juce::String lastPathComponent (const juce::String& path)
{
    return path.fromLastOccurrenceOf ("/", false, false);
}

/** Covers one row: a right-button press opens the row's popup here, before the list could
    select the row; every other press is the row's own. */
class FileRow : public juce::Component, public juce::TooltipClient
{
public:
    // Called with this row's index on a right-button press.
    std::function<void (int row)> onRightClick;
    std::function<juce::String (int row)> tooltipFor;
    // Set by refreshComponentForRow each time the list reuses this component for a row.
    int row = -1;

    juce::String getTooltip() override { return tooltipFor != nullptr ? tooltipFor (row) : juce::String(); }

    void mouseDown (const juce::MouseEvent& e) override
    {
        // Remembered for the whole press, so the drag, release and double-click of a right press
        // are kept from the list too.
        rightPress = e.mods.isPopupMenu();

        if (! rightPress)
            forward (e, &juce::Component::mouseDown);
        else if (onRightClick != nullptr)
            onRightClick (row);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! rightPress)
            forward (e, &juce::Component::mouseDrag);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! rightPress)
            forward (e, &juce::Component::mouseUp);
        // Cleared only after the release, so the next press starts fresh.
        rightPress = false;
    }

    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        if (! rightPress)
            forward (e, &juce::Component::mouseDoubleClick);
    }

private:
    // Calls the parent's handler with the event moved into the parent's coordinates, so the list
    // row sees a left press as its own.
    void forward (const juce::MouseEvent& e, void (juce::Component::*handler) (const juce::MouseEvent&))
    {
        if (auto* parent = getParentComponent())
            (parent->*handler) (e.getEventRelativeTo (parent));
    }

    bool rightPress = false;
};
} // namespace

//==============================================================================
int KovraAudioProcessorEditor::getNumRows()
{
    // The count is fixed at the slot count, so empty slots still appear as numbered rows.
    return bankSlots;
}

void KovraAudioProcessorEditor::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // Outlines the row where a drag in progress would land.
    if (row == fileListState.dropTargetRow)
    {
        g.setColour (juce::Colour (kovra::palette::window::accent));
        g.drawRect (0, 0, width, height, 2);
    }

    const auto path = fileListState.bankPaths[row];
    // Row 3 is shown as "03".
    const auto number = juce::String (row).paddedLeft ('0', 2);

    // An empty slot gets only a separator line and a faded number.
    if (path.isEmpty())
    {
        g.setColour (juce::Colour (kovra::palette::window::fileListSeparator));
        g.fillRect (0, height - 1, width, 1);
        drawTextLine (g, number, { 8, 0, 27, height }, 11.0f, juce::Colour (kovra::palette::text::muted).withAlpha ((juce::uint8) 0x66));
        return;
    }

    // A slot whose file did not load is drawn as the Seq lane draws its runs: muted and struck
    // through. So is one whose file went from the disk while its audio is still held: it plays
    // now, but the session's missing-file list counts it and a restart loses it.
    const auto bit = 1u << (juce::uint32) row;
    const bool missing = (processor.loadedSlotsMask.load() & bit) == 0 || (viewSnapshot.state->missingOnDisk & bit) != 0;
    const auto colour = missing ? juce::Colour (kovra::palette::text::muted) : slotPaintColour (row);
    const bool active = row == processor.activeSlot.load();
    const bool sounding = active && processor.playing.load() && processor.currentStep.load() >= 0;
    // Sounding beats selected beats idle: alpha 0.52, then 0.38, then 0.13.
    g.setColour (colour.withAlpha (sounding ? 0.52f : selected ? 0.38f : 0.13f));
    g.fillRect (0, 0, width, height);

    // The active slot gets a 3-pixel bar at the left edge, inset 3 pixels at top and bottom.
    if (active)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0xff));
        g.fillRect (0, 3, 3, height - 6);
    }

    const auto text = missing ? colour.withAlpha ((juce::uint8) 0x99) : getFileDisplayColour (row);
    const auto name = processor.getDisplayName (path);
    const juce::Rectangle<int> nameArea { 40, 0, width - 48, height };
    drawTextLine (g, number, { 8, 0, 27, height }, 11.0f, text);
    drawTextLine (g, name, nameArea, 13.0f, text);

    // The strike line is as wide as the name at 13 points, capped at the name area.
    if (missing)
    {
        g.setColour (colour);
        g.fillRect (nameArea.getX(), height / 2,
                    juce::jmin (nameArea.getWidth(), juce::roundToInt (juce::Font (13.0f).getStringWidthFloat (name))), 1);
    }
}

juce::Component* KovraAudioProcessorEditor::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // The list passes back the component it is reusing, or null the first time.
    auto* fileRow = dynamic_cast<FileRow*> (existing);

    if (fileRow == nullptr)
    {
        // Anything that is not a FileRow is deleted and replaced; the list owns the component that
        // is returned.
        delete existing;
        fileRow = new FileRow();
        fileRow->onRightClick = [this] (int r) { openFilePopup (r); };
        fileRow->tooltipFor = [this] (int r) { return getTooltipForRow (r); };
    }

    fileRow->row = row;
    return fileRow;
}

void KovraAudioProcessorEditor::openFilePopup (int row)
{
    if (! juce::isPositiveAndBelow (row, fileListState.bankPaths.size()))
        return;

    // The popup is anchored on the row's area, moved into editor coordinates.
    launchPopup (std::make_unique<FilePopup> (popupContext(), row, fileListState.bankPaths[row], processLauncher),
                 getLocalArea (&fileList, fileList.getRowPosition (row, true)));
}

void KovraAudioProcessorEditor::selectedRowsChanged (int row)
{
    // Selection changes made by refreshFileList itself are ignored.
    if (fileListState.updating)
        return;

    // Deselect-all arrives as -1: it only disables the buttons.
    const bool inBank = juce::isPositiveAndBelow (row, fileListState.bankPaths.size());
    replaceButton.setEnabled (inBank);
    fileClearButton.setEnabled (inBank);

    if (! inBank)
        return;

    // If the processor refuses the slot, its error becomes the status instead of the slot label,
    // for example "Slot 4 : kick.wav".
    const auto result = processor.selectEditedSlot (row);
    const auto path = fileListState.bankPaths[row];

    if (result.failed())
        statusText = result.getErrorMessage();
    else
        statusText = "Slot " + juce::String (row) + " : " + (path.isEmpty() ? juce::String ("empty (silence)") : lastPathComponent (path));

    refreshDisplayedSample();
    syncSelectedFileControls();
    repaint();
}

juce::String KovraAudioProcessorEditor::getTooltipForRow (int row)
{
    const auto path = fileListState.bankPaths[row];

    if (path.isEmpty())
        return "Empty slot";

    // Three lines: the file name, the full path, then a usage hint.
    return lastPathComponent (path) + "\n" + path + "\nDrag to reorder / right-click: alias and file settings";
}

juce::var KovraAudioProcessorEditor::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    // The list hands in the dragged row itself when it is not the selected one.
    if (rows.size() != 1 || fileListState.bankPaths[rows[0]].isEmpty())
        return {};

    // The dragged row number travels as an int var, which isInterestedInDragSource checks for; a
    // void var from a multi-row or empty-slot drag starts no drag.
    return rows[0];
}

//==============================================================================
bool KovraAudioProcessorEditor::isInterestedInDragSource (const SourceDetails& details)
{
    // Only drags that start in this file list and carry a row number are taken.
    return details.sourceComponent.get() == &fileList && details.description.isInt();
}

void KovraAudioProcessorEditor::itemDragMove (const SourceDetails& details)
{
    // fileRowAt gives -1 outside the list, which removes the highlight.
    fileListState.dropTargetRow = fileRowAt (details.localPosition);
    fileList.repaint();
}

void KovraAudioProcessorEditor::itemDragExit (const SourceDetails&)
{
    fileListState.dropTargetRow = -1;
    fileList.repaint();
}

void KovraAudioProcessorEditor::itemDropped (const SourceDetails& details)
{
    if (isInterestedInDragSource (details))
    {
        // The target row is worked out again from the drop point itself.
        fileListState.dropTargetRow = fileRowAt (details.localPosition);

        // A drop outside the rows gives -1 and moves nothing, but the highlight is still cleared
        // and the list refreshed.
        if (juce::isPositiveAndBelow (fileListState.dropTargetRow, bankSlots))
        {
            processor.moveSlot ((int) details.description, fileListState.dropTargetRow);
            statusText = "File order updated; sequence and file settings preserved.";
        }
    }

    fileListState.dropTargetRow = -1;
    refreshFileList();
}

//==============================================================================
bool KovraAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Accepted if any path ends in ".wav", ignoring case.
    return std::any_of (files.begin(), files.end(), isWavName);
}

void KovraAudioProcessorEditor::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    // Entering is handled as a move, so the target row is highlighted at once.
    fileDragMove (files, x, y);
}

void KovraAudioProcessorEditor::fileDragMove (const juce::StringArray& files, int x, int y)
{
    fileListState.dropTargetRow = isInterestedInFileDrag (files) ? fileRowAt ({ x, y }) : -1;
    fileList.repaint();
}

void KovraAudioProcessorEditor::fileDragExit (const juce::StringArray&)
{
    fileListState.dropTargetRow = -1;
    fileList.repaint();
}

void KovraAudioProcessorEditor::filesDropped (const juce::StringArray& paths, int x, int y)
{
    using kovra::addreport::Outcome;

    // The row is read before fileDragExit clears the highlight.
    int row = fileRowAt ({ x, y });
    fileDragExit (paths);

    juce::Array<juce::File> files;

    // Only absolute paths become Files; any other entry is dropped without an outcome.
    for (const auto& path : paths)
        if (juce::File::isAbsolutePath (path))
            files.add (juce::File (path));

    // A drop below the last row or outside the list appends to the bank instead of filling from a
    // row.
    if (row < 0)
        return addFilesToBank (files);

    int first = -1;
    std::vector<kovra::addreport::FileOutcome> outcomes;
    // All of the loads and the selection below form one edit transaction.
    processor.beginEditTransaction();

    for (const auto& file : files)
    {
        // Non-WAV files are skipped and produce no outcome.
        if (! file.hasFileExtension ("wav"))
            continue;

        // The row moves on only after a decoded file. With two slots left, a third decoded file is
        // reported as past the last slot, while a file that fails to decode uses up no row.
        if (row >= bankSlots)
        {
            outcomes.push_back ({ file.getFileName(), Outcome::pastLastSlot });
            continue;
        }

        auto [sample, outcome] = kovra::entry::decodeFile (file);
        outcomes.push_back (outcome);

        if (sample == nullptr)
            continue;

        // A decoded file always goes into a slot in range.
        processor.loadSlot (row, file, std::move (sample), true);
        if (first < 0)
            first = row;
        ++row;
    }

    // The first slot filled becomes the edited slot.
    if (first >= 0)
        processor.selectEditedSlot (first);

    processor.endEditTransaction();

    const auto loaded = first >= 0 ? "WAV loaded at slot " + juce::String (first) + "; file settings preserved." : juce::String();
    // The status changes only when there is something to report.
    if (const auto status = kovra::addreport::statusText (loaded, outcomes); status.isNotEmpty())
        statusText = status;

    refreshFileList();
}

void KovraAudioProcessorEditor::addFilesToBank (const juce::Array<juce::File>& files)
{
    using kovra::addreport::Outcome;

    // A snapshot of the paths, so the edit history is cleared only if the bank really changed.
    const auto before = processor.getWindowState()->bankPaths;
    int first = -1;
    std::vector<kovra::addreport::FileOutcome> outcomes;

    for (const auto& file : files)
    {
        if (! file.hasFileExtension ("wav") || file.getFullPathName().isEmpty())
            continue;

        const auto [slot, outcome] = addFileToBank (file);
        outcomes.push_back (outcome);

        // A failed add returns slot -1, so first ends up as the first slot that was actually added
        // or already held the file.
        if (first < 0)
            first = slot;
    }

    const auto after = processor.getWindowState()->bankPaths;

    // Adding only duplicates or failures keeps the history.
    if (after != before)
        processor.clearEditHistory();

    const auto report = kovra::addreport::describe (outcomes);

    // With no outcomes to report and the bank full, the status says so.
    if (report.isNotEmpty())
        statusText = report;
    else if (after.size() >= bankSlots)
        statusText = kovra::addreport::reasonText (Outcome::bankFull);

    refreshFileList();

    if (first >= 0)
    {
        // Deselecting first makes the selection change even when that row was already selected, so
        // selectedRowsChanged runs and writes the slot label as the status.
        fileList.deselectAllRows();
        fileList.selectRow (first);

        // The selection's text would hide files that did not get in whole.
        if (report.isNotEmpty())
            statusText = kovra::addreport::statusText (statusText.get(), outcomes);
    }
}

std::pair<int, kovra::addreport::FileOutcome> KovraAudioProcessorEditor::addFileToBank (const juce::File& file)
{
    using kovra::addreport::Outcome;

    auto [sample, outcome] = kovra::entry::decodeFile (file);

    // A decode failure carries the decoder's own outcome and no slot.
    if (sample == nullptr)
        return { -1, outcome };

    // Read before the add: a slot whose bit was already set held the file already.
    const auto loadedBefore = processor.loadedSlotsMask.load();
    const int slot = processor.addBankSample (file, std::move (sample));

    // A negative slot means no room; the file name is kept for the report.
    if (slot < 0)
        return { -1, { outcome.fileName, Outcome::bankFull } };

    // A file already in a loaded slot changes nothing; the user is shown that slot.
    if ((loadedBefore & (1u << (juce::uint32) slot)) != 0)
        return { slot, { outcome.fileName, Outcome::duplicate } };

    return { slot, outcome };
}

//==============================================================================
void KovraAudioProcessorEditor::refreshFileList()
{
    // The previous flag is restored at the end, so a refresh nested inside another keeps the list
    // marked as updating.
    const bool previous = fileListState.updating;
    fileListState.updating = true;

    fileListState.bankPaths.clearQuick();
    // Rebuilt from the processor's window state, each path stored as a full path name.
    for (const auto& path : processor.getWindowState()->bankPaths)
        fileListState.bankPaths.add (kovra::refresh::fullPathName (path));

    // Makes the list ask again for its rows and row components.
    fileList.updateContent();
    refreshDisplayedSample();
    syncSelectedFileControls();
    fileList.repaint();
    repaint();

    fileListState.updating = previous;
}

int KovraAudioProcessorEditor::fileRowAt (juce::Point<int> position)
{
    // The position is in editor coordinates and is moved into the list's.
    const auto local = fileList.getLocalPoint (this, position);

    if (! fileList.getLocalBounds().contains (local))
        return -1;

    // A point inside the list but below the last row can still give -1.
    return fileList.getRowContainingPosition (local.x, local.y);
}

juce::Colour KovraAudioProcessorEditor::slotPaintColour (int slot) const
{
    const auto& state = *viewSnapshot.state;

    // The cached colours are used only when the snapshot is valid and the slot is in range;
    // otherwise the state works out the colour.
    if (viewSnapshotValid && juce::isPositiveAndBelow (slot, WindowState::slotCount))
        return juce::Colour (state.slotColours[(size_t) slot]);

    return state.colourOf (slot);
}

juce::Colour KovraAudioProcessorEditor::getFileDisplayColour (int slot) const
{
    const auto colour = slotPaintColour (slot);

    // The sounding active slot is blended halfway towards white.
    if (slot == processor.activeSlot.load() && processor.playing.load() && processor.currentStep.load() >= 0)
        return colour.interpolatedWith (juce::Colours::white, 0.5f);

    return colour;
}

//==============================================================================
void KovraAudioProcessorEditor::launchFileChooser (kovra::FileKind kind, const juce::String& title, const juce::String& pattern,
                                                   int browserFlags, std::function<void (const juce::Array<juce::File>&)> done)
{
    // Each file kind starts in its own folder; the chooser is kept in windows.fileChooser so it
    // outlives this call.
    const auto start = chooserFolders->startFor (kind);
    windows.fileChooser = kovra::makeChooser (title, start, pattern);

    auto remembered = [folders = chooserFolders, kind, done = std::move (done),
                       dialog = kovra::WindowStacking::dialogOpened()] (const juce::Array<juce::File>& files)
    {
        // A cancelled choice gives no files, so nothing is remembered; otherwise the first file is
        // stored for this kind.
        if (! files.isEmpty())
            folders->remember (kind, files.getReference (0));
        done (files);
    };

    // An injected launcher, when set, is used instead of the standard chooser.
    if (fileChooserLauncher != nullptr)
        return fileChooserLauncher (*windows.fileChooser, start, browserFlags, std::move (remembered));

    kovra::launchChooser (*windows.fileChooser, browserFlags, [remembered] (const juce::FileChooser& c) { remembered (c.getResults()); });
}

void KovraAudioProcessorEditor::addFiles()
{
    // The browser flags depend on whether a native dialog is available.
    launchFileChooser (kovra::FileKind::loop, "Add WAV loops", "*.wav",
                       kovra::addChooserFlags (juce::FileChooser::isPlatformDialogAvailable()),
                       [editor = juce::Component::SafePointer<KovraAudioProcessorEditor> (this)] (const juce::Array<juce::File>& files)
                       {
                           // The results are dropped if the editor was deleted while the chooser
                           // was open.
                           if (editor != nullptr)
                               editor->addFilesToBank (files);
                       });
}

void KovraAudioProcessorEditor::replaceSelectedFile()
{
    // With nothing selected this is -1, which the range check rejects.
    const int row = fileList.getSelectedRow (0);

    if (! juce::isPositiveAndBelow (row, bankSlots))
        return;

    launchFileChooser (kovra::FileKind::loop, "Replace slot " + juce::String (row), "*.wav",
                       juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                       [editor = juce::Component::SafePointer<KovraAudioProcessorEditor> (this), row] (const juce::Array<juce::File>& files)
                       {
                           // A cancelled choice or an empty File changes nothing.
                           if (editor == nullptr || files.isEmpty() || files.getReference (0) == juce::File())
                               return;

                           editor->replaceFile (row, files.getReference (0));
                       });
}

void KovraAudioProcessorEditor::replaceFile (int row, const juce::File& file)
{
    auto [sample, outcome] = kovra::entry::decodeFile (file);
    // Success depends only on the slot load, even when decoding gave no sample; the edit history
    // is cleared only on success.
    const bool loaded = processor.loadSlot (row, file, std::move (sample), true).wasOk();

    if (loaded)
        processor.clearEditHistory();

    // The status joins the slot label, which is empty on failure, with the decoder's outcome.
    statusText = kovra::addreport::statusText (loaded ? "Slot " + juce::String (row) + " : " + file.getFileName() : juce::String(),
                                               { outcome });
    refreshFileList();
}

void KovraAudioProcessorEditor::clearSelectedFile()
{
    const int row = fileList.getSelectedRow (0);

    if (! juce::isPositiveAndBelow (row, bankSlots))
        return;

    // The edit history is cleared before the slot is emptied.
    processor.clearEditHistory();
    processor.clearSlot (row);
    statusText = "Slot " + juce::String (row) + " cleared: silence. Pattern preserved.";
    refreshFileList();
}
