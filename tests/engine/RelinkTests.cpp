#include "engine/KovraAudioProcessor.h"
#include "tests/support/Fixtures.h"
#include "tests/support/SessionFixtures.h"
#include "tests/support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using kovra::test::sessionOfFiles;
using kovra::test::sessionText;
using kovra::test::TempFolder;
using kovra::test::writeRampWav;

/** Stores a copy of preset as local preset index of the full document root. */
void addPreset (juce::XmlElement& root, int index, const juce::XmlElement& preset)
{
    auto* list = root.getChildByName ("LocalPresets");
    if (list == nullptr)
        list = root.createNewChildElement ("LocalPresets");
    auto* slot = list->createNewChildElement ("Slot");
    slot->setAttribute ("index", index);
    slot->addChildElement (new juce::XmlElement (preset));
}

// Appends to one FileAliases list, creating it on first use, so repeated calls add entries side by
// side.
void addAlias (juce::XmlElement& root, const juce::String& path, const juce::String& name)
{
    auto* list = root.getChildByName ("FileAliases");
    if (list == nullptr)
        list = root.createNewChildElement ("FileAliases");
    auto* alias = list->createNewChildElement ("Alias");
    alias->setAttribute ("path", path);
    alias->setAttribute ("name", name);
}

// Keeps only the paths, in the order getMissingFiles returned them, so the order itself can be
// compared.
juce::StringArray pathsOf (const std::vector<FileMetadata>& list)
{
    juce::StringArray paths;
    for (const auto& entry : list)
        paths.add (entry.path);
    return paths;
}

TEST (MissingFiles, ListsEachUnreadablePathOnceSortedAcrossBankKickAndPresets)
{
    TempFolder temp;
    const auto present = writeRampWav (temp.file ("present.wav"), 64, 1000.0, 1).getFullPathName();
    const auto absent = temp.file ("absent.wav").getFullPathName();
    const auto capital = temp.file ("Zeta.wav").getFullPathName();
    const auto folder = temp.file ("folder.wav");
    ASSERT_TRUE (folder.createDirectory());
    const auto fifo = temp.file ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // The empty path is expected to be left out. A directory, a relative name not found in the
    // working directory and a FIFO are all expected to count as missing.
    auto root = sessionOfFiles ({ present, absent, "", "relative.wav", folder.getFullPathName() }, absent);
    const auto preset = sessionOfFiles ({ absent, capital, fifo.getFullPathName() }, absent);
    // The same preset goes into three slots and also names absent as its kick, yet absent must
    // appear in the list only once.
    for (int index : { 0, 3, 9 })
        addPreset (*root, index, *preset);

    KovraAudioProcessor p (false);
    p.applyStateXml (*root, true, nullptr);

    // Capitals sort before small letters, so "Zeta" comes before the other names of its folder.
    const juce::StringArray expected { capital, absent, fifo.getFullPathName(), folder.getFullPathName(), "relative.wav" };
    // Joining into one string compares the order too. relative.wav comes last because every
    // absolute path begins with '/', which sorts before letters.
    EXPECT_EQ (pathsOf (p.getMissingFiles()).joinIntoString ("\n"), expected.joinIntoString ("\n"));
}

// A relative path is read from the working directory, in the session and in its presets alike.
TEST (MissingFiles, ARelativePathInAPresetIsFoundWhereItLoadsFrom)
{
    TempFolder temp;
    writeRampWav (temp.file ("here.wav"), 64, 1000.0, 1);
    const auto before = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (temp.get().setAsCurrentWorkingDirectory());

    // here.wav exists only relative to the temporary working directory set above.
    auto root = sessionOfFiles ({ "here.wav" });
    addPreset (*root, 2, *sessionOfFiles ({ "here.wav", "gone.wav" }, "here.wav"));
    KovraAudioProcessor p (false);
    p.applyStateXml (*root, true, nullptr);
    const auto missing = pathsOf (p.getMissingFiles());
    // The working directory is restored before any ASSERT can return early, so a failure never
    // leaves the temporary folder as the current directory.
    before.setAsCurrentWorkingDirectory();

    ASSERT_NE (ProcessorProbe::samples (p)[0], nullptr);
    // The preset's here.wav resolves like the bank's did, so only gone.wav is reported.
    EXPECT_EQ (missing, juce::StringArray { "gone.wav" });
}

TEST (MissingFiles, CarrySizeAndLengthLearnedFromEarlierDocuments)
{
    TempFolder temp;
    const auto moved = temp.file ("moved.wav").getFullPathName();

    auto described = sessionOfFiles ({ moved });
    // 123456789012 does not fit in 32 bits, so this also checks that the size survives as a 64-bit
    // value.
    described->getChildByName ("File")->setAttribute ("fileBytes", "123456789012");
    described->getChildByName ("File")->setAttribute ("durationSeconds", 2.5);

    KovraAudioProcessor p (false);
    p.applyStateXml (*described, true, nullptr);
    // This document names the file only as the kick and gives no metadata, so the size and length
    // must come from the earlier document.
    p.applyStateXml (*sessionOfFiles ({}, moved), true, nullptr);

    const auto missing = p.getMissingFiles();
    ASSERT_EQ (missing.size(), 1u);
    EXPECT_EQ (missing[0].path, moved);
    EXPECT_EQ (missing[0].fileBytes, 123456789012);
    EXPECT_EQ (missing[0].durationSeconds, 2.5);

    // A path that no document has described reports zero size and zero length.
    p.applyStateXml (*sessionOfFiles ({ temp.file ("unknown.wav").getFullPathName() }), true, nullptr);
    ASSERT_EQ (p.getMissingFiles().size(), 1u);
    EXPECT_EQ (p.getMissingFiles()[0].fileBytes, 0);
    EXPECT_EQ (p.getMissingFiles()[0].durationSeconds, 0.0);
}

/** A session that refers to one missing file everywhere a file can be named. */
struct RelinkFixture : testing::Test
{
    void SetUp() override
    {
        // The two old paths differ only in case, and neither file is written, so both are missing.
        // The replacement holds 300 frames at 1000 Hz over two channels, which is 0.3 s.
        oldPath = temp.file ("old/Loop.wav").getFullPathName();
        caseTwin = temp.file ("old/LOOP.wav").getFullPathName();
        present = writeRampWav (temp.file ("present.wav"), 64, 1000.0, 1);
        ASSERT_TRUE (temp.file ("new").createDirectory());
        replacement = writeRampWav (temp.file ("new/found.wav"), 300, 1000.0, 2);

        // Bank slots 0 to 2 hold oldPath, caseTwin and present, and the kick is oldPath.
        auto root = sessionOfFiles ({ oldPath, caseTwin, present.getFullPathName() }, oldPath);
        root->setAttribute ("editedSlot", 0);
        addAlias (*root, caseTwin, "Twin alias");

        auto preset = sessionOfFiles ({ oldPath }, oldPath);
        // The preset's raw sample attribute also names oldPath, so the test can check that stored
        // preset state is rewritten as well as its loaded instance.
        preset->setAttribute ("sample", oldPath);
        addPreset (*root, 2, *preset);
        addPreset (*root, 7, *preset);

        p.applyStateXml (*root, true, nullptr);

        // One edit creates an undo step, so each test can see whether relinking kept or dropped
        // the history.
        p.beginEditTransaction();
        p.setMatrixCell (3, 5, 1);
        p.endEditTransaction();
        ASSERT_TRUE (p.hasUndoStep());
    }

    TempFolder temp;
    juce::String oldPath, caseTwin;
    juce::File present, replacement;
    KovraAudioProcessor p { false };
};

TEST_F (RelinkFixture, AFailingPairChangesNothing)
{
    const auto notWav = temp.file ("new/found.aiff");
    // A valid WAV's bytes are copied under a name that does not end in .wav.
    ASSERT_TRUE (replacement.copyFileTo (notWav));
    const auto garbage = temp.file ("new/garbage.wav");
    ASSERT_TRUE (garbage.replaceWithText ("not audio"));
    const auto absentWav = temp.file ("new/absent.wav");

    // The session text and load counter are snapshots, to show that a failed relink changes
    // neither.
    const auto before = sessionText (p);
    const int counter = p.stateLoadCounter.load();
    // The flag is set so that a failed relink can be seen to leave it alone.
    p.demoFilesMissing.store (true);

    for (const auto& bad : { notWav, garbage, absentWav, temp.file ("new") })
    {
        // The good pair comes first in the map's order, so it was decoded before the failure.
        const std::map<juce::String, juce::File> pairs { { caseTwin, replacement }, { oldPath, bad } };
        const auto result = p.relinkFiles (pairs);

        // The error names the replacement that failed, not the path it was meant to replace.
        EXPECT_EQ (result.getErrorMessage(), "WAV missing or unreadable: " + bad.getFullPathName());
        EXPECT_EQ (sessionText (p), before);
        EXPECT_TRUE (p.hasUndoStep());
        EXPECT_EQ (p.stateLoadCounter.load(), counter);
        EXPECT_TRUE (p.demoFilesMissing.load());
    }
}

TEST_F (RelinkFixture, RewritesEveryReferenceAndReloads)
{
    // The transport is running before the relink, so the later check shows that reloading does not
    // stop it.
    p.playing.store (true);
    p.demoFilesMissing.store (true);
    p.demoStatus = "DemoSamples folder not found.";
    const int counter = p.stateLoadCounter.load();
    const auto newPath = replacement.getFullPathName();

    ASSERT_TRUE (p.relinkFiles ({ { oldPath, replacement } }).wasOk());

    const auto text = sessionText (p);
    // No quoted attribute anywhere in the serialised session may still hold the old path.
    EXPECT_FALSE (text.contains ("\"" + oldPath + "\"")) << text;

    // The alias spelled in another case names the same file and moves; the bank path in
    // that spelling is another file on this system and stays.
    EXPECT_EQ (p.findFileAlias (newPath), "Twin alias");
    EXPECT_EQ (p.findFileAlias (caseTwin), "");
    // Slot 0 takes the new path, slot 1 keeps caseTwin, and slot 2 is untouched.
    EXPECT_EQ (p.getSamplePaths(), (juce::StringArray { newPath, caseTwin, present.getFullPathName() }));
    EXPECT_EQ (p.getKickInfo().path, newPath);
    ASSERT_NE (p.getKickInfo().kick, nullptr);

    const auto document = p.createStateXml (true);
    const auto* file = document->getChildByName ("File");
    EXPECT_EQ (file->getStringAttribute ("fileBytes"), juce::String (replacement.getSize()));
    // The stored metadata comes from the replacement: 300 frames / 1000 Hz = 0.3 s.
    EXPECT_EQ (file->getDoubleAttribute ("durationSeconds"), 0.3);

    // The slot that was missing is loaded now and, with nothing playing it, activated.
    EXPECT_EQ (p.loadedSlotsMask.load(), 0b101u);
    ASSERT_NE (p.getActiveSample(), nullptr);
    EXPECT_EQ (p.getActiveSample()->path, newPath);

    // The relink is not undoable, and the edit made in SetUp is gone from the history.
    EXPECT_FALSE (p.hasUndoStep());
    EXPECT_FALSE (p.hasRedoStep());
    EXPECT_TRUE (p.playing.load());
    EXPECT_EQ (p.stateLoadCounter.load(), counter + 1);
    EXPECT_FALSE (p.demoFilesMissing.load());
    EXPECT_TRUE (p.demoStatus.isEmpty());

    // Presets 2 and 7 each hold a one-slot bank whose slot, kick and raw sample attribute must all
    // now name the replacement.
    for (const int index : { 2, 7 })
    {
        const auto& instance = ProcessorProbe::localPresetInstances (p)[(size_t) index];
        ASSERT_NE (instance, nullptr) << index;
        EXPECT_EQ (instance->getSamplePaths(), juce::StringArray (newPath)) << index;
        EXPECT_EQ (instance->loadedSlotsMask.load(), 1u) << index;
        EXPECT_EQ (instance->getKickInfo().path, newPath) << index;
        EXPECT_EQ (ProcessorProbe::localPresets (p)[index].state->getStringAttribute ("sample"), newPath) << index;
    }
    // Only the case twin, which this relink did not cover, remains missing.
    EXPECT_TRUE (p.getMissingFiles().size() == 1 && p.getMissingFiles()[0].path == caseTwin);
}

TEST_F (RelinkFixture, AStoppedTransportStaysStopped)
{
    // A relink does not start playback that was stopped before it.
    ASSERT_TRUE (p.relinkFiles ({ { oldPath, replacement } }).wasOk());
    EXPECT_FALSE (p.playing.load());
}
TEST (Relink, EveryReferenceToTheNewFileSharesTheSampleDecodedForTheCheck)
{
    const TempFolder temp;
    const auto oldPath = temp.file ("gone.wav").getFullPathName();
    const auto otherOld = temp.file ("lost.wav").getFullPathName();
    const auto replacement = writeRampWav (temp.file ("new.wav"), 64, 1000.0, 1);
    KovraAudioProcessor p (false);
    // Slots 0 and 2 share oldPath, slot 1 holds otherOld, and both pairs map to the same
    // replacement.
    p.applyStateXml (*sessionOfFiles ({ oldPath, otherOld, oldPath }, oldPath), true, nullptr);

    ASSERT_TRUE (p.relinkFiles ({ { oldPath, replacement }, { otherOld, replacement } }).wasOk());

    ASSERT_EQ (ProcessorProbe::samples (p).size(), 3u);
    ASSERT_NE (ProcessorProbe::samples (p)[0], nullptr);
    // Pointer equality shows that the file was decoded once and shared by every slot and by the
    // kick.
    EXPECT_EQ (ProcessorProbe::samples (p)[1], ProcessorProbe::samples (p)[0]);
    EXPECT_EQ (ProcessorProbe::samples (p)[2], ProcessorProbe::samples (p)[0]);
    EXPECT_EQ (p.getKickInfo().kick, ProcessorProbe::samples (p)[0]);
    // The decodes kept for the readability check are released once the relink is done.
    EXPECT_TRUE (ProcessorProbe::decodedForRead (p).empty());
}

// A session read while its active file was missing has no active slot; relinking it activates
// the slot its document named, as reading it with the file in place does, whatever the edited
// slot and the file sequence.
TEST (Relink, ActivatesTheSlotTheSessionNamedActive)
{
    const TempFolder temp;
    const auto first = writeRampWav (temp.file ("first.wav"), 64, 1000.0, 1);
    const auto gone = temp.file ("gone.wav").getFullPathName();
    const auto found = writeRampWav (temp.file ("found.wav"), 64, 1000.0, 1);

    for (const bool fileSequence : { false, true })
    {
        SCOPED_TRACE (fileSequence ? "file sequence on" : "file sequence off");
        auto document = sessionOfFiles ({ first.getFullPathName(), gone });
        document->setAttribute ("activeSlot", 1);
        document->setAttribute ("editedSlot", 0);
        document->createNewChildElement ("FileSequence")->setAttribute ("enabled", fileSequence ? 1 : 0);
        KovraAudioProcessor p (false);
        p.applyStateXml (*document, true, nullptr);
        // The active slot's file is missing, so reading the session leaves no slot active.
        ASSERT_EQ (p.activeSlot.load(), -1);

        ASSERT_TRUE (p.relinkFiles ({ { gone, found } }).wasOk());
        EXPECT_EQ (p.activeSlot.load(), 1);
        ASSERT_NE (p.getActiveSample(), nullptr);
        EXPECT_EQ (p.getActiveSample()->path, found.getFullPathName());
    }
}
} // namespace
