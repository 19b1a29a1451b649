/*
 * Tests the processor's demo path. startDemoSession picks a samples folder from a folder beside
 * the program and a preference remembered under a home folder. loadDemoDocument checks an embedded
 * preset and resolves its bare WAV names against that folder. setDemoSamplesFolder lets the user
 * choose a folder and remembers it. The helpers build temporary folders of links to the real demo
 * WAVs, read and write the preference file, and leave an undo step. Results are read from
 * demoStatus, demoFilesMissing, demoSamplesFolder, stateLoadCounter and ProcessorProbe accessors.
 */
#include "engine/KovraAudioProcessor.h"
#include "tests/support/Fixtures.h"
#include "tests/support/SessionFixtures.h"
#include "tests/support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <sys/stat.h>

namespace
{
using kovra::test::sessionText;
using kovra::test::TempFolder;
using Environment = KovraAudioProcessor::DemoEnvironment;

// Expected returns from the loader and folder chooser; the tests compare them as whole strings.
const juce::String incompleteMessage = "This folder does not contain all the demo WAVs. Choose the DemoSamples folder supplied with Kovra.";
const juce::String notSavedMessage = "Demo loaded, but the samples folder preference could not be saved.";

// The real shipped folder, as named by the KOVRA_DEMO_SAMPLES_DIR macro; other tests build their
// folders from its WAVs.
juce::File realDemoSamples() { return juce::File (KOVRA_DEMO_SAMPLES_DIR); }

/** Fills folder with links to the real demo WAVs, leaving out the one named without. */
juce::File demoFolder (const juce::File& folder, const juce::String& without = {})
{
    EXPECT_TRUE (folder.createDirectory());
    for (const auto& wav : realDemoSamples().findChildFiles (juce::File::findFiles, false, "*.wav"))
    {
        if (wav.getFileName() != without)
        {
            // Symbolic links give each temporary folder the real WAV contents without copying
            // them; the true argument replaces a link that already exists.
            EXPECT_TRUE (wav.createSymbolicLink (folder.getChildFile (wav.getFileName()), true));
        }
    }
    return folder;
}

juce::File preferenceFile (const juce::File& home)
{
    // The path comes only from home, so each test case can isolate its preference by using its own
    // home folder.
    return KovraAudioProcessor::demoPreferenceOptions (home).getDefaultFile();
}

void remember (const juce::File& home, const juce::String& folder)
{
    juce::PropertiesFile preferences (KovraAudioProcessor::demoPreferenceOptions (home));
    // The key is the same one that remembered() reads back after setDemoSamplesFolder.
    preferences.setValue ("demoSamplesFolder", folder);
    ASSERT_TRUE (preferences.saveIfNeeded());
}

juce::String remembered (const juce::File& home)
{
    return juce::PropertiesFile (KovraAudioProcessor::demoPreferenceOptions (home)).getValue ("demoSamplesFolder");
}

/** A session with an undo step, so a load that should change nothing visibly keeps it. */
void makeUndoStep (KovraAudioProcessor& p)
{
    // The edit is wrapped in one transaction so it becomes a single undo step. A successful demo
    // load clears that step; a refused load must leave it.
    p.beginEditTransaction();
    p.setMatrixCell (2, 9, 4);
    p.endEditTransaction();
    ASSERT_TRUE (p.hasUndoStep());
}

//==============================================================================
TEST (DemoSession, ThePreferenceFileLivesUnderConfigInTheHomeFolder)
{
    // The preference sits at home/.config/<vendor folder>/KovraDemo.settings, built from the home
    // path and not from the real user folder.
    EXPECT_EQ (preferenceFile (juce::File ("/home/someone")).getFullPathName(), "/home/someone/.config/Velq/KovraDemo.settings");

    const auto options = KovraAudioProcessor::demoPreferenceOptions (juce::File ("/h"));
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_FALSE (options.commonToAllUsers);
    // The 3000 ms deferred-save delay does not slow these tests, because remember() saves
    // explicitly through saveIfNeeded.
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
}

TEST (DemoSession, StartUpDecisionTable)
{
    TempFolder temp;
    // complete has every WAV and partial lacks shuffle-2bar.wav. absent and gone/Drums are never
    // created, while chosen/Drums is a complete folder under a name other than DemoSamples.
    const auto complete = demoFolder (temp.file ("complete/DemoSamples"));
    demoFolder (temp.file ("partial/DemoSamples"), "shuffle-2bar.wav");
    const auto partial = temp.file ("partial/DemoSamples");
    const auto absent = temp.file ("absent/DemoSamples");
    const auto rememberedComplete = demoFolder (temp.file ("chosen/Drums"));
    const auto rememberedAbsent = temp.file ("gone/Drums");

    enum Remembered { none, relative, absoluteComplete, absoluteAbsent };
    struct Case
    {
        juce::File beside;
        Remembered remembered;
        juce::File expectedFolder;
        bool expectedMissing;
    };

    // A complete folder beside the program wins over any remembered choice. Otherwise an absolute
    // remembered folder is used even when it does not exist, and a relative value such as "Drums"
    // is ignored. For example, partial with absoluteComplete gives chosen/Drums with nothing
    // missing, and partial with absoluteAbsent gives gone/Drums with files missing.
    const Case cases[] = {
        { complete, none, complete, false },
        { complete, relative, complete, false },
        { complete, absoluteComplete, complete, false },
        { complete, absoluteAbsent, complete, false },
        { partial, none, partial, true },
        { partial, relative, partial, true },
        { partial, absoluteComplete, rememberedComplete, false },
        { partial, absoluteAbsent, rememberedAbsent, true },
        { absent, none, absent, true },
        { absent, relative, absent, true },
        { absent, absoluteComplete, rememberedComplete, false },
        { absent, absoluteAbsent, rememberedAbsent, true },
    };

    int index = 0;
    for (const auto& c : cases)
    {
        // A fresh home for each case keeps one case's preference from reaching the next.
        const auto home = temp.file ("home" + juce::String (index++));
        ASSERT_TRUE (home.createDirectory());
        if (c.remembered == relative)
            remember (home, "Drums");
        if (c.remembered == absoluteComplete)
            remember (home, rememberedComplete.getFullPathName());
        if (c.remembered == absoluteAbsent)
            remember (home, rememberedAbsent.getFullPathName());

        const auto preferences = preferenceFile (home);
        // The preference's contents and timestamp are captured so the test can show that start-up
        // only reads it.
        const auto preferencesBefore = preferences.existsAsFile() ? preferences.loadFileAsString() : juce::String();
        const auto writtenBefore = preferences.getLastModificationTime();

        KovraAudioProcessor p (false);
        // The second member is the parent folder; the expected folder is its DemoSamples child,
        // for example absent/DemoSamples.
        p.startDemoSession ({ home, c.beside.getParentDirectory() });

        const auto where = c.beside.getFullPathName() + " / remembered " + juce::String ((int) c.remembered);
        // Even when files are missing, start-up sets no status text and still loads the demo
        // preset, its 17 local presets and one state load.
        EXPECT_EQ (p.demoStatus, "") << where;
        EXPECT_EQ (p.demoFilesMissing.load(), c.expectedMissing) << where;
        EXPECT_EQ (p.demoSamplesFolder, c.expectedFolder) << where;
        EXPECT_EQ (ProcessorProbe::globalPresetName (p), "Demo") << where;
        EXPECT_EQ (p.stateLoadCounter.load(), 1) << where;
        EXPECT_EQ (ProcessorProbe::localPresets (p).size(), 17u) << where;

        // Start-up never creates a preference file when none was remembered.
        EXPECT_EQ (preferences.existsAsFile(), c.remembered != none) << where;
        if (c.remembered != none)
        {
            EXPECT_EQ (preferences.loadFileAsString(), preferencesBefore) << where;
            EXPECT_EQ (preferences.getLastModificationTime(), writtenBefore) << where;
        }
    }
}

TEST (DemoSession, APrimaryInstanceStartsWithTheDemoAndASecondaryDoesNot)
{
    // With the constructor flag set, the demo loads during construction and leaves no undo step.
    // Without it, nothing is loaded and no folder is chosen.
    KovraAudioProcessor primary (true);
    EXPECT_EQ (ProcessorProbe::globalPresetName (primary), "Demo");
    EXPECT_EQ (primary.stateLoadCounter.load(), 1);
    EXPECT_EQ (primary.demoStatus, "");
    EXPECT_FALSE (primary.hasUndoStep());

    KovraAudioProcessor secondary (false);
    EXPECT_EQ (ProcessorProbe::globalPresetName (secondary), "");
    EXPECT_EQ (secondary.stateLoadCounter.load(), 0);
    EXPECT_EQ (secondary.demoSamplesFolder, juce::File());
    EXPECT_EQ (ProcessorProbe::samplePaths (secondary).size(), 0u);
}

//==============================================================================
TEST (DemoLoader, RefusedDocumentsChangeNothing)
{
    struct Case
    {
        const char* document;
        const char* message;
    };
    // Refusal reasons, in order: the document is not XML, has the wrong root or lacks a Step; its
    // version is newer or legacy; it has a rebuildFileTrajectory mark; it uses an absolute or ~
    // path in File, sample or Alias; it has a path that climbs out of the folder, even inside a
    // nested local preset; or it names a WAV missing from the empty folder.
    const Case cases[] = {
        { "this is not XML", "Invalid embedded demo preset." },
        { "<Session version=\"28\"><Step/></Session>", "Invalid embedded demo preset." },
        { "<Kovra version=\"28\"><File path=\"a.wav\"/></Kovra>", "Invalid embedded demo preset." },
        { "<Kovra version=\"29\"><Step/></Kovra>", "This preset requires a newer version of Kovra." },
        { "<Kovra version=\"26\"><Step/></Kovra>", "Legacy preset: use the archived normalizer, then load the normalized preset." },
        { "<Kovra version=\"28\" rebuildFileTrajectory=\"1\"><Step/></Kovra>", "This preset still contains legacy data. Use the archived normalizer first." },
        { "<Kovra version=\"28\"><Step/><File path=\"/loops/a.wav\"/></Kovra>", "Embedded demo preset must use relative WAV paths." },
        { "<Kovra version=\"28\" sample=\"/loops/a.wav\"><Step/></Kovra>", "Embedded demo preset must use relative WAV paths." },
        { "<Kovra version=\"28\"><Step/><FileAliases><Alias path=\"~/a.wav\" name=\"A\"/></FileAliases></Kovra>",
          "Embedded demo preset must use relative WAV paths." },
        { "<Kovra version=\"28\"><Step/><File path=\"../a.wav\"/></Kovra>", "Embedded demo WAV path is outside the samples folder." },
        { "<Kovra version=\"28\"><Step/><Kick path=\"sub/../../a.wav\"/></Kovra>", "Embedded demo WAV path is outside the samples folder." },
        { "<Kovra version=\"28\"><Step/><LocalPresets><Slot index=\"1\"><Kovra version=\"28\"><File path=\"../../x.wav\"/>"
          "</Kovra></Slot></LocalPresets></Kovra>",
          "Embedded demo WAV path is outside the samples folder." },
        { "<Kovra version=\"28\"><Step/><File path=\"absent.wav\"/></Kovra>", incompleteMessage.toRawUTF8() },
    };

    TempFolder temp;
    const auto folder = temp.file ("samples");
    ASSERT_TRUE (folder.createDirectory());

    KovraAudioProcessor p (false);
    makeUndoStep (p);
    // Non-default status and missing flag show that no refusal resets them.
    p.demoStatus = "earlier";
    p.demoFilesMissing.store (true);
    const auto before = sessionText (p);

    for (const auto& c : cases)
    {
        EXPECT_EQ (p.loadDemoDocument (c.document, folder, true), c.message) << c.document;
        EXPECT_EQ (sessionText (p), before) << c.document;
        EXPECT_TRUE (p.hasUndoStep()) << c.document;
        // A counter of 0 and an empty demoSamplesFolder show the refused document was never
        // applied.
        EXPECT_EQ (p.stateLoadCounter.load(), 0) << c.document;
        EXPECT_EQ (p.demoSamplesFolder, juce::File()) << c.document;
        EXPECT_TRUE (p.demoFilesMissing.load()) << c.document;
        EXPECT_EQ (p.demoStatus, "earlier") << c.document;
    }
}

TEST (DemoLoader, ResolvesBareNamesInsideTheFolderAtEveryDepth)
{
    TempFolder temp;
    const auto folder = temp.file ("samples");
    ASSERT_TRUE (folder.createDirectory());
    const auto a = kovra::test::writeRampWav (folder.getChildFile ("a.wav"), 64, 1000.0, 1);
    const auto b = kovra::test::writeRampWav (folder.getChildFile ("b.wav"), 64, 1000.0, 1);

    // The document mixes a top-level sample, an alias to an absent file, a Kick path that climbs
    // back into the folder, an empty File slot, one Step and a version-27 nested preset, so each
    // resolution rule is exercised in one load.
    const juce::String document =
        "<Kovra version=\"28\" sample=\"a.wav\" globalPresetName=\"Mine\">"
        "<FileAliases><Alias path=\"a.wav\" name=\"Alpha\"/><Alias path=\"gone.wav\" name=\"Gone\"/></FileAliases>"
        "<Kick path=\"sub/../b.wav\"/><File path=\"a.wav\"/><File path=\"\"/><Step cell=\"5\"/>"
        "<LocalPresets><Slot index=\"4\"><Kovra version=\"27\" sample=\"b.wav\"><File path=\"b.wav\"/></Kovra></Slot></LocalPresets>"
        "</Kovra>";

    KovraAudioProcessor p (false);
    makeUndoStep (p);

    // An alias to an absent file does not make the folder incomplete: it names no sound.
    ASSERT_EQ (p.loadDemoDocument (document, folder, true), "");

    // The empty File path stays an empty slot instead of resolving to the folder itself.
    EXPECT_EQ (p.getSamplePaths(), (juce::StringArray { a.getFullPathName(), "" }));
    // Mask 1 means only slot 0 holds audio, because the second File entry is empty.
    EXPECT_EQ (p.loadedSlotsMask.load(), 1u);
    // sub/../b.wav resolves to b.wav inside the folder even though sub does not exist.
    EXPECT_EQ (p.getKickInfo().path, b.getFullPathName());
    EXPECT_NE (p.getKickInfo().kick, nullptr);
    EXPECT_EQ (p.findFileAlias (a.getFullPathName()), "Alpha");
    EXPECT_EQ (p.findFileAlias (folder.getChildFile ("gone.wav").getFullPathName()), "Gone");
    // Paths inside nested local presets are rewritten to full paths as well, not only those at the
    // top level.
    EXPECT_EQ (ProcessorProbe::localPresets (p)[4].state->getStringAttribute ("sample"), b.getFullPathName());
    EXPECT_EQ (ProcessorProbe::localPresets (p)[4].state->getChildByName ("File")->getStringAttribute ("path"), b.getFullPathName());
    // The document's own globalPresetName "Mine" is replaced by "Demo".
    EXPECT_EQ (ProcessorProbe::globalPresetName (p), "Demo");
    EXPECT_EQ (p.cells[0].load(), 5);
    EXPECT_FALSE (p.hasUndoStep());
    EXPECT_EQ (p.stateLoadCounter.load(), 1);
    EXPECT_EQ (p.demoSamplesFolder, folder);
    EXPECT_FALSE (p.demoFilesMissing.load());
}

// A directory and a named pipe carrying .wav names count as missing files, the same as a name with
// nothing on disk.
TEST (DemoLoader, AnythingButARegularFileCountsAsMissing)
{
    TempFolder temp;
    const auto folder = temp.file ("samples");
    ASSERT_TRUE (folder.getChildFile ("dir.wav").createDirectory());
    ASSERT_EQ (::mkfifo (folder.getChildFile ("fifo.wav").getFullPathName().toRawUTF8(), 0600), 0);

    for (const char* name : { "dir.wav", "fifo.wav", "absent.wav" })
    {
        const auto document = juce::String ("<Kovra version=\"28\"><Step/><File path=\"") + name + "\"/></Kovra>";

        KovraAudioProcessor p (false);
        // With the check flag true, a missing file refuses the load. With it false, the load goes
        // ahead, marks files missing and leaves the slot empty.
        EXPECT_EQ (p.loadDemoDocument (document, folder, true), incompleteMessage) << name;
        ASSERT_EQ (p.loadDemoDocument (document, folder, false), "") << name;
        EXPECT_TRUE (p.demoFilesMissing.load()) << name;
        EXPECT_EQ (p.loadedSlotsMask.load(), 0u) << name;
    }
}

//==============================================================================
struct DemoFolderChoice : testing::Test
{
    // Starting from a nonexistent parent leaves nowhere/DemoSamples chosen and files marked
    // missing. The added undo step lets each test see whether the session was replaced.
    void SetUp() override
    {
        ASSERT_TRUE (home.createDirectory());
        p.startDemoSession ({ home, temp.file ("nowhere") });
        ASSERT_TRUE (p.demoFilesMissing.load());
        makeUndoStep (p);
    }

    // Declaration order matters: temp must exist before home is built from it.
    TempFolder temp;
    juce::File home = temp.file ("home");
    KovraAudioProcessor p { false };
};

TEST_F (DemoFolderChoice, AFileOrAnIncompleteFolderChangesNothing)
{
    const auto file = temp.file ("file.txt");
    ASSERT_TRUE (file.replaceWithText ("x"));
    const auto incomplete = demoFolder (temp.file ("incomplete"), "kick-one-shot.wav");
    remember (home, "/earlier/choice");
    const auto preferencesBefore = preferenceFile (home).loadFileAsString();
    const auto before = sessionText (p);

    // A plain file and a missing path get the same message; an existing folder that lacks a WAV
    // gets the incomplete message.
    const std::pair<juce::File, juce::String> cases[] = {
        { file, "Choose an existing demo samples folder." },
        { temp.file ("absent"), "Choose an existing demo samples folder." },
        { incomplete, incompleteMessage },
    };

    for (const auto& [folder, message] : cases)
    {
        // The program folder is empty because only the chosen folder is checked here.
        EXPECT_EQ (p.setDemoSamplesFolder (folder, { home, {} }), message) << folder.getFullPathName();
        EXPECT_EQ (sessionText (p), before);
        EXPECT_TRUE (p.hasUndoStep());
        EXPECT_EQ (p.stateLoadCounter.load(), 1);
        EXPECT_EQ (p.demoSamplesFolder, temp.file ("nowhere/DemoSamples"));
        // A refused choice must not touch the preference that was remembered earlier.
        EXPECT_EQ (preferenceFile (home).loadFileAsString(), preferencesBefore);
    }
}

TEST_F (DemoFolderChoice, TheRightFolderLoadsTheDemoAndIsRemembered)
{
    const auto chosen = demoFolder (temp.file ("chosen"));
    ProcessorProbe::globalPresetName (p) = "Mine";
    p.demoStatus = "DemoSamples folder not found.";

    EXPECT_EQ (p.setDemoSamplesFolder (chosen, { home, {} }), "");

    EXPECT_EQ (ProcessorProbe::globalPresetName (p), "Demo");
    EXPECT_FALSE (p.hasUndoStep());
    EXPECT_FALSE (p.hasRedoStep());
    EXPECT_FALSE (p.demoFilesMissing.load());
    EXPECT_EQ (p.demoStatus, "");
    EXPECT_EQ (p.demoSamplesFolder, chosen);
    // The counter reads 2 because SetUp's start-up load counts as the first.
    EXPECT_EQ (p.stateLoadCounter.load(), 2);
    // The choice is stored as a full path, which start-up later honours as an absolute remembered
    // folder.
    EXPECT_EQ (remembered (home), chosen.getFullPathName());
}

TEST_F (DemoFolderChoice, AnUnwritablePreferenceStillLoadsTheDemo)
{
    // Root may write into read-only folders, so the preference folder is blocked by a file.
    ASSERT_TRUE (home.getChildFile (".config").createDirectory());
    // A plain file where the preference folder should be makes saving fail, which a permission
    // change would not do for root.
    ASSERT_TRUE (home.getChildFile (".config/Velq").replaceWithText ("in the way"));
    const auto chosen = demoFolder (temp.file ("chosen"));

    // The demo still loads; only the returned message reports that saving the preference failed.
    EXPECT_EQ (p.setDemoSamplesFolder (chosen, { home, {} }), notSavedMessage);
    EXPECT_EQ (ProcessorProbe::globalPresetName (p), "Demo");
    EXPECT_FALSE (p.demoFilesMissing.load());
    EXPECT_EQ (p.demoSamplesFolder, chosen);
    EXPECT_EQ (p.stateLoadCounter.load(), 2);
}

//==============================================================================
TEST (DemoDocument, HoldsTheShippedSessionInBareFileNames)
{
    const auto file = realDemoSamples().getSiblingFile ("demo_preset.kovra");
    const auto text = file.loadFileAsString();
    // The exact header bytes, CRLF line endings included, are pinned so the shipped file keeps
    // this form.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Kovra "));

    const auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Kovra");
    EXPECT_EQ (root->getIntAttribute ("version"), 28);
    EXPECT_FALSE (root->getBoolAttribute ("triplet"));
    EXPECT_TRUE (KovraAudioProcessor::checkPresetCompatibility (*root).wasOk());

    // Empty File paths are skipped, so seven real bank entries are counted.
    int bankFiles = 0;
    for (const auto* child : root->getChildWithTagNameIterator ("File"))
        bankFiles += child->getStringAttribute ("path").isNotEmpty() ? 1 : 0;
    EXPECT_EQ (bankFiles, 7);
    EXPECT_EQ (root->getChildByName ("FileAliases")->getNumChildElements(), 3);

    // Seventeen distinct indices running from 0 to 16 means every slot in that range is filled;
    // both preset versions 27 and 28 must appear.
    std::set<int> indices, versions;
    for (const auto* slot : root->getChildByName ("LocalPresets")->getChildIterator())
    {
        const auto* session = slot->getChildByName ("Kovra");
        ASSERT_NE (session, nullptr);
        indices.insert (slot->getIntAttribute ("index"));
        versions.insert (session->getIntAttribute ("version"));
        EXPECT_TRUE (slot->getStringAttribute ("name").isNotEmpty());
    }
    EXPECT_EQ (indices.size(), 17u);
    EXPECT_EQ (*indices.begin(), 0);
    EXPECT_EQ (*indices.rbegin(), 16);
    EXPECT_EQ (versions, (std::set<int> { 27, 28 }));

    std::set<juce::String> bank, kicks;
    // std::function lets the lambda call itself to visit every nested element. Every path or
    // sample must be a bare name with no slash or backslash, and Kick names are kept apart from
    // bank names.
    std::function<void (const juce::XmlElement&)> collect = [&] (const juce::XmlElement& e)
    {
        for (const char* attribute : { "path", "sample" })
            if (const auto value = e.getStringAttribute (attribute); value.isNotEmpty())
            {
                EXPECT_FALSE (value.containsAnyOf ("/\\")) << value;
                (e.hasTagName ("Kick") ? kicks : bank).insert (value);
            }
        for (const auto* child : e.getChildIterator())
            collect (*child);
    };
    collect (*root);

    // Ten distinct bank names match the ten loops that the sample-folder test counts.
    EXPECT_EQ (bank.size(), 10u);
    EXPECT_EQ (kicks, std::set<juce::String> { "kick-one-shot.wav" });

    for (const auto& name : bank)
        EXPECT_NE (KovraAudioProcessor::loadSampleFile (realDemoSamples().getChildFile (name)), nullptr) << name;
    EXPECT_NE (KovraAudioProcessor::loadSampleFile (realDemoSamples().getChildFile ("kick-one-shot.wav")), nullptr);
}

TEST (DemoDocument, LoadsStrictlyBesideTheShippedSamplesAndAHostRestoreReplacesIt)
{
    TempFolder home;
    KovraAudioProcessor p (false);
    p.startDemoSession ({ home.get(), realDemoSamples().getParentDirectory() });

    EXPECT_EQ (p.demoStatus, "");
    EXPECT_FALSE (p.demoFilesMissing.load());
    EXPECT_EQ (p.demoSamplesFolder, realDemoSamples());
    EXPECT_EQ (ProcessorProbe::samplePaths (p).size(), 7u);
    // 0x7f has seven bits set, one loaded slot for each of the seven bank paths.
    EXPECT_EQ (p.loadedSlotsMask.load(), 0x7fu);
    EXPECT_NE (p.getKickInfo().kick, nullptr);
    EXPECT_EQ (ProcessorProbe::fileAliases (p).size(), 3u);
    EXPECT_TRUE (p.getMissingFiles().empty());
    EXPECT_FALSE (p.triplet.load());
    for (int index = 0; index <= 16; ++index)
        EXPECT_NE (ProcessorProbe::localPresetInstances (p)[(size_t) index], nullptr) << index;

    // The user's own project, restored by a host after start-up, replaces a demo whose
    // files were missing; the window must not offer the demo folder chooser over it.
    KovraAudioProcessor project (false);
    // A one-cell edit makes the host project differ from the default session.
    project.setMatrixCell (0, 7, 2);
    juce::MemoryBlock state;
    project.getStateInformation (state);

    KovraAudioProcessor restored (false);
    // This processor starts with a demo whose files are missing, as happens when the samples
    // folder was not found.
    restored.startDemoSession ({ home.get(), home.file ("nowhere") });
    ASSERT_TRUE (restored.demoFilesMissing.load());
    restored.demoStatus = "DemoSamples folder not found.";

    // A host restore counts as a second state load. It drops the demo preset name and clears the
    // missing flag and status, so the folder chooser is not offered over the user's project.
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.stateLoadCounter.load(), 2);
    EXPECT_EQ (ProcessorProbe::globalPresetName (restored), "");
    EXPECT_FALSE (restored.demoFilesMissing.load());
    EXPECT_EQ (restored.demoStatus, "");
}
} // namespace
