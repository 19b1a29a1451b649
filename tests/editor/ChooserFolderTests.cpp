/*
 * Checks that each file dialog opens in the folder where a file of its kind was last chosen, and
 * otherwise in the home folder. The first test drives ChooserFolders directly: remember records a
 * chosen file or folder for a FileKind, and startFor answers with that folder, or with home when
 * nothing usable was remembered. The second test installs a ChooserFolders in an editor and
 * replaces both the session dialogs and the file chooser launcher with stubs that record where
 * they start and answer at once. It then opens each of the window's dialogs twice. The third test
 * checks the flags the "add" chooser is launched with and, where there is no system dialog, that
 * the framework browser's name field accepts a typed name.
 */
#include "editor/logic/ChooserFolders.h"
#include "editor/parts/KickPopup.h"
#include "tests/editor/PopupRig.h"

#include <gtest/gtest.h>

using kovra::ChooserFolders;
using kovra::FileKind;
using kovra::test::TempFolder;
using Access = EditorTestAccess;

namespace
{
// The fallback start folder, compared against throughout.
const juce::File home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

TEST (ChooserFolders, EachKindStartsWhereItsLastFileWasChosenElseAtHome)
{
    // Both folders are created on disk, because startFor falls back to home for a folder that no
    // longer exists.
    const TempFolder temp;
    const auto sessions = temp.file ("sessions"), loops = temp.file ("loops");
    sessions.createDirectory();
    loops.createDirectory();

    // A fresh ChooserFolders has remembered nothing, so each of the five kinds starts at home.
    ChooserFolders folders;
    for (auto kind : { FileKind::session, FileKind::exportedAudio, FileKind::collectFolder, FileKind::loop, FileKind::kick })
        EXPECT_EQ (folders.startFor (kind), home);

    // A chosen file, existing or about to be written, gives its folder; a chosen folder is the folder.
    folders.remember (FileKind::session, sessions.getChildFile ("new name.kovra"));
    folders.remember (FileKind::collectFolder, loops);
    // An empty juce::File remembered for the kick leaves the kick still starting at home.
    folders.remember (FileKind::kick, juce::File());
    EXPECT_EQ (folders.startFor (FileKind::session), sessions);
    EXPECT_EQ (folders.startFor (FileKind::collectFolder), loops);
    EXPECT_EQ (folders.startFor (FileKind::kick), home);
    // The loops folder was remembered only under collectFolder, so loop still starts at home: each
    // kind keeps its own folder.
    EXPECT_EQ (folders.startFor (FileKind::loop), home);

    // A folder that has gone since is no place to start.
    sessions.deleteRecursively();
    // startFor checks the remembered folder each time it is asked, so deleting the folder after
    // remember is enough to fall back to home.
    EXPECT_EQ (folders.startFor (FileKind::session), home);
}

TEST (ChooserFolders, EveryFileDialogOfTheWindowStartsWhereItsKindWasLastChosen)
{
    kovra::test::EditorRig r;
    ChooserFolders folders;
    // The editor uses this local ChooserFolders, so every kind starts with nothing remembered.
    Access::setChooserFolders (r.editor(), folders);

    struct Dialog
    {
        const char* what;
        std::function<void()> open;
    };

    // start records the folder the latest dialog opened from; answer is what the stubs hand back
    // as the choice.
    juce::File start, answer;
    // The session stub records its start folder and calls done with answer straight away, so no
    // real dialog is shown. The second callable always answers true.
    Access::setSessionDialogs (r.editor(), {
        [&] (kovra::session::Purpose, const juce::File& from, std::function<void (const juce::File&)> done)
        {
            start = from;
            done (answer);
        },
        [] (const juce::File&, std::function<void (bool)> done) { done (true); } });
    // The launcher stub ignores the chooser and its flags, records from, and answers with a
    // one-file array holding answer.
    Access::setFileChooserLauncher (r.editor(), [&] (juce::FileChooser&, const juce::File& from, int,
                                                     std::function<void (const juce::Array<juce::File>&)> done)
    {
        start = from;
        done (juce::Array<juce::File> { answer });
    });

    // click builds a deferred action that clicks the centre of the control with that ID, so the
    // table below stores actions that run later.
    const auto click = [&r] (const char* id) { return [&r, id] { r.rig.click (r.centreOf (id)); }; };
    // Creates the folder and writes a short ramp WAV there, returning its file so that add,
    // replace and kick hand back a real audio file.
    const auto wav = [&r] (const char* folder, const char* name)
    {
        r.folder.file (folder).createDirectory();
        return kovra::test::writeRampWav (r.folder.file (folder).getChildFile (name), 4800);
    };

    // "replace" works on the selected row; the kick's chooser opens from its popup.
    const auto selectRowZero = [&r]
    {
        // Clicks row 0 of the file list, converting its bounds from list to editor coordinates, so
        // that "replace" has a selected row.
        auto& list = Access::fileList (r.editor());
        r.rig.click (r.editor().getLocalArea (&list, list.getRowPosition (0, true)).getCentre());
    };
    // Order matters: dialogs[i] pairs with answers[i], and each pair of dialogs sharing a kind
    // sits next to each other, so the second one opens where the first one chose.
    const Dialog dialogs[] = {
        { "load", click ("global_preset_load") },
        { "save", click ("global_preset_save") },
        { "export", click ("export_workspace_wav") },
        { "collect", click ("collect_preset_files") },
        { "add", [&r] { r.rig.click (r.centreOf (Access::addButton (r.editor()))); } },
        { "replace", [&r, selectRowZero]
          {
              selectRowZero();
              r.rig.click (r.centreOf (Access::replaceButton (r.editor())));
          } },
        { "kick", [&r]
          {
              // Messages are pumped before the popup is looked for inside the editor. The load
              // button's onClick is then called directly.
              Access::showKickPopup (r.editor());
              kovra::test::pumpMessages (20);
              auto* popup = kovra::test::findInside<KickPopup> (r.editor());
              ASSERT_NE (popup, nullptr);
              kovra::test::findById<juce::Button> (*popup, "kick_load")->onClick();
          } },
    };

    // What each dialog hands back; load and save share the session's kind, add and replace the loops'.
    const auto sessionFile = r.folder.file ("sessions");
    sessionFile.createDirectory();
    // A real session is saved so that the load answer s.kovra exists. The status string confirms
    // the save before any dialog opens.
    ASSERT_EQ (kovra::session::saveSession (r.processor(), sessionFile.getChildFile ("s.kovra")), "Preset saved: s.kovra.");
    r.folder.file ("renders").createDirectory();
    r.folder.file ("collected").createDirectory();

    // Each pair is (what the dialog hands back, where it must first open). Load starts at home and
    // chooses sessions/s.kovra, so save, which shares that kind, must first open in sessions.
    // Likewise replace follows add into loops. Export, collect and kick share a kind with no
    // earlier dialog, so they start at home.
    const std::pair<juce::File, juce::File> answers[] = {
        { sessionFile.getChildFile ("s.kovra"), home },
        { sessionFile.getChildFile ("t.kovra"), sessionFile },
        { r.folder.file ("renders").getChildFile ("w.wav"), home },
        { r.folder.file ("collected"), home },
        { wav ("loops", "l.wav"), home },
        { wav ("loops", "m.wav"), r.folder.file ("loops") },
        { wav ("kicks", "k.wav"), home },
    };

    for (size_t i = 0; i < std::size (dialogs); ++i)
    {
        SCOPED_TRACE (dialogs[i].what);
        // Resetting start means a dialog that never reaches a stub leaves it empty and fails,
        // instead of passing on the previous value.
        start = juce::File();
        answer = answers[i].first;
        dialogs[i].open();
        kovra::test::pumpMessages (20);
        EXPECT_EQ (start.getFullPathName(), answers[i].second.getFullPathName()) << "the first dialog of its kind";

        // Opened again, it starts where this one's file was chosen.
        start = juce::File();
        dialogs[i].open();
        kovra::test::pumpMessages (20);
        // A chosen folder is its own start and a chosen file gives its parent: collect reopens in
        // collected, and export, which chose renders/w.wav, reopens in renders.
        EXPECT_EQ (start.getFullPathName(), (answer.isDirectory() ? answer : answer.getParentDirectory()).getFullPathName());
        // Closes any popup left open, such as the kick's, before the next dialog.
        kovra::test::closePopups();
    }
}

// The "add" chooser's name field takes typing. The framework's own dialog makes it read-only
// whenever several files may be picked, so there "add" picks one file by list or by name; the
// system's dialog, whose field always takes typing, keeps picking several.
TEST (ChooserFolders, TheAddChoosersNameFieldTakesTyping)
{
    using Browser = juce::FileBrowserComponent;
    // addChooserFlags (true) must ask for several files.
    EXPECT_NE (kovra::addChooserFlags (true) & Browser::canSelectMultipleItems, 0);

    kovra::test::EditorRig r;
    ChooserFolders folders;
    Access::setChooserFolders (r.editor(), folders);
    // The file exists and is remembered as a loop, so the add dialog has a real folder to open in.
    const auto typed = kovra::test::writeRampWav (r.folder.file ("typed.wav"), 4800);
    folders.remember (FileKind::loop, typed);

    // -1 stays only if the launcher was never called. The stub never calls done, so the dialog is
    // left unanswered.
    int flags = -1;
    Access::setFileChooserLauncher (r.editor(), [&] (juce::FileChooser&, const juce::File&, int browserFlags,
                                                     std::function<void (const juce::Array<juce::File>&)>)
    {
        flags = browserFlags;
    });
    r.rig.click (r.centreOf (Access::addButton (r.editor())));
    ASSERT_NE (flags, -1);

    // With a system dialog available, the only requirement is that several files may still be
    // picked.
    if (juce::FileChooser::isPlatformDialogAvailable())
    {
        EXPECT_NE (flags & Browser::canSelectMultipleItems, 0);
        return;
    }

    // The framework's own browser with these flags: a name typed into its field is the choice.
    Browser browser (flags, r.folder.get(), nullptr, nullptr);
    juce::TextEditor* nameField = nullptr;
    // The first TextEditor among the browser's direct children is taken as its name field.
    for (auto* child : browser.getChildren())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child); editor != nullptr && nameField == nullptr)
            nameField = editor;
    ASSERT_NE (nameField, nullptr);
    EXPECT_FALSE (nameField->isReadOnly());
    nameField->setText ("typed.wav");
    // Setting the field's text selects typed.wav, which shows the field takes a typed name.
    EXPECT_EQ (browser.getSelectedFile (0), typed);
}
