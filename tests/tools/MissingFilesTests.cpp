#include "editor/logic/SessionFiles.h"
#include "engine/KovraAudioProcessor.h"
#include "tests/support/Fixtures.h"
#include "tests/tools/MissingFilesRig.h"
#include "tests/tools/ToolTestSupport.h"
#include "tests/support/WindowRig.h"
#include "tools/MissingFileSearch.h"
#include "tools/MissingFilesPanel.h"
#include "tools/MissingFilesWindow.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using kovra::test::pumpMessages;
using kovra::test::waitForSearch;

namespace
{
/** A session of two WAVs whose files were moved into a tree that also holds a link cycle,
    a FIFO named like a missing file and a deep chain of folders; "Sub Dir" has capitals. */
struct MovedSession
{
    MovedSession()
    {
        const auto original = folder.file ("session");
        original.createDirectory();
        const auto kick = kovra::test::writeDcWav (original.getChildFile ("kick.wav"), 4800);
        const auto loop = kovra::test::writeRampWav (original.getChildFile ("Loop.wav"), 9600);
        EXPECT_TRUE (processor.loadSlot (0, kick, false).wasOk());
        EXPECT_TRUE (processor.loadSlot (1, loop, false).wasOk());
        processor.clearEditHistory();

        tree = folder.file ("tree");
        const auto subDir = tree.getChildFile ("Sub Dir");
        subDir.createDirectory();
        EXPECT_TRUE (kick.moveFileTo (subDir.getChildFile ("kick.wav")));

        auto deep = tree.getChildFile ("chain");
        for (int i = 0; i < 100; ++i)
            deep = deep.getChildFile ("d");
        deep.createDirectory();
        EXPECT_TRUE (loop.moveFileTo (deep.getChildFile ("Loop.wav")));
        original.deleteRecursively();

        EXPECT_TRUE (tree.createSymbolicLink (tree.getChildFile ("Sub Dir").getChildFile ("back"), true));
        const auto fifoFolder = tree.getChildFile ("fifo");
        fifoFolder.createDirectory();
        EXPECT_EQ (::mkfifo (fifoFolder.getChildFile ("kick.wav").getFullPathName().toRawUTF8(), 0600), 0);
    }

    /** Many plain entries, so a search of the tree is still running when a test stops it. */
    void addWideFolders() const
    {
        for (int i = 0; i < 20; ++i)
        {
            const auto dir = tree.getChildFile ("wide").getChildFile (juce::String (i));
            dir.createDirectory();
            for (int j = 0; j < 100; ++j)
                dir.getChildFile (juce::String (j) + ".txt").create();
        }
    }

    kovra::test::TempFolder folder;
    KovraAudioProcessor processor { false };
    juce::File tree;
};

} // namespace

TEST (MissingFileSearch, MatchesNamesInAnyCaseAndRecordedMetadata)
{
    FileMetadata entry { "C:\\old\\Kick.WAV", 1000, 0.5 };
    EXPECT_TRUE (MissingFileSearch::metadataAgrees (entry, 1000, 0.5005));
    EXPECT_FALSE (MissingFileSearch::metadataAgrees (entry, 1001, 0.5));
    EXPECT_FALSE (MissingFileSearch::metadataAgrees (entry, 1000, 0.502));
    EXPECT_TRUE (MissingFileSearch::metadataAgrees ({ "x.wav", 0, 0.0 }, 12345, 9.0)); // nothing recorded
}

namespace
{
/** The bytes of a file with patch applied to them. */
juce::File patchFile (const juce::File& file, const std::function<void (juce::MemoryBlock&)>& patch)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    patch (bytes);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}
} // namespace

// Candidates are probed as the loader reads them: only files it takes are offered, and the
// length compared is that of the frames it keeps, which is what a session records.
TEST (MissingFileSearch, OffersOnlyWhatTheLoaderTakesAndComparesTheFramesItKeeps)
{
    const kovra::test::TempFolder temp;
    const auto tree = temp.file ("tree");
    tree.createDirectory();

    // 1000 frames declared, 600 held: a recording cut off by an interrupted download.
    const auto cut = patchFile (kovra::test::writeRampWav (tree.getChildFile ("cut.wav"), 1000, 48000.0, 1),
                                [] (juce::MemoryBlock& b) { b.setSize (b.getSize() - 4 * 400); });
    // A metadata chunk that declares almost 4 GB more than the file holds.
    patchFile (kovra::test::writeRampWav (tree.getChildFile ("crafted.wav"), 100, 48000.0, 1), [] (juce::MemoryBlock& b)
    {
        b.append ("bext\x00\x00\x00\xf0\x00\x00\x00\x00", 12);
        const auto riffBytes = (juce::uint32) b.getSize() - 8;
        b.copyFrom (&riffBytes, 4, 4);
    });
    const auto moved = kovra::test::writeRampWav (tree.getChildFile ("break.wav"), 100, 48000.0, 1);
    kovra::test::writeRampWav (tree.getChildFile ("slow.wav"), 100, 999.0, 1);
    kovra::test::writeRampWav (tree.getChildFile ("short.wav"), 15, 48000.0, 1);
    ASSERT_EQ (::mkfifo (tree.getChildFile ("fifo.wav").getFullPathName().toRawUTF8(), 0600), 0);

    const std::vector<FileMetadata> entries {
        { "/gone/cut.wav", cut.getSize(), 600.0 / 48000.0 },
        // A session written on another system keeps that system's separators.
        { "C:\\loops\\break.wav", 0, 0.0 },
        { "/gone/crafted.wav", 0, 0.0 },
        { "/gone/slow.wav", 0, 0.0 },
        { "/gone/short.wav", 0, 0.0 },
        { "/gone/fifo.wav", 0, 0.0 },
    };
    MissingFileSearch search (tree, entries);
    ASSERT_TRUE (search.startThread());

    const auto end = juce::Time::getMillisecondCounter() + 5000;
    while (! search.finished.load() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (5);

    ASSERT_TRUE (search.finished.load());
    ASSERT_EQ (search.candidates[0].size(), 1u);
    EXPECT_EQ (search.candidates[0][0].path, cut.getFullPathName());
    EXPECT_TRUE (search.candidates[0][0].metadataMatch);
    ASSERT_EQ (search.candidates[1].size(), 1u);
    EXPECT_EQ (search.candidates[1][0].path, moved.getFullPathName());

    for (size_t i = 2; i < entries.size(); ++i)
        EXPECT_TRUE (search.candidates[i].empty()) << entries[i].path;
}

TEST (MissingFilesWindow, FindsMovedFilesPastLinkCycleFifoAndDeepChainThenRelinksThem)
{
    MovedSession session;
    MissingFilesWindow window (session.processor);
    auto& panel = window.getPanel();

    ASSERT_EQ (panel.getNumRows(), 2);
    EXPECT_EQ (panel.getStatusLabel().getText(), "2 missing WAV file(s), including kick and local presets.");

    panel.searchFolder (session.tree);
    ASSERT_TRUE (waitForSearch (panel));
    EXPECT_FALSE (panel.getSearch()->cancelled);
    EXPECT_EQ (panel.getStatusLabel().getText(), "2 / 2 files matched. Review your choices, then click Relink.");

    // Rows are sorted by path: "Loop.wav" before "kick.wav". Each has exactly its moved file,
    // shown as found; the FIFO named kick.wav is no candidate and the link cycle added nothing.
    const auto loopFound = session.tree.getChildFile ("chain").getFullPathName();
    const auto kickFound = session.tree.getChildFile ("Sub Dir").getChildFile ("kick.wav").getFullPathName();
    ASSERT_EQ (panel.getMatchBox (0).getNumItems(), 2);
    ASSERT_EQ (panel.getMatchBox (1).getNumItems(), 2);
    EXPECT_TRUE (panel.getMatchBox (0).getItemText (1).startsWith (loopFound));
    EXPECT_EQ (panel.getMatchBox (1).getItemText (1), kickFound);
    EXPECT_EQ (panel.getMatchBox (0).getSelectedId(), 2);
    EXPECT_EQ (panel.getMatchBox (1).getSelectedId(), 2);
    EXPECT_EQ (panel.getMatchBox (1).getTooltip(), "Unique match by filename and available metadata.");

    int relinked = 0;
    panel.onRelinked = [&] (const juce::String&) { ++relinked; };
    panel.applyRelink();

    EXPECT_EQ (relinked, 1);
    EXPECT_TRUE (session.processor.getMissingFiles().empty());
    EXPECT_EQ (panel.getNumRows(), 0);
    EXPECT_EQ (panel.getStatusLabel().getText(), "All WAVs found. Use Save to store the new paths.");
    EXPECT_EQ (session.processor.getSamplePaths()[0], kickFound);
}

TEST (MissingFilesWindow, TwoCandidatesWithTheRecordedMetadataLeaveTheFileMissing)
{
    MovedSession session;
    const auto kick = session.tree.getChildFile ("Sub Dir").getChildFile ("kick.wav");
    const auto twin = session.tree.getChildFile ("twin").getChildFile ("kick.wav");
    twin.getParentDirectory().createDirectory();
    ASSERT_TRUE (kick.copyFileTo (twin));

    MissingFilesWindow window (session.processor);
    auto& panel = window.getPanel();
    panel.searchFolder (session.tree);
    ASSERT_TRUE (waitForSearch (panel));

    auto& kickBox = panel.getMatchBox (1);
    ASSERT_EQ (kickBox.getNumItems(), 3);
    EXPECT_EQ (kickBox.getSelectedId(), 1) << "leave missing";
    EXPECT_EQ (kickBox.getTooltip(), "Ambiguous matches or different metadata: choose a file explicitly.");

    // Only rows with a file chosen count, and Relink needs one of them.
    juce::Button* relink = nullptr;
    for (auto* child : panel.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "Relink")
            relink = button;
    ASSERT_NE (relink, nullptr);
    EXPECT_EQ (panel.getStatusLabel().getText(), "1 / 2 files matched. Review your choices, then click Relink.");
    EXPECT_TRUE (relink->isEnabled());
    panel.getMatchBox (0).setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (panel.getStatusLabel().getText(), "0 / 2 files matched. Review your choices, then click Relink.");
    EXPECT_FALSE (relink->isEnabled());
    panel.getMatchBox (0).setSelectedId (2, juce::sendNotificationSync);

    panel.applyRelink();
    const auto missing = session.processor.getMissingFiles();
    ASSERT_EQ (missing.size(), 1u);
    EXPECT_TRUE (missing[0].path.endsWith ("kick.wav")) << missing[0].path;
    EXPECT_TRUE (session.processor.getSamplePaths()[1].startsWith (session.tree.getChildFile ("chain").getFullPathName()));
}

TEST (MissingFilesWindow, ASessionLoadedSinceTheListWasBuiltIsNotRelinked)
{
    MovedSession session;
    MissingFilesWindow window (session.processor);
    auto& panel = window.getPanel();
    panel.searchFolder (session.tree);
    ASSERT_TRUE (waitForSearch (panel));

    juce::MemoryBlock state;
    session.processor.getStateInformation (state);
    session.processor.setStateInformation (state.getData(), (int) state.getSize());
    panel.applyRelink();

    EXPECT_EQ (panel.getStatusLabel().getText(), "The preset has changed. Please search again.");
    EXPECT_EQ (panel.getSearch(), nullptr);
    EXPECT_EQ (session.processor.getMissingFiles().size(), 2u);
}

TEST (MissingFilesWindow, CancelStopsARunningSearchPromptlyAndChangesNothing)
{
    MovedSession session;
    session.addWideFolders();
    MissingFilesWindow window (session.processor);
    auto& panel = window.getPanel();
    const auto before = session.processor.createStateXml (true)->toString();

    panel.searchFolder (session.tree);
    while (panel.getSearch()->filesChecked.load() == 0)
        juce::Thread::yield();

    panel.requestSearchStop(); // what "Cancel search" does
    const auto checkedAtStop = panel.getSearch()->filesChecked.load();

    // Promptly: past the entry it was on, it looks at no other of the thousands in the tree.
    ASSERT_TRUE (waitForSearch (panel));
    EXPECT_LE (panel.getSearch()->filesChecked.load(), checkedAtStop + 1);
    EXPECT_TRUE (panel.getSearch()->cancelled);
    EXPECT_EQ (panel.getStatusLabel().getText(), "Search cancelled. No paths changed.");
    EXPECT_EQ (session.processor.createStateXml (true)->toString(), before);
}

TEST (MissingFilesWindow, ClosingDuringASearchHidesAtOnceAndTheSearchEndsCancelled)
{
    MovedSession session;
    session.addWideFolders();
    auto window = std::make_unique<MissingFilesWindow> (session.processor);
    window->addToDesktop();
    window->setVisible (true);
    auto& panel = window->getPanel();

    panel.searchFolder (session.tree);
    while (panel.getSearch()->filesChecked.load() == 0)
        juce::Thread::yield();

    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
    EXPECT_TRUE (panel.getSearch()->threadShouldExit());

    window.reset(); // waits at most for the entry the search is on
    pumpMessages();
}

// A session whose active loop was missing when it was read keeps no active slot; the window
// after the relink must show that loop as a load of the relinked session would, not wait for PLAY.
TEST (MissingFilesWindow, AfterARelinkTheMainWindowShowsTheActiveLoopAsALoadWould)
{
    kovra::test::TempFolder folder;
    const auto loop = kovra::test::writeRampWav (folder.file ("Break.wav"), 96000);
    const auto moved = folder.file ("moved");
    moved.createDirectory();

    juce::MemoryBlock saved;
    {
        KovraAudioProcessor original (false);
        ASSERT_TRUE (original.loadSlot (0, kovra::test::writeRampWav (folder.file ("Other.wav"), 48000), false).wasOk());
        ASSERT_TRUE (original.loadSlot (1, loop, false).wasOk());
        ASSERT_TRUE (original.activateSlot (1).wasOk());
        original.editedSlot.store (0);
        // With the file sequence on, nothing but the session's own choice makes a slot active.
        original.fileSequenceEnabled.store (true);
        original.getStateInformation (saved);
    }

    ASSERT_TRUE (loop.moveFileTo (moved.getChildFile ("Break.wav")));
    auto processor = std::make_unique<KovraAudioProcessor> (false);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    ASSERT_EQ (processor->activeSlot.load(), -1);

    kovra::test::WindowRig rig (std::move (processor));
    rig.show();
    rig.tick();
    pumpMessages (50);
    auto* name = rig.findAs<juce::Label> ("scope_filename");
    ASSERT_NE (name, nullptr);
    ASSERT_EQ (name->getText(), "NO LOOP LOADED");

    rig.findAs<juce::Button> ("find_missing_files")->triggerClick();
    pumpMessages (20);
    auto* window = EditorTestAccess::missingFilesWindow (*rig.editor);
    ASSERT_NE (window, nullptr);
    auto& panel = window->getPanel();
    panel.searchFolder (moved);
    ASSERT_TRUE (waitForSearch (panel));
    panel.applyRelink();
    ASSERT_EQ (panel.getStatusLabel().getText(), "All WAVs found. Use Save to store the new paths.");
    window->setVisible (false);
    pumpMessages (50);

    // What a load of the relinked session shows: the loop the session named active.
    EXPECT_EQ (rig.processor.activeSlot.load(), 1);
    EXPECT_EQ (name->getText(), "Break");
    rig.writeScreenshot ("relinked_session");

    // The matrix draws the loop's waveform, not its empty-state text: the matrix holds pixels
    // of the active slot's colour, which the empty matrix never uses.
    const auto shot = rig.snapshot();
    const auto matrix = EditorTestAccess::matrixArea (*rig.editor);
    const auto loopColour = kovra::defaultColourForIndex (1);
    int loopPixels = 0;
    for (int y = matrix.getY(); y < matrix.getBottom(); y += 2)
        for (int x = matrix.getX(); x < matrix.getRight(); x += 2)
            loopPixels += kovra::test::coloursClose (shot.getPixelAt (x, y), loopColour, 40) ? 1 : 0;
    EXPECT_GT (loopPixels, 50);
}

// The main window's status said what the load left missing; after a relink it says what the
// relink left, and once every file is found it no longer says that one is missing.
TEST (MissingFilesWindow, AfterARelinkTheMainStatusSaysWhatIsStillMissing)
{
    kovra::test::TempFolder folder;
    const auto document = folder.file ("moved.kovra");
    {
        KovraAudioProcessor original (false);
        ASSERT_TRUE (original.loadSlot (0, kovra::test::writeRampWav (folder.file ("One.wav"), 48000), false).wasOk());
        ASSERT_TRUE (original.loadSlot (1, kovra::test::writeDcWav (folder.file ("Two.wav"), 24000), false).wasOk());
        ASSERT_EQ (kovra::session::saveSession (original, document), "Preset saved: moved.kovra.");
    }
    for (const auto* name : { "One.wav", "Two.wav" })
    {
        folder.file (juce::String ("only") + name).createDirectory();
        ASSERT_TRUE (folder.file (name).moveFileTo (folder.file (juce::String ("only") + name).getChildFile (name)));
    }

    kovra::test::WindowRig rig;
    rig.show();
    rig.tick();
    EditorTestAccess::setSessionDialogs (*rig.editor, {
        [&document] (kovra::session::Purpose, const juce::File&, std::function<void (const juce::File&)> done) { done (document); },
        [] (const juce::File&, std::function<void (bool)> done) { done (false); } });
    rig.findAs<juce::Button> ("global_preset_load")->triggerClick();
    pumpMessages (20);
    const auto& status = EditorTestAccess::statusText (*rig.editor);
    ASSERT_EQ (status, "Preset loaded: moved.kovra. 2 files are missing: \"find missing\" relinks them.");

    rig.findAs<juce::Button> ("find_missing_files")->triggerClick();
    pumpMessages (20);
    auto* window = EditorTestAccess::missingFilesWindow (*rig.editor);
    ASSERT_NE (window, nullptr);
    auto& panel = window->getPanel();

    // Every count agrees with its words, one file or more.
    const struct
    {
        const char* searched;
        const char* matched;
        const char* result;
    } relinks[] = {
        { "onlyOne.wav", "1 / 2 files matched. Review your choices, then click Relink.",
          "1 WAV is still missing. Choose another folder or continue." },
        { "onlyTwo.wav", "1 / 1 file matched. Review your choices, then click Relink.",
          "All WAVs found. Use Save to store the new paths." },
    };
    for (const auto& [searched, matched, result] : relinks)
    {
        SCOPED_TRACE (searched);
        panel.searchFolder (folder.file (searched));
        ASSERT_TRUE (waitForSearch (panel));
        EXPECT_EQ (panel.getStatusLabel().getText(), matched);
        panel.applyRelink();
        rig.tick();
        EXPECT_EQ (panel.getStatusLabel().getText(), result);
        EXPECT_EQ (status, result);
    }
    EXPECT_TRUE (rig.processor.getMissingFiles().empty());
}

// "Choose folder..." starts where the user would look: the folder searched last, else the
// deepest folder of the missing files' recorded places that still exists, never the program's.
TEST (MissingFilesWindow, TheFolderChooserStartsWhereTheFilesWereOrWhereTheLastSearchWas)
{
    MovedSession session;
    kovra::ChooserFolders folders;
    const juce::Point<int> chooseFolder (12 + 87, 54 + 14);

    const auto startOfAChoice = [&] (const juce::File& answer)
    {
        MissingFilesWindow window (session.processor);
        window.addToDesktop();
        window.setVisible (true);
        auto& panel = window.getPanel();
        panel.chooserFolders = &folders;
        juce::File start;
        panel.folderChooserLauncher = [&] (juce::FileChooser&, const juce::File& s, std::function<void (const juce::File&)> done)
        {
            start = s;
            done (answer);
        };
        kovra::test::PeerMouse mouse (panel);
        mouse.down (chooseFolder);
        mouse.up (chooseFolder);
        pumpMessages (20);
        if (answer.isDirectory())
        {
            EXPECT_TRUE (waitForSearch (panel));
        }
        return start;
    };

    // The session's own folder is gone; the temporary folder that held it is what remains.
    const auto remaining = session.folder.get();
    EXPECT_EQ (startOfAChoice (juce::File()), remaining) << "a cancelled choice is not remembered";
    EXPECT_EQ (startOfAChoice (session.tree), remaining);
    EXPECT_EQ (startOfAChoice (juce::File()), session.tree) << "the folder searched last";

    // Files recorded where nothing of their path exists any more: the home folder.
    session.tree.deleteRecursively();
    KovraAudioProcessor elsewhere { false };
    auto document = std::make_unique<juce::XmlElement> ("Kovra");
    document->setAttribute ("version", 28);
    document->createNewChildElement ("File")->setAttribute ("path", "/nonexistent-kovra-root/kit/Loop.wav");
    ASSERT_TRUE (elsewhere.loadSessionDocument (document->toString()).wasOk());
    MissingFilesWindow window (elsewhere);
    window.getPanel().chooserFolders = &folders;
    EXPECT_EQ (window.getPanel().searchStart(), juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}
