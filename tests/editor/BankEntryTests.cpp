#include "tests/editor/PopupRig.h"
#include "tests/tools/MissingFilesRig.h"

using namespace kovra::test;
using Access = EditorTestAccess;

namespace
{
const juce::String unreadable = "WAV missing, unreadable or too long (120 seconds maximum).";
const juce::String kickRefused = "Kick: WAV missing, unreadable or too long (120 seconds maximum).";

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
