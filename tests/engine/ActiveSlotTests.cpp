/*
 * Tests how the processor tracks its active slot. It covers which slot plays, which slot a saved
 * document names when the active file is missing, and how that name follows slot moves, clears,
 * undo and redo, relinks, MIDI preset switches and slot activation while a decode is running.
 * Sessions are built from real WAV files in a temporary folder, and a file is made missing by
 * moving, deleting or never writing it. Two helpers read the named slot from `createStateXml` and
 * the playing file from `getActiveSample`. `SwitchingDuringDecode` replaces the slot file decoder
 * through `ProcessorProbe`, so that slot 1 can be changed in the middle of its own activation.
 */
#include "engine/KovraAudioProcessor.h"
#include "tests/support/Fixtures.h"
#include "tests/support/ProcessorProbe.h"
#include "tests/support/SessionFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using kovra::test::sessionText;
using kovra::test::TempFolder;
using kovra::test::writeDcWav;
using kovra::test::writeRampWav;

// Compared exactly with `getErrorMessage()`, so these texts must match the processor's messages
// character for character.
const juce::String fileMissing = "File missing or unreadable.";
const juce::String slotChanged = "Slot changed while its file was loading; select it again.";

// Returns -1 when the saved state carries no `activeSlot` attribute.
int savedActiveSlot (KovraAudioProcessor& p)
{
    return p.createStateXml (true)->getIntAttribute ("activeSlot", -1);
}

// Empty when nothing is active.
juce::String activePath (const KovraAudioProcessor& p)
{
    const auto sample = p.getActiveSample();
    return sample != nullptr ? sample->path : juce::String();
}

/** The loudest sample of channel 0 over a quarter second of playback in list mode. */
float playedPeak (KovraAudioProcessor& p)
{
    // 24 blocks of 512 frames at 48 kHz are 12288 frames, about 0.256 s. The matrix is
    // initialised, the decay lane is turned off and `playing` is set so that the active loop
    // sounds.
    p.prepareToPlay (48000.0, 512);
    p.initMatrixCells();
    p.decayLaneEnabled.store (false);
    p.playing.store (true);

    float peak = 0.0f;
    for (int block = 0; block < 24; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        // Only channel 0 is measured, and the peak is kept across blocks.
        peak = std::max (peak, buffer.getMagnitude (0, 0, 512));
    }
    return peak;
}

// The active slot's name must pass through a session saved while its file was missing. When the
// file returns, loading the resaved document makes slot 1 active and audible.
TEST (ActiveLoop, ASaveWhileItsFileIsMissingNamesItAndItPlaysOnceTheFileIsBack)
{
    const TempFolder temp;
    const auto other = writeRampWav (temp.file ("other.wav"), 64, 1000.0, 1);
    const auto loop = writeDcWav (temp.file ("loop.wav"), 48000);
    const auto aside = temp.file ("aside.wav");

    KovraAudioProcessor original (false);
    ASSERT_TRUE (original.loadSlot (0, other, false).wasOk());
    ASSERT_TRUE (original.loadSlot (1, loop, false).wasOk());
    ASSERT_TRUE (original.activateSlot (1).wasOk());
    const auto saved = sessionText (original);

    // The loop file is moved aside, not deleted, so moving it back restores the same path the
    // document names.
    ASSERT_TRUE (loop.moveFileTo (aside));
    KovraAudioProcessor whileMissing (false);
    ASSERT_TRUE (whileMissing.loadSessionDocument (saved).wasOk());
    // A missing file cannot play, so no slot is active, yet the resave below must still name slot
    // 1.
    ASSERT_EQ (whileMissing.activeSlot.load(), -1);
    const auto resaved = sessionText (whileMissing);

    ASSERT_TRUE (aside.moveFileTo (loop));
    KovraAudioProcessor reopened (false);
    ASSERT_TRUE (reopened.loadSessionDocument (resaved).wasOk());
    EXPECT_EQ (reopened.activeSlot.load(), 1);
    EXPECT_EQ (activePath (reopened), loop.getFullPathName());
    // Checks list mode, the case `playedPeak` describes, rather than FILE SEQ.
    ASSERT_FALSE (reopened.fileSequenceEnabled.load());
    // The loop is a DC file, so a peak above 0.5 shows its audio is what plays.
    EXPECT_GT (playedPeak (reopened), 0.5f);
}

// A session read while slot 1's file is missing names slot 1 active; slots 0 and 2 play.
// Each edit leaves the slot that a save names and that a relink of the missing file activates.
// A file that gets into slot 1 by any way makes it the active loop, as a relink does: the
// document then names the loop that plays. A slot selected since is the one a save names.
TEST (ActiveLoop, TheNamedSlotFollowsMovesIsForgottenWhenClearedAndSurvivesUndoAndRedo)
{
    const TempFolder temp;
    const auto first = writeRampWav (temp.file ("first.wav"), 64, 1000.0, 1).getFullPathName();
    const auto goneFile = temp.file ("gone.wav");
    const auto gone = goneFile.getFullPathName();
    const auto third = writeRampWav (temp.file ("third.wav"), 64, 1000.0, 1).getFullPathName();
    const auto found = writeRampWav (temp.file ("found.wav"), 64, 1000.0, 1).getFullPathName();
    const auto other = writeRampWav (temp.file ("other.wav"), 64, 1000.0, 1);

    // Wraps `change` in one edit transaction, so a single `undoLastEdit` reverts all of it.
    const auto edit = [] (KovraAudioProcessor& p, const std::function<void()>& change)
    {
        p.beginEditTransaction();
        change();
        p.endEditTransaction();
    };

    // As the file list drops a file on a row: one transaction, the row edited after. In FILE
    // SEQ mode that selects nothing to play.
    const auto dropOnRow1 = [&] (KovraAudioProcessor& p)
    {
        // FILE SEQ mode is switched on before the drop, which is the case named in the comment
        // above.
        p.fileSequenceEnabled.store (true);
        edit (p, [&]
              {
                  // Loads with a sample already decoded by `loadSampleFile`, then selects row 1
                  // inside the same transaction.
                  ASSERT_TRUE (p.loadSlot (1, other, KovraAudioProcessor::loadSampleFile (other), true).wasOk());
                  ASSERT_TRUE (p.selectEditedSlot (1).wasOk());
              });
    };

    struct Case
    {
        const char* what;
        std::function<void (KovraAudioProcessor&)> change;
        int active;
        int named;
        juce::String playsAfterRelink;
    };

    // `active` is the live `activeSlot` after the change, and `named` is the slot a save names.
    // `playsAfterRelink` is the path that plays once "gone" is relinked to "found", and it stays
    // empty where nothing is named. Moves renumber the name: `moveSlot(2, 0)` pushes slot 1 down
    // to 2, and `moveSlot(0, 2)` pulls it up to 0.
    const Case cases[] = {
        { "nothing", [] (KovraAudioProcessor&) {}, -1, 1, found },
        { "its slot moved down to 3", [] (KovraAudioProcessor& p) { p.moveSlot (1, 3); }, -1, 3, found },
        { "slot 2 moved above it", [] (KovraAudioProcessor& p) { p.moveSlot (2, 0); }, -1, 2, found },
        { "slot 0 moved below it", [] (KovraAudioProcessor& p) { p.moveSlot (0, 2); }, -1, 0, found },
        { "another slot cleared", [] (KovraAudioProcessor& p) { p.clearSlot (2); }, -1, 1, found },
        { "its slot cleared", [] (KovraAudioProcessor& p) { p.clearSlot (1); }, -1, -1, {} },
        { "a cell edit undone", [&] (KovraAudioProcessor& p)
          {
              edit (p, [&p] { p.setMatrixCell (3, 9, 1); });
              ASSERT_TRUE (p.undoLastEdit());
          },
          -1, 1, found },
        { "a cell edit undone and redone", [&] (KovraAudioProcessor& p)
          {
              edit (p, [&p] { p.setMatrixCell (3, 9, 1); });
              ASSERT_TRUE (p.undoLastEdit());
              ASSERT_TRUE (p.redoLastEdit());
          },
          -1, 1, found },
        { "the clearing of its slot undone", [&] (KovraAudioProcessor& p)
          {
              edit (p, [&p] { p.clearSlot (1); });
              ASSERT_TRUE (p.undoLastEdit());
          },
          -1, 1, found },
        { "a move undone", [] (KovraAudioProcessor& p)
          {
              p.moveSlot (1, 3);
              ASSERT_TRUE (p.undoLastEdit());
          },
          -1, 1, found },
        { "a move undone and redone", [] (KovraAudioProcessor& p)
          {
              p.moveSlot (1, 3);
              ASSERT_TRUE (p.undoLastEdit());
              ASSERT_TRUE (p.redoLastEdit());
          },
          -1, 3, found },
        { "slot 0 selected since", [] (KovraAudioProcessor& p) { ASSERT_TRUE (p.selectEditedSlot (0).wasOk()); }, 0, 0, first },
        { "its slot replaced", [&] (KovraAudioProcessor& p) { ASSERT_TRUE (p.loadSlot (1, other, true).wasOk()); },
          1, 1, other.getFullPathName() },
        { "its slot replaced after slot 0 was selected", [&] (KovraAudioProcessor& p)
          {
              ASSERT_TRUE (p.selectEditedSlot (0).wasOk());
              ASSERT_TRUE (p.loadSlot (1, other, true).wasOk());
          },
          0, 0, first },
        { "a file dropped on its row in FILE SEQ mode", dropOnRow1, 1, 1, other.getFullPathName() },
        { "another file replacing a slot beside it", [&] (KovraAudioProcessor& p) { ASSERT_TRUE (p.loadSlot (2, other, true).wasOk()); },
          -1, 1, found },
        { "its own file added once it is back", [&] (KovraAudioProcessor& p)
          {
              writeRampWav (goneFile, 64, 1000.0, 1);
              p.addBankFile (goneFile);
          },
          1, 1, found },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The last case writes "gone.wav", so it is deleted first; this way every case, in any
        // order, starts with slot 1's file missing.
        goneFile.deleteFile();
        const auto document = kovra::test::sessionOfFiles ({ first, gone, third });
        document->setAttribute ("activeSlot", 1);
        KovraAudioProcessor p (false);
        p.applyStateXml (*document, true, nullptr);
        // The document names slot 1, but its file is missing, so nothing is active yet.
        ASSERT_EQ (p.activeSlot.load(), -1);

        c.change (p);
        EXPECT_EQ (p.activeSlot.load(), c.active);
        EXPECT_EQ (savedActiveSlot (p), c.named);

        // With no slot named there is nothing to relink.
        if (c.named < 0)
            continue;

        // Relinking the missing path activates whichever slot the save names. A case that had
        // already selected slot 0 therefore keeps playing "first".
        ASSERT_TRUE (p.relinkFiles ({ { gone, juce::File (found) } }).wasOk());
        EXPECT_EQ (p.activeSlot.load(), c.named);
        EXPECT_EQ (activePath (p), c.playsAfterRelink);
    }
}

// A preset stored while its active file was missing names that slot, and a MIDI switch to it
// brings the name along, whatever the live session named before.
TEST (ActiveLoop, AMidiPresetSwitchBringsThePresetsNamedSlot)
{
    const TempFolder temp;
    const auto first = writeRampWav (temp.file ("first.wav"), 64, 1000.0, 1).getFullPathName();
    const auto gone = temp.file ("gone.wav").getFullPathName();

    const auto document = kovra::test::sessionOfFiles ({ first, gone });
    document->setAttribute ("activeSlot", 1);
    KovraAudioProcessor p (false);
    p.applyStateXml (*document, true, nullptr);
    p.prepareToPlay (48000.0, 512);
    // Preset 5 is stored while slot 1 is named but its file is missing.
    p.storeLocalPreset (5);

    // The live session is then moved away from that name: slot 1 is cleared, slot 0 plays, and no
    // preset is active. After this, a 5 in `activeLocalPreset` can only come from the note.
    p.clearSlot (1);
    ASSERT_TRUE (p.activateSlot (0).wasOk());
    p.launchMode.store (0);
    p.activeLocalPreset.store (-1);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // A note-on for note 5 on channel 1 at the first sample. The assertion below checks that it
    // switched to preset 5.
    midi.addEvent (juce::MidiMessage::noteOn (1, 5, (juce::uint8) 100), 0);
    p.processBlock (buffer, midi);

    ASSERT_EQ (p.activeLocalPreset.load(), 5);
    // The preset's file is still missing, so nothing plays, yet the switch has brought back the
    // preset's named slot.
    EXPECT_EQ (p.activeSlot.load(), -1);
    EXPECT_EQ (savedActiveSlot (p), 1);
}

//==============================================================================
// Slot 0 plays; slot 1 names a file that was missing when it was added and is there now, so
// activating slot 1 decodes it. The decoder seam stands for a long decode during which MIDI
// switches presets: each switch leaves slot 1 naming another file, not decoded yet.
struct SwitchingDuringDecode
{
    // `later` is added to the bank before it exists and is written only afterwards. The slot that
    // names it therefore holds no audio until activation decodes it.
    SwitchingDuringDecode()
    {
        EXPECT_TRUE (p.loadSlot (0, playing, false).wasOk());
        EXPECT_TRUE (p.activateSlot (0).wasOk());
        p.addBankFile (later);
        writeRampWav (later, 64, 1000.0, 1);
    }

    /** The first `switches` decodes each end with slot 1 naming a new file, missing or there. */
    void switchDuringDecodes (int switches, bool switchedFilesExist)
    {
        // Each call decodes the requested file first, and only then changes slot 1. The audio
        // returned always belongs to the file asked for, never to the slot's new file.
        ProcessorProbe::slotFileDecoder (p) = [this, switches, switchedFilesExist] (const juce::File& file)
        {
            auto decoded = KovraAudioProcessor::loadSampleFile (file);
            // A post-increment, so the first call compares 0 with `switches` and names its file
            // "switched1.wav".
            if (decodes++ < switches)
            {
                const auto next = temp.file ("switched" + juce::String (decodes) + ".wav");
                p.clearSlot (1);
                p.addBankFile (next);
                if (switchedFilesExist)
                    writeRampWav (next, 64, 1000.0, 1);
            }
            return decoded;
        };
    }

    void expectSlot0StillPlays() const
    {
        EXPECT_EQ (p.activeSlot.load(), 0);
        EXPECT_EQ (activePath (p), playing.getFullPathName());
        // Bit 1 of the mask stands for slot 1. It must stay clear, because slot 1 must not hold
        // audio decoded for a file it no longer names.
        EXPECT_EQ (p.loadedSlotsMask.load() & 2u, 0u) << "slot 1 holds no audio under another file's name";
    }

    // Members are constructed in declaration order. `temp` must come before `playing`, which
    // writes into it, and `p` must exist before the constructor body loads into it.
    const TempFolder temp;
    const juce::File playing = writeRampWav (temp.file ("playing.wav"), 64, 1000.0, 1);
    const juce::File later = temp.file ("later.wav");
    KovraAudioProcessor p { false };
    int decodes = 0;
};

TEST (ActivateSlot, ASlotThatNowNamesAMissingFileGetsNothingOfTheFileDecodedForIt)
{
    SwitchingDuringDecode rig;
    // After the first decode, slot 1 names a file that was never written.
    rig.switchDuringDecodes (1, false);

    // Activation ends with the missing-file error, and the audio already decoded is not installed.
    EXPECT_EQ (rig.p.activateSlot (1).getErrorMessage(), fileMissing);
    rig.expectSlot0StillPlays();
}

TEST (ActivateSlot, ASlotThatChangesOnceIsInstalledWithItsNewFile)
{
    SwitchingDuringDecode rig;
    rig.switchDuringDecodes (1, true);

    EXPECT_TRUE (rig.p.activateSlot (1).wasOk());
    // One decode of "later.wav", whose audio is dropped after the switch, then one of
    // "switched1.wav", which is installed.
    EXPECT_EQ (rig.decodes, 2);
    EXPECT_EQ (rig.p.activeSlot.load(), 1);
    EXPECT_EQ (activePath (rig.p), rig.temp.file ("switched1.wav").getFullPathName());
}

TEST (ActivateSlot, ASlotThatChangesDuringEveryDecodeIsTriedTwiceThenReported)
{
    SwitchingDuringDecode rig;
    // Every decode switches the slot, so it never settles.
    rig.switchDuringDecodes (20, true);

    EXPECT_EQ (rig.p.activateSlot (1).getErrorMessage(), slotChanged);
    // Two attempts, then `slotChanged` is reported, and slot 0 keeps playing.
    EXPECT_EQ (rig.decodes, 2);
    rig.expectSlot0StillPlays();
}
} // namespace
