#include "tests/editor/PopupRig.h"
#include "tests/support/ProcessorProbe.h"
#include "tests/tools/MissingFilesRig.h"

using namespace kovra::test;
using Access = EditorTestAccess;

namespace
{
const juce::String unreadable = "WAV missing, unreadable or too long (120 seconds maximum).";
const juce::String bankFull = "The bank has 16 slots (0-15). Use replace to change a file.";
const juce::String kickRefused = "Kick: WAV missing, unreadable or too long (120 seconds maximum).";

/** A WAV whose data chunk declares 4 GB and holds 2 ms (96 frames) of silence. */
juce::File writeOverlongWav (const juce::File& file)
{
    return writeWavDeclaring (file, 36 + 96 * 4, 0xfffffff0u, 96 * 4);
}
} // namespace

TEST (FileList, ThreeWavsDroppedOnRow5FillSlots5To7AsOneUndoStep)
{
    BankRig r (1);
    const juce::Array<juce::File> files { r.wav ("a.wav"), r.wav ("b.wav"), r.wav ("c.wav") };
    const auto row5 = r.rowCentre (5);

    r.editor().filesDropped (pathsOf (files), row5.x, row5.y);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (r.pathOf (5 + i), files[i].getFullPathName()) << i;
    EXPECT_EQ (r.processor().editedSlot.load(), 5);
    EXPECT_EQ (r.status(), "WAV loaded at slot 5; file settings preserved.");

    ASSERT_TRUE (r.processor().undoLastEdit());
    for (int i = 5; i < 8; ++i)
        EXPECT_TRUE (r.pathOf (i).isEmpty()) << i;
    EXPECT_FALSE (r.processor().hasUndoStep());
}

TEST (FileList, ADropRunningPastSlot15LoadsWhatFitsAndReportsTheRest)
{
    BankRig r (3);
    const auto a = r.wav ("a.wav"), b = r.wav ("b.wav"), c = r.wav ("c.wav"), d = r.wav ("d.wav");
    r.folder.file ("notes.txt").replaceWithText ("not audio");
    const auto row14 = r.rowCentre (14);

    r.editor().filesDropped ({ a.getFullPathName(), r.folder.file ("notes.txt").getFullPathName(), b.getFullPathName(),
                               c.getFullPathName(), d.getFullPathName() },
                             row14.x, row14.y);

    EXPECT_EQ (r.pathOf (14), a.getFullPathName());
    EXPECT_EQ (r.pathOf (15), b.getFullPathName());
    EXPECT_EQ (r.processor().getSamplePaths().indexOf (c.getFullPathName()), -1);
    EXPECT_EQ (r.processor().getSamplePaths().indexOf (d.getFullPathName()), -1);
    EXPECT_EQ (r.status(), "WAV loaded at slot 14; file settings preserved. c.wav, d.wav: The bank has 16 slots; remaining files were not loaded.");

    ASSERT_TRUE (r.processor().undoLastEdit());
    EXPECT_EQ (r.processor().getSamplePaths().size(), 3);
}

TEST (FileList, ADropOnARowRefusesAFifoAndACraftedHeaderAndChangesNothing)
{
    BankRig r (3);
    const auto before = r.processor().getSamplePaths();
    const auto row1 = r.rowCentre (1);

    r.editor().filesDropped ({ makeFifo (r.folder.file ("pipe.wav")).getFullPathName(),
                               writeCraftedWav (r.folder.file ("crafted.wav")).getFullPathName() },
                             row1.x, row1.y);

    EXPECT_EQ (r.processor().getSamplePaths(), before);
    EXPECT_EQ (r.status(), "pipe.wav, crafted.wav: " + unreadable);
    EXPECT_FALSE (r.processor().hasUndoStep());
}

namespace
{
struct AddWay
{
    const char* how;
    std::function<void (BankRig&, const juce::Array<juce::File>&)> add;
};

/** Drops outside the rows and the "add" chooser share one path. */
const AddWay addWays[] = {
    { "drop outside the rows",
      [] (BankRig& r, const juce::Array<juce::File>& files)
      {
          const auto outside = r.centreOf ("transport_play");
          r.editor().filesDropped (pathsOf (files), outside.x, outside.y);
      } },
    { "add",
      [] (BankRig& r, const juce::Array<juce::File>& files)
      {
          Access::setFileChooserLauncher (r.editor(), chooserAnswering (files));
          Access::addButton (r.editor()).onClick();
      } },
};
} // namespace

// Adding puts the first loadable WAV in the first free slot and clears the history; a drop on a
// row fills the rows from there as one undo step. Either way every WAV that did not go in is
// named with its reason after what went in, those of one reason together; so is a file whose
// header declares far more audio than it holds, which goes in with what it holds. Other files
// are skipped silently. A FIFO and a crafted header go through the loader's checks without hanging.
TEST (FileList, AddingAndDroppingNameEveryFileThatDidNotGoInWhole)
{
    struct Case
    {
        const char* how;
        std::function<void (BankRig&, const juce::Array<juce::File>&)> add;
        juce::String loaded;
        bool undoable;
    };
    const Case cases[] = {
        { addWays[0].how, addWays[0].add, "Slot 1 : x.wav.", false },
        { addWays[1].how, addWays[1].add, "Slot 1 : x.wav.", false },
        { "drop on row 1",
          [] (BankRig& r, const juce::Array<juce::File>& files)
          {
              const auto row1 = r.rowCentre (1);
              r.editor().filesDropped (pathsOf (files), row1.x, row1.y);
          },
          "WAV loaded at slot 1; file settings preserved.", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        BankRig r (2);
        r.processor().clearSlot (1);
        r.processor().beginEditTransaction();
        r.processor().tempo.store (133.0);
        r.processor().endEditTransaction();
        ASSERT_TRUE (r.processor().hasUndoStep());

        r.folder.file ("folder.wav").createDirectory();
        r.folder.file ("notes.txt").replaceWithText ("text");
        const juce::Array<juce::File> files { r.folder.file ("notes.txt"), r.folder.file ("folder.wav"),
                                              makeFifo (r.folder.file ("pipe.wav")), r.folder.file ("gone.wav"),
                                              r.wav ("x.wav"), writeCraftedWav (r.folder.file ("crafted.wav")),
                                              writeOverlongWav (r.folder.file ("long.wav")) };

        c.add (r, files);

        EXPECT_EQ (r.processor().getSamplePaths(),
                   juce::StringArray (r.pathOf (0), files[4].getFullPathName(), files[6].getFullPathName()));
        EXPECT_EQ (ProcessorProbe::samples (r.processor())[2]->audio.getNumSamples(), 96);
        EXPECT_EQ (r.processor().hasUndoStep(), c.undoable);
        EXPECT_EQ (r.status(), c.loaded + " folder.wav: A folder, not a file. pipe.wav, crafted.wav: " + unreadable
                                   + " gone.wav: No such file. long.wav: its header declares 22369.621 s; loaded the 0.002 s it holds.");
        EXPECT_EQ (r.list().getSelectedRow (0), 1);
    }
}

// A file already in a loaded slot is not added again, and the status says so rather than
// reporting it added; the row that holds it is selected.
TEST (FileList, AddingAFileAlreadyInTheBankSaysSoAndChangesNothing)
{
    for (const auto& way : addWays)
    {
        SCOPED_TRACE (way.how);
        BankRig r (2);
        const auto held = juce::File (r.pathOf (1));
        const auto before = r.processor().getSamplePaths();

        way.add (r, { held });
        EXPECT_EQ (r.processor().getSamplePaths(), before);
        EXPECT_EQ (r.status(), "Slot 1 : l1.wav. l1.wav: Already in the bank.");
        EXPECT_EQ (r.list().getSelectedRow (0), 1);

        // Twice in one add: the first goes in, the second is said to be there already.
        way.add (r, { r.wav ("y.wav"), held, r.folder.file ("y.wav") });
        EXPECT_EQ (r.processor().getSamplePaths(), juce::StringArray (before[0], before[1], r.folder.file ("y.wav").getFullPathName()));
        EXPECT_EQ (r.status(), "Slot 2 : y.wav. l1.wav, y.wav: Already in the bank.");
    }
}

// A file that was missing when the session was read and is back on the disk loads into its
// own slot when added again: the status says it went in, not that it was there already.
TEST (FileList, AddingAFileThatCameBackLoadsItIntoItsSlotAndSaysSo)
{
    for (const auto& way : addWays)
    {
        SCOPED_TRACE (way.how);
        BankRig r (2);
        const auto back = r.folder.file ("back.wav");
        r.processor().addBankFile (back);
        r.rig.tick();
        ASSERT_EQ (r.pathOf (2), back.getFullPathName());
        ASSERT_EQ (r.processor().loadedSlotsMask.load() & 4u, 0u);
        r.wav ("back.wav");

        way.add (r, { back });
        EXPECT_NE (r.processor().loadedSlotsMask.load() & 4u, 0u);
        EXPECT_EQ (r.status(), "Slot 2 : back.wav");
        EXPECT_EQ (r.list().getSelectedRow (0), 2);
    }
}

TEST (FileList, AddingPastAFullBankLoadsWhatFitsAndSaysTheRestDidNotGetIn)
{
    BankRig r (15);
    Access::setFileChooserLauncher (r.editor(), chooserAnswering ({ r.wav ("p.wav"), r.wav ("q.wav") }));

    Access::addButton (r.editor()).onClick();

    EXPECT_EQ (r.processor().getSamplePaths().size(), 16);
    EXPECT_TRUE (r.pathOf (15).endsWith ("p.wav"));
    EXPECT_EQ (r.status(), "Slot 15 : p.wav. q.wav: " + bankFull);

    Access::setFileChooserLauncher (r.editor(), chooserAnswering ({ r.wav ("z.wav"), r.wav ("zz.wav") }));
    Access::addButton (r.editor()).onClick();
    EXPECT_EQ (r.status(), "z.wav, zz.wav: " + bankFull);
}

TEST (FileList, ReplaceAndClearActOnTheSelectedRow)
{
    BankRig r (3);
    r.processor().setSlotVolume (1, 0.5f);
    r.processor().setSlotColour (1, 0xff123456);
    r.rig.click (r.rowCentre (1));
    ASSERT_EQ (r.list().getSelectedRow (0), 1);
    ASSERT_EQ (r.status(), "Slot 1 : l1.wav");
    ASSERT_TRUE (Access::replaceButton (r.editor()).isEnabled());

    const auto fresh = writeRampWav (r.folder.file ("new.wav"), 192000, 48000.0, 1);
    Access::setFileChooserLauncher (r.editor(), chooserAnswering ({ fresh }));
    Access::replaceButton (r.editor()).onClick();

    EXPECT_EQ (r.pathOf (1), fresh.getFullPathName());
    EXPECT_EQ (r.status(), "Slot 1 : new.wav");
    EXPECT_FLOAT_EQ (r.processor().getSlotVolume (1), 0.5f);
    EXPECT_EQ (r.processor().getSlotColour (1).getARGB(), 0xff123456u);
    EXPECT_EQ (r.processor().getSlotSettings (1).loopBars, 2); // 4 s at 120 BPM: detected again
    EXPECT_FALSE (r.processor().hasUndoStep());

    Access::setFileChooserLauncher (r.editor(), chooserAnswering ({ makeFifo (r.folder.file ("pipe.wav")) }));
    Access::replaceButton (r.editor()).onClick();
    EXPECT_EQ (r.pathOf (1), fresh.getFullPathName());
    EXPECT_EQ (r.status(), "pipe.wav: " + unreadable);

    Access::fileClearButton (r.editor()).onClick();
    EXPECT_TRUE (r.pathOf (1).isEmpty());
    EXPECT_EQ (r.pathOf (2), r.folder.file ("l2.wav").getFullPathName());
    EXPECT_EQ (r.status(), "Slot 1 cleared: silence. Pattern preserved.");
    EXPECT_FALSE (r.processor().hasUndoStep());
}

// Presets switched by MIDI during each decode of a clicked row's file keep changing what the
// slot names: the click gives up after the second decode and says so.
TEST (FileList, AClickOnASlotThatKeepsChangingDuringItsDecodeSaysSo)
{
    BankRig r (3);
    auto& p = r.processor();
    p.clearSlot (2);
    p.addBankFile (r.folder.file ("later.wav"));
    r.wav ("later.wav");
    r.rig.click (r.rowCentre (1));
    ASSERT_EQ (p.activeSlot.load(), 1);

    int switches = 0;
    ProcessorProbe::slotFileDecoder (p) = [&] (const juce::File& file)
    {
        auto decoded = KovraAudioProcessor::loadSampleFile (file);
        if (switches == 20) // ends the switching where a slot is retried without a bound
            return decoded;
        const auto next = r.folder.file ("switched" + juce::String (++switches) + ".wav");
        p.clearSlot (2);
        p.addBankFile (next);
        r.wav (next.getFileName());
        return decoded;
    };
    r.rig.click (r.rowCentre (2));

    EXPECT_EQ (r.status(), "Slot changed while its file was loading; select it again.");
    EXPECT_EQ (p.activeSlot.load(), 1);
}

TEST (FileList, ARowDragMovesTheDraggedRowNotTheSelectedOneAsOneUndoStep)
{
    BankRig r (10);
    const auto before = r.processor().getSamplePaths();
    ASSERT_EQ (r.list().getSelectedRow (0), 0);

    juce::SparseSet<int> dragged;
    dragged.addRange ({ 2, 3 });
    const auto description = r.editor().getDragSourceDescription (dragged);
    ASSERT_TRUE (description.isInt());
    EXPECT_EQ ((int) description, 2);

    r.editor().itemDropped ({ description, &r.list(), r.rowCentre (9) });

    EXPECT_EQ (r.pathOf (9), before[2]);
    EXPECT_EQ (r.pathOf (2), before[3]);
    EXPECT_EQ (r.status(), "File order updated; sequence and file settings preserved.");

    ASSERT_TRUE (r.processor().undoLastEdit());
    EXPECT_EQ (r.processor().getSamplePaths(), before);
    EXPECT_FALSE (r.processor().hasUndoStep());

    juce::SparseSet<int> emptyRow;
    r.processor().clearSlot (4);
    r.rig.tick();
    emptyRow.addRange ({ 4, 5 });
    EXPECT_TRUE (r.editor().getDragSourceDescription (emptyRow).isVoid());
}

TEST (FileList, RightClickOpensTheRowsPopupWithoutSelectingOrSwitchingTheSlot)
{
    BankRig r (4);
    ASSERT_EQ (r.processor().activeSlot.load(), 0);

    r.rig.click (r.rowCentre (3), juce::ModifierKeys::rightButtonModifier);
    r.rig.tick();

    auto* popup = findInside<FilePopup> (r.editor());
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (findInside<juce::Label> (*popup)->getText(), "File 3 / l3");
    EXPECT_EQ (r.list().getSelectedRow (0), 0);
    EXPECT_EQ (r.processor().activeSlot.load(), 0);
    EXPECT_EQ (r.processor().editedSlot.load(), 0);
    closePopups();

    r.rig.click (r.rowCentre (7), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (findInside<FilePopup> (r.editor()), nullptr);
}

TEST (FileList, DeselectAllDisablesReplaceAndClearAndSelectsNothing)
{
    BankRig r (3);
    r.rig.click (r.rowCentre (2));
    ASSERT_TRUE (Access::fileClearButton (r.editor()).isEnabled());
    Access::setStatusText (r.editor(), "unchanged");

    r.list().deselectAllRows();

    EXPECT_FALSE (Access::replaceButton (r.editor()).isEnabled());
    EXPECT_FALSE (Access::fileClearButton (r.editor()).isEnabled());
    EXPECT_EQ (r.processor().editedSlot.load(), 2);
    EXPECT_EQ (r.status(), "unchanged");
}

TEST (FileList, RowsShowTheirStateAndExplainThemselves)
{
    BankRig r (3);
    r.processor().clearSlot (1);
    r.rig.tick();

    const auto path = r.pathOf (2);
    EXPECT_EQ (r.editor().getTooltipForRow (1), "Empty slot");
    EXPECT_EQ (r.editor().getTooltipForRow (2), "l2.wav\n" + path + "\nDrag to reorder / right-click: alias and file settings");
    r.moveTo (r.rowCentre (2));
    r.rig.tick();
    EXPECT_TRUE (Access::hoverHint (r.editor()).contains (path)) << Access::hoverHint (r.editor());

    // A file dragged over row 1 outlines it; an empty row keeps its separator.
    const auto row1 = r.rowCentre (1);
    r.editor().fileDragMove ({ r.wav ("d.wav").getFullPathName() }, row1.x, row1.y);
    juce::Image image (juce::Image::ARGB, r.list().getWidth(), 32, true);
    {
        juce::Graphics g (image);
        r.editor().paintListBoxItem (1, g, image.getWidth(), 32, false);
    }
    EXPECT_TRUE (coloursClose (image.getPixelAt (image.getWidth() / 2, 0), juce::Colour (0xff6ee7c3)));
    EXPECT_TRUE (coloursClose (image.getPixelAt (image.getWidth() / 2, 31), juce::Colour (0xff2a323c)));

    r.editor().fileDragExit ({});
    image.clear (image.getBounds());
    {
        juce::Graphics g (image);
        r.editor().paintListBoxItem (1, g, image.getWidth(), 32, false);
    }
    EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, 0).getAlpha(), 0);

    // The active row: a tint that deepens while it sounds, and its bar at the left edge.
    const auto colour = r.processor().getSlotColour (0);
    const auto paintRow0 = [&] (bool selected)
    {
        image.clear (image.getBounds());
        juce::Graphics g (image);
        r.editor().paintListBoxItem (0, g, image.getWidth(), 32, selected);
    };
    const auto tint = [&] { return image.getPixelAt (image.getWidth() - 2, 1); };
    // A faint tint loses some colour precision in the premultiplied image: its alpha is exact.
    const auto tinted = [&] (float alpha)
    {
        const auto expected = colour.withAlpha (alpha);
        return tint().getAlpha() == expected.getAlpha() && coloursClose (tint().withAlpha (1.0f), expected.withAlpha (1.0f), 8);
    };

    paintRow0 (false);
    EXPECT_TRUE (tinted (0.13f)) << tint().toString();
    EXPECT_TRUE (coloursClose (image.getPixelAt (1, 16), colour));
    paintRow0 (true);
    EXPECT_TRUE (tinted (0.38f)) << tint().toString();
    r.processor().playing.store (true);
    r.processor().currentStep.store (3);
    paintRow0 (true);
    EXPECT_TRUE (tinted (0.52f)) << tint().toString();
}

//==============================================================================
namespace
{
/** A file cut off after its header: it declares one second of 48 kHz stereo and holds half. */
juce::File writeCutShortWav (const juce::File& file)
{
    return writeWavDeclaring (file, 36 + 192000, 192000, 96000);
}

/** One way a file goes into a slot, driven as a user drives it; it returns the status the
    user then reads, and says whether the file now sits where that way puts it. */
struct Way
{
    const char* name;
    std::function<juce::String (BankRig&, const juce::File&)> offer;
    std::function<bool (BankRig&, const juce::File&)> wentIn;
};

bool inSlot (BankRig& r, int slot, const juce::File& file)
{
    return r.pathOf (slot) == file.getFullPathName()
           && (r.processor().loadedSlotsMask.load() & (1u << (juce::uint32) slot)) != 0;
}

juce::String dropAt (BankRig& r, juce::Point<int> where, const juce::File& file)
{
    r.editor().filesDropped ({ file.getFullPathName() }, where.x, where.y);
    return r.status();
}

/** The relink finds the offered file by its name for a missing slot 3. A file to be refused is
    readable while the search looks at it and spoilt before the relink, as a file on a disk
    being written can be. */
juce::String relinkTo (BankRig& r, const juce::File& file, bool spoilBeforeRelink)
{
    r.processor().addBankFile (r.folder.file ("gone").getChildFile (file.getFileName()));
    r.rig.tick();
    if (spoilBeforeRelink)
        writeRampWav (file, 4800, 48000.0, 1);

    r.rig.findAs<juce::Button> ("find_missing_files")->triggerClick();
    pumpMessages (20);
    auto* window = Access::missingFilesWindow (r.editor());
    if (window == nullptr)
        return "no missing-files window";

    auto& panel = window->getPanel();
    panel.searchFolder (r.folder.get());
    if (! waitForSearch (panel))
        return "the search did not finish";

    if (spoilBeforeRelink)
        writeCraftedWav (file);

    panel.applyRelink();
    const auto status = panel.getStatusLabel().getText();
    window->setVisible (false);
    return status;
}

const Way ways[] = {
    { "add",
      [] (BankRig& r, const juce::File& file)
      {
          Access::setFileChooserLauncher (r.editor(), chooserAnswering ({ file }));
          Access::addButton (r.editor()).onClick();
          return r.status();
      },
      [] (BankRig& r, const juce::File& file) { return inSlot (r, 3, file); } },
    { "drop outside the rows",
      [] (BankRig& r, const juce::File& file) { return dropAt (r, r.centreOf ("transport_play"), file); },
      [] (BankRig& r, const juce::File& file) { return inSlot (r, 3, file); } },
    { "drop on row 2",
      [] (BankRig& r, const juce::File& file) { return dropAt (r, r.rowCentre (2), file); },
      [] (BankRig& r, const juce::File& file) { return inSlot (r, 2, file); } },
    { "replace row 2",
      [] (BankRig& r, const juce::File& file)
      {
          r.rig.click (r.rowCentre (2));
          Access::setFileChooserLauncher (r.editor(), chooserAnswering ({ file }));
          Access::replaceButton (r.editor()).onClick();
          return r.status();
      },
      [] (BankRig& r, const juce::File& file) { return inSlot (r, 2, file); } },
    { "relink",
      [] (BankRig& r, const juce::File& file) { return relinkTo (r, file, file.getFileName() == "bad.wav"); },
      [] (BankRig& r, const juce::File& file) { return inSlot (r, 3, file); } },
    { "kick",
      [] (BankRig& r, const juce::File& file)
      {
          Access::setFileChooserLauncher (r.editor(), chooserAnswering ({ file }));
          Access::showKickPopup (r.editor());
          auto* popup = findInside<KickPopup> (r.editor());
          if (popup == nullptr)
              return juce::String ("no kick popup");
          findById<juce::Button> (*popup, "kick_load")->onClick();
          closePopups();
          return r.status();
      },
      [] (BankRig& r, const juce::File& file)
      {
          const auto kick = r.processor().getKickInfo();
          return kick.path == file.getFullPathName() && kick.kick != nullptr;
      } },
};
} // namespace

// Every way a file goes into a slot checks it and reports it alike: a file cut off after its
// header goes in with what it holds and says so after what the way reports; a file the loader
// refuses is named with the reason (the relink and the kick keep their own refusals); a file
// already in the bank is said to be there by the ways that look for a free slot, and goes into
// the slot that the other ways name.
TEST (BankEntry, EveryWayChecksAndReportsAFileAlike)
{
    const juce::String cutNote = "cut.wav: its header declares 1.000 s; loaded the 0.500 s it holds.";
    const juce::String found = "All WAVs found. Use Save to store the new paths.";

    struct Case
    {
        const char* way;
        const char* file;
        std::function<juce::String (const juce::File&)> status;
        bool wentIn;
    };
    const auto text = [] (juce::String s) { return [s] (const juce::File&) { return s; }; };
    const Case cases[] = {
        { "add", "cut.wav", text ("Slot 3 : cut.wav. " + cutNote), true },
        { "add", "bad.wav", text ("bad.wav: " + unreadable), false },
        { "add", "l1.wav", text ("Slot 1 : l1.wav. l1.wav: Already in the bank."), false },
        { "drop outside the rows", "cut.wav", text ("Slot 3 : cut.wav. " + cutNote), true },
        { "drop outside the rows", "bad.wav", text ("bad.wav: " + unreadable), false },
        { "drop outside the rows", "l1.wav", text ("Slot 1 : l1.wav. l1.wav: Already in the bank."), false },
        { "drop on row 2", "cut.wav", text ("WAV loaded at slot 2; file settings preserved. " + cutNote), true },
        { "drop on row 2", "bad.wav", text ("bad.wav: " + unreadable), false },
        { "drop on row 2", "l1.wav", text ("WAV loaded at slot 2; file settings preserved."), true },
        { "replace row 2", "cut.wav", text ("Slot 2 : cut.wav. " + cutNote), true },
        { "replace row 2", "bad.wav", text ("bad.wav: " + unreadable), false },
        { "replace row 2", "l1.wav", text ("Slot 2 : l1.wav"), true },
        { "relink", "cut.wav", text (found + " " + cutNote), true },
        { "relink", "bad.wav", [] (const juce::File& f) { return "WAV missing or unreadable: " + f.getFullPathName(); }, false },
        { "relink", "l1.wav", text (found), true },
        { "kick", "cut.wav", text ("Kick : cut.wav. " + cutNote), true },
        { "kick", "bad.wav", text (kickRefused), false },
        { "kick", "l1.wav", text ("Kick : l1.wav"), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.way) + ", " + c.file);
        const auto& way = *std::find_if (std::begin (ways), std::end (ways),
                                          [&c] (const Way& w) { return juce::String (w.name) == c.way; });
        BankRig r (3);
        const juce::String name (c.file);
        const auto file = name == "cut.wav" ? writeCutShortWav (r.folder.file (name))
                          : name == "bad.wav" ? writeCraftedWav (r.folder.file (name))
                                              : r.folder.file (name);

        EXPECT_EQ (way.offer (r, file), c.status (file));
        EXPECT_EQ (way.wentIn (r, file), c.wentIn);
    }
}
