/*
 * Tests the session file functions against a real processor. These are save and load with
 * byte-identical round trips, refusals that leave the session, history and load counter untouched,
 * and saves that keep the old file when a write fails. Workspace export is compared sample by
 * sample with the processor's own render without the metronome. Collecting copies, renames
 * clashing names and rewrites file, kick and alias paths. The last test drives the editor's
 * buttons through injected dialogs. SessionRig builds the shared starting session, referencedPaths
 * walks a state document, and FileSizeLimit makes writes fail like a full disk.
 */
#include "editor/logic/SessionFiles.h"
#include "engine/KovraAudioProcessor.h"
#include "tests/editor/GestureRig.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace kovra;
using kovra::test::EditorRig;
using kovra::test::TempFolder;

namespace
{
/** A session with two loops, a kick and a stored local preset that refers to a third loop. */
struct SessionRig
{
    // Order matters here. loopC is loaded into slot 0 and stored as local preset 3 first, then
    // slot 0 is replaced by loopA. As a result, loopC is referenced only through the preset. The
    // history is cleared last, so each test starts with no undo step.
    SessionRig()
    {
        const auto src = folder.file ("src");
        src.createDirectory();
        loopA = test::writeRampWav (src.getChildFile ("a.wav"), 24000);
        loopB = test::writeDcWav (src.getChildFile ("b.wav"), 12000);
        loopC = test::writeRampWav (src.getChildFile ("c.wav"), 6000);
        kick = test::writeDcWav (src.getChildFile ("kick.wav"), 2000);

        EXPECT_TRUE (processor.loadSlot (0, loopC, false).wasOk());
        EXPECT_TRUE (processor.activateSlot (0).wasOk());
        processor.storeLocalPreset (3);

        EXPECT_TRUE (processor.loadSlot (0, loopA, false).wasOk());
        EXPECT_TRUE (processor.loadSlot (1, loopB, false).wasOk());
        EXPECT_TRUE (processor.activateSlot (0).wasOk());
        EXPECT_TRUE (processor.loadKick (kick).wasOk());
        processor.setMatrixCell (5, 9, 4);
        processor.tempo.store (97.0);
        processor.clearEditHistory();
    }

    /** An edit that leaves an undo step, so tests see whether a load cleared the history. */
    void makeUndoStep()
    {
        processor.beginEditTransaction();
        processor.setMatrixCell (7, 3, 1);
        processor.endEditTransaction();
        // A fatal assertion in a helper returns only from makeUndoStep; the calling test goes on,
        // with the failure recorded.
        ASSERT_TRUE (processor.hasUndoStep());
    }

    TempFolder folder;
    juce::File loopA, loopB, loopC, kick;
    // Members are destroyed in reverse order, so the processor goes first and the temporary folder
    // with its WAV files goes last.
    KovraAudioProcessor processor { false };
};

/** Every File and Kick path of a document, nested presets included. */
juce::StringArray referencedPaths (const juce::XmlElement& root)
{
    juce::StringArray paths;
    // The lambda is held in a std::function captured by reference, so it can call itself for each
    // child element.
    std::function<void (const juce::XmlElement&)> visit = [&] (const juce::XmlElement& e)
    {
        // Duplicates are kept. A file used by two slots counts twice, which is why the collect
        // test expects six paths when slots 0 and 3 both hold loopA.
        if ((e.hasTagName ("File") || e.hasTagName ("Kick")) && e.getStringAttribute ("path").isNotEmpty())
            paths.add (e.getStringAttribute ("path"));
        for (const auto* child : e.getChildIterator())
            visit (*child);
    };
    visit (root);
    return paths;
}

/** Lowers the file size limit of this process, so the next write beyond it fails as on a full disk. */
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t bytes)
    {
        // SIGXFSZ is ignored, so a write past the limit fails with an error instead of ending the
        // test process with the signal.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft limit back.
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~FileSizeLimit()
    {
        // The limit is restored before the handler, the reverse of the constructor's order.
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};
} // namespace

TEST (SessionFiles, SaveThenLoadGivesTheByteIdenticalDocument)
{
    SessionRig rig;
    const auto saved = rig.folder.file ("first.kovra");
    EXPECT_EQ (session::saveSession (rig.processor, saved), "Preset saved: first.kovra.");
    // The file holds exactly the text sessionDocumentText produces for the same processor.
    EXPECT_EQ (saved.loadFileAsString(), session::sessionDocumentText (rig.processor));

    KovraAudioProcessor other (false);
    // The receiving processor gets an undo step first, so the load can be seen to clear the
    // history.
    other.beginEditTransaction();
    other.setMatrixCell (0, 1, 1);
    other.endEditTransaction();
    const int loads = other.stateLoadCounter.load();

    EXPECT_EQ (session::loadSession (other, saved), "Preset loaded: first.kovra.");
    // A successful load raises the load counter by exactly one.
    EXPECT_EQ (other.stateLoadCounter.load(), loads + 1);
    EXPECT_FALSE (other.hasUndoStep());
    EXPECT_TRUE (other.hasLocalPreset (3));
    EXPECT_EQ (other.getKickInfo().path, rig.kick.getFullPathName());

    const auto again = rig.folder.file ("again.kovra");
    session::saveSession (other, again);
    // A second save from the loaded processor matches byte for byte. The local preset, kick and
    // tempo thus survive the round trip.
    EXPECT_TRUE (again.hasIdenticalContentTo (saved));
}

TEST (SessionFiles, RefusedDocumentsLeaveTheSessionAsItWasAndSayWhy)
{
    SessionRig rig;
    // An undo step is made before the refusals, so each case can check that a refused load keeps
    // the history.
    rig.makeUndoStep();
    const auto before = session::sessionDocumentText (rig.processor);
    const int loads = rig.processor.stateLoadCounter.load();

    const juce::String declaresDtd = "Not loaded: the document declares a DTD or entities, which a Kovra session never does.";
    // The valid document is appended after each DTD declaration, so the declaration alone is what
    // gets refused.
    const juce::String valid = "<Kovra version=\"28\" tempo=\"150.0\"/>";

    // The result is Kovra, then 70 nested Deep elements, then Leaf: 72 levels in all.
    juce::String deep = "<Kovra version=\"28\">";
    for (int i = 0; i < 70; ++i)
        deep << "<Deep>";
    deep << "<Leaf/>";
    for (int i = 0; i < 70; ++i)
        deep << "</Deep>";
    deep << "</Kovra>";

    struct Case
    {
        const char* what;
        juce::String text;
        juce::String status;
    };

    // Each case pairs a document with its exact status. The cases cover DTD and entity
    // declarations (in either letter case), a wrong root, plain text, an empty file, versions 29
    // and 26, a nested preset marked as legacy, and excessive depth.
    const Case cases[] = {
        { "internal DTD", "<?xml version=\"1.0\"?><!DOCTYPE Kovra [<!ELEMENT Kovra ANY>]>" + valid, declaresDtd },
        { "entity declaration in any case", "<!doctype kovra [<!entity x \"y\">]>" + valid, declaresDtd },
        { "another root", "<Session version=\"28\"/>", "Not loaded: the file is an XML document with the root <Session>, not a Kovra session." },
        { "not XML", "this is not a session", "Not loaded: the file is plain text, not a Kovra session." },
        { "empty file", "", "Not loaded: the file is empty or unreadable." },
        { "newer version", "<Kovra version=\"29\"/>", "This preset requires a newer version of Kovra." },
        { "legacy version", "<Kovra version=\"26\"/>", "Legacy preset: use the archived normalizer, then load the normalized preset." },
        { "legacy data in a nested preset", "<Kovra version=\"28\"><LocalPresets><Slot index=\"0\"><Kovra version=\"28\" rebuildFileTrajectory=\"1\"/></Slot></LocalPresets></Kovra>",
          "This preset still contains legacy data. Use the archived normalizer first." },
        { "nested beyond the reader's depth", deep, "Not loaded: the document nests deeper or uses more entities than a Kovra session does." },
    };

    for (const auto& c : cases)
    {
        // The same file is overwritten for each case, so every load reads only that case's text.
        const auto file = rig.folder.file ("refused.kovra");
        file.replaceWithText (c.text);
        EXPECT_EQ (session::loadSession (rig.processor, file), c.status) << c.what;
        EXPECT_EQ (session::sessionDocumentText (rig.processor), before) << c.what;
        EXPECT_EQ (rig.processor.stateLoadCounter.load(), loads) << c.what;
        EXPECT_TRUE (rig.processor.hasUndoStep()) << c.what;
        // stateLoadRefused stays false, because a refusal here is reported only through the
        // returned status.
        EXPECT_FALSE (rig.processor.stateLoadRefused.load()) << c.what << ": the window reports it, not the timer";
    }

    // Both a missing file and the temporary folder itself are refused with the same status.
    for (const auto& unreadable : { rig.folder.file ("absent.kovra"), rig.folder.get() })
    {
        EXPECT_EQ (session::loadSession (rig.processor, unreadable), "Preset not loaded: file missing or unreadable.");
        EXPECT_EQ (session::sessionDocumentText (rig.processor), before);
    }

    // A valid document is read, so the refusals above came from what the documents held.
    const auto file = rig.folder.file ("valid.kovra");
    // The same processor accepts a valid document afterwards and takes its tempo of 150.
    file.replaceWithText (valid);
    EXPECT_EQ (session::loadSession (rig.processor, file), "Preset loaded: valid.kovra.");
    EXPECT_EQ (rig.processor.tempo.load(), 150.0);
}

TEST (SessionFiles, AFailedSaveLeavesTheOldFileIntact)
{
    SessionRig rig;
    const auto target = rig.folder.file ("kept.kovra");
    target.replaceWithText ("the previous session");

    juce::String status;
    {
        // The document is several kilobytes; a full disk stops the write part way.
        const FileSizeLimit limit (512);
        // The limit lives only inside this block; the second save below runs with the original
        // limit back in place.
        status = session::saveSession (rig.processor, target);
    }

    EXPECT_EQ (status, "Preset not saved: could not write " + target.getFullPathName() + ".");
    EXPECT_EQ (target.loadFileAsString(), "the previous session");
    // Only files are counted, not the src directory, so the single file is kept.kovra itself.
    EXPECT_EQ (rig.folder.get().getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file is left behind";

    // Once the limit is gone, the same target saves and holds the current document.
    EXPECT_EQ (session::saveSession (rig.processor, target), "Preset saved: kept.kovra.");
    EXPECT_EQ (target.loadFileAsString(), session::sessionDocumentText (rig.processor));
}

TEST (SessionFiles, ExportEqualsTheProcessorsOwnRenderWithoutTheMetronome)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    SessionRig rig;
    auto& p = rig.processor;
    // Tempo, start offset, volume, a reversed step, an enabled kick and the metronome are all set,
    // so the export has to carry each of them.
    p.tempo.store (125.0);
    p.startOffset.store (3);
    p.masterVolume.store (0.8f);
    p.metronomeEnabled.store (true);
    p.reverseSteps[2].store (true);
    auto kick = p.getKickInfo().settings;
    kick.enabled = true;
    p.setKickSettings (kick);
    p.prepareToPlay (rate, block);

    const auto before = session::sessionDocumentText (p);
    const auto wav = rig.folder.file ("workspace.wav");
    const auto status = session::exportWorkspace (p, wav);

    // At 125 BPM, 2 bars × 4 beats × 0.48 s per beat = 3.84 s, and 3.84 × 48000 = 184320 frames.
    const int frames = (int) std::llround (2 * 4 * 60.0 / 125.0 * rate); // two bars at 125 BPM
    EXPECT_EQ (status, "Workspace exported: workspace.wav, 2 bar(s), 3.84 s.");
    // The export leaves the document, playback and metronome setting as they were, even though the
    // exported audio has no metronome.
    EXPECT_EQ (session::sessionDocumentText (p), before);
    EXPECT_FALSE (p.playing.load());
    EXPECT_TRUE (p.metronomeEnabled.load());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, rate);
    ASSERT_EQ (reader->lengthInSamples, frames);
    juce::AudioBuffer<float> exported (2, frames);
    reader->read (&exported, 0, frames, 0, true, true);

    // The processor itself, from a stop, renders the same pass; with the metronome it would differ.
    const auto renderOwn = [&] (bool metronome)
    {
        p.metronomeEnabled.store (metronome);
        // Each render starts from prepareToPlay and a stop, as the export's pass does.
        p.prepareToPlay (rate, block);
        p.playing.store (true);
        juce::AudioBuffer<float> out (2, frames);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int done = 0; done < frames; done += block)
        {
            // 184320 is 360 × 512, so every block here is full; the std::min only matters for
            // other lengths.
            const int n = std::min (block, frames - done);
            // Resizing with avoidReallocating keeps the 512-frame buffer's storage, so the render
            // itself can be checked for allocations.
            buffer.setSize (2, n, false, false, true);
            // Each block must run with allocation counts equal to a default AllocationCounts.
            EXPECT_EQ (test::processUnderGuard (p, buffer, midi), test::AllocationCounts {});
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, done, buffer, ch, 0, n);
        }
        p.playing.store (false);
        return out;
    };

    const auto own = renderOwn (false);
    const auto withClicks = renderOwn (true);

    // With full scale at 1.0, one step of a 24-bit signed sample is 1 / 2^23.
    const float lsb = 1.0f / 8388608.0f;
    int beyondOneStep = 0, differsFromClicks = 0;
    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
        {
            // The render is clipped to [-1, 1] before comparing, because a 24-bit file cannot hold
            // values beyond full scale.
            const float expected = juce::jlimit (-1.0f, 1.0f, own.getSample (ch, i));
            // A tolerance of 2 steps leaves room for the rounding done when writing and reading
            // 24-bit samples.
            beyondOneStep += std::abs (exported.getSample (ch, i) - expected) > 2.0f * lsb ? 1 : 0;
            // A difference above 1e-3 shows the metronome clicks are present in the render that
            // has them.
            differsFromClicks += std::abs (exported.getSample (ch, i) - withClicks.getSample (ch, i)) > 1e-3f ? 1 : 0;
            peak = std::max (peak, std::abs (expected));
        }

    EXPECT_GT (peak, 0.1f) << "the pass is not silent";
    EXPECT_EQ (beyondOneStep, 0) << "sample-exact to 24-bit resolution";
    EXPECT_GT (differsFromClicks, 0) << "the metronome is audible in a render that has it";
}

TEST (SessionFiles, ExportingOverAFileThatCannotBeReplacedReportsIt)
{
    SessionRig rig;
    rig.processor.prepareToPlay (48000.0, 512);
    // The target is an existing directory, which cannot be replaced by a WAV file.
    const auto folderAsTarget = rig.folder.file ("src");
    const auto status = session::exportWorkspace (rig.processor, folderAsTarget);
    EXPECT_EQ (status, "Workspace not exported: could not write " + folderAsTarget.getFullPathName() + ".");
    // The directory's contents survive the failed export.
    EXPECT_TRUE (rig.loopA.existsAsFile());
}

TEST (SessionFiles, CollectCopiesEachFileOnceRenamesClashesAndTheDocumentOpensComplete)
{
    SessionRig rig;
    auto& p = rig.processor;

    // Another file named a.wav in another folder, and a different a.wav already at the destination.
    const auto other = rig.folder.file ("other");
    other.createDirectory();
    const auto otherA = test::writeDcWav (other.getChildFile ("a.wav"), 3000);
    EXPECT_TRUE (p.loadSlot (2, otherA, false).wasOk());
    // loopA now sits in slots 0 and 3; collecting must copy it only once.
    EXPECT_TRUE (p.loadSlot (3, rig.loopA, false).wasOk()); // the same file twice in the bank

    const auto destination = rig.folder.file ("collected");
    destination.createDirectory();
    // A different a.wav already at the destination forces the copied a.wav files to be renamed.
    destination.getChildFile ("a.wav").replaceWithText ("someone else's a.wav");

    const auto before = session::sessionDocumentText (p);
    const auto status = session::collectSession (p, destination);
    // Five copies are made: loopA, otherA, loopB, loopC (from the preset) and the kick. loopA
    // counts once despite two slots.
    EXPECT_EQ (status, "Copied 5 WAV file(s) to " + destination.getFullPathName() + "; session written as session.kovra.");
    EXPECT_EQ (session::sessionDocumentText (p), before) << "the live session keeps its originals";

    // The existing a.wav is left alone. loopA, reached first from slot 0, becomes a (2).wav, and
    // otherA from slot 2 becomes a (3).wav.
    EXPECT_EQ (destination.getChildFile ("a.wav").loadFileAsString(), "someone else's a.wav");
    EXPECT_TRUE (destination.getChildFile ("a (2).wav").hasIdenticalContentTo (rig.loopA));
    EXPECT_TRUE (destination.getChildFile ("a (3).wav").hasIdenticalContentTo (otherA));
    EXPECT_TRUE (destination.getChildFile ("b.wav").hasIdenticalContentTo (rig.loopB));
    EXPECT_TRUE (destination.getChildFile ("c.wav").hasIdenticalContentTo (rig.loopC));
    EXPECT_TRUE (destination.getChildFile ("kick.wav").hasIdenticalContentTo (rig.kick));
    // Seven files: the existing a.wav, five copies and session.kovra.
    EXPECT_EQ (destination.getNumberOfChildFiles (juce::File::findFiles), 7);

    // Without the originals, the collected document still opens with every file, presets included.
    rig.folder.file ("src").deleteRecursively();
    other.deleteRecursively();

    KovraAudioProcessor reopened (false);
    EXPECT_EQ (session::loadSession (reopened, destination.getChildFile ("session.kovra")), "Preset loaded: session.kovra.");
    EXPECT_TRUE (reopened.getMissingFiles().empty());
    const auto paths = referencedPaths (*reopened.createStateXml (true));
    EXPECT_EQ (paths.size(), 6); // four bank slots, the kick and the preset's slot
    for (const auto& path : paths)
        EXPECT_TRUE (juce::File (path).isAChildOf (destination)) << path;
    // Slots 0 and 3 point at the same single copy.
    EXPECT_EQ (reopened.getSamplePaths()[3], reopened.getSamplePaths()[0]);
}

TEST (SessionFiles, CollectRewritesTheAliasPathsWithTheFileAndKickPaths)
{
    SessionRig rig;
    auto& p = rig.processor;
    // The aliases are set on the original paths; collecting must move them to the copied paths.
    p.setFileAlias (rig.loopB.getFullPathName(), "Bass");
    p.setFileAlias (rig.kick.getFullPathName(), "Thump");
    const auto destination = rig.folder.file ("collected");
    destination.createDirectory();
    // Four files are copied: loopA, loopB, loopC from the preset, and the kick.
    EXPECT_TRUE (session::collectSession (p, destination).startsWith ("Copied 4 WAV file(s)"));
    rig.folder.file ("src").deleteRecursively();

    KovraAudioProcessor reopened (false);
    EXPECT_EQ (session::loadSession (reopened, destination.getChildFile ("session.kovra")), "Preset loaded: session.kovra.");
    EXPECT_EQ (reopened.getSamplePaths()[1], destination.getChildFile ("b.wav").getFullPathName());
    EXPECT_EQ (reopened.getDisplayName (reopened.getSamplePaths()[1]), "Bass");
    EXPECT_EQ (reopened.getKickInfo().path, destination.getChildFile ("kick.wav").getFullPathName());
    EXPECT_EQ (reopened.getDisplayName (reopened.getKickInfo().path), "Thump");
    // The alias is moved to the new path, not duplicated on the old one.
    EXPECT_EQ (reopened.findFileAlias (rig.loopB.getFullPathName()), "") << "no alias left on the old path";
}

TEST (SessionFiles, CollectingAgainCopiesNothingAndMissingFilesAreNamed)
{
    SessionRig rig;
    auto& p = rig.processor;
    const auto gone = test::writeDcWav (rig.folder.file ("gone.wav"), 100);
    EXPECT_TRUE (p.loadSlot (4, gone, false).wasOk());
    // gone.wav is loaded into slot 4 and then deleted, so collecting finds it missing and names
    // it.
    gone.deleteFile();

    const auto destination = rig.folder.file ("collected");
    destination.createDirectory();

    const auto first = session::collectSession (p, destination);
    EXPECT_EQ (first, "Copied 4 WAV file(s) to " + destination.getFullPathName()
                          + "; session written as session.kovra. Missing: gone.wav.");

    const auto second = session::collectSession (p, destination);
    // The second run copies nothing and reports the four as already there; the missing file is
    // still named.
    EXPECT_EQ (second, "Copied 0 WAV file(s) to " + destination.getFullPathName()
                           + " (4 already there); session written as session.kovra. Missing: gone.wav.");
    // Five files: the four WAVs and session.kovra, with no renamed duplicates from the second run.
    EXPECT_EQ (destination.getNumberOfChildFiles (juce::File::findFiles), 5);

    // A destination that does not exist is refused before anything is copied.
    EXPECT_EQ (session::collectSession (p, rig.folder.file ("nowhere")), "Files not collected: choose an existing folder.");
}

TEST (SessionFiles, ChoicesGetTheirExtensionAndCancelTexts)
{
    const juce::File typed ("/tmp/name");
    EXPECT_EQ (session::withDefaultExtension (session::Purpose::save, typed).getFileName(), "name.kovra");
    EXPECT_EQ (session::withDefaultExtension (session::Purpose::exportAudio, typed).getFileName(), "name.wav");
    // An existing extension is kept, even one other than .kovra.
    EXPECT_EQ (session::withDefaultExtension (session::Purpose::save, juce::File ("/tmp/name.xml")).getFileName(), "name.xml");
    // An empty file stays empty, so a cancelled choice is not turned into a path.
    EXPECT_EQ (session::withDefaultExtension (session::Purpose::save, juce::File()), juce::File());
    EXPECT_EQ (session::chooserSpec (session::Purpose::load).pattern, "*.kovra;*.xml");
    EXPECT_EQ (session::cancelledStatus (session::Purpose::exportAudio), "Export cancelled.");
}

TEST (SessionFiles, TheButtonsGoThroughTheirSeamsAndAskBeforeReplacing)
{
    EditorRig r;
    auto& p = r.processor();
    juce::File chosen;
    bool replace = false;
    int asked = 0;
    // The injected chooser answers at once with whatever chosen holds. The injected confirmation
    // counts how often replacing is asked and answers with replace.
    EditorTestAccess::setSessionDialogs (r.editor(), {
        [&] (session::Purpose, const juce::File&, std::function<void (const juce::File&)> done) { done (chosen); },
        [&] (const juce::File&, std::function<void (bool)> done) { ++asked; done (replace); } });

    const auto saved = r.folder.file ("mine.kovra");
    // The name has no extension and no file exists yet, so the save adds .kovra and asks nothing.
    chosen = r.folder.file ("mine");
    r.rig.click (r.centreOf ("global_preset_save"));
    EXPECT_EQ (r.status(), "Preset saved: mine.kovra.");
    EXPECT_EQ (asked, 0);
    const auto first = saved.loadFileAsString();

    // The session changes; replacing the file is refused, then accepted.
    p.tempo.store (133.0);
    // chosen now names an existing file, so the save asks first; the answer false leaves the file
    // as it was.
    chosen = saved;
    r.rig.click (r.centreOf ("global_preset_save"));
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (r.status(), "Save cancelled.");
    EXPECT_EQ (saved.loadFileAsString(), first);

    replace = true;
    r.rig.click (r.centreOf ("global_preset_save"));
    EXPECT_EQ (r.status(), "Preset saved: mine.kovra.");
    EXPECT_EQ (saved.loadFileAsString(), session::sessionDocumentText (p));

    // An empty choice counts as cancelling the load.
    chosen = juce::File();
    r.rig.click (r.centreOf ("global_preset_load"));
    EXPECT_EQ (r.status(), "Load cancelled.");

    // Loading brings the window along at once, and none of the buttons is an undo step.
    p.tempo.store (90.0);
    chosen = saved;
    r.rig.click (r.centreOf ("global_preset_load"));
    EXPECT_EQ (r.status(), "Preset loaded: mine.kovra.");
    EXPECT_EQ (p.tempo.load(), 133.0);
    EXPECT_EQ (r.rig.findAs<juce::Slider> ("tempo")->getValue(), 133.0);

    chosen = r.folder.file ("pass");
    r.rig.click (r.centreOf ("export_workspace_wav"));
    // Only the start is checked, since the duration in the status depends on the session's tempo.
    EXPECT_TRUE (r.status().startsWith ("Workspace exported: pass.wav, 2 bar(s), ")) << r.status();
    EXPECT_TRUE (r.folder.file ("pass.wav").existsAsFile());

    chosen = r.folder.file ("gathered");
    // The folder is created first, because collecting refuses a destination that does not exist.
    chosen.createDirectory();
    r.rig.click (r.centreOf ("collect_preset_files"));
    EXPECT_TRUE (r.status().startsWith ("Copied 1 WAV file(s) to ")) << r.status();

    // After saving, loading, exporting and collecting through the buttons, the processor still has
    // no undo step.
    EXPECT_FALSE (p.hasUndoStep());
}
