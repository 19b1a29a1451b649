/*
 * Tests how the processor writes its session to XML with createStateXml and reads it back with
 * applyStateXml, and how checkPresetCompatibility screens a document before it is loaded. Small
 * helpers parse text, apply it, and reduce elements to single-line strings, runs of child tags and
 * ordered attribute names, so the tests can pin the exact layout of a document. buildRichSession
 * moves nearly every setting off its default, so a round trip or a default read shows any value
 * that is lost. Reads come in three modes: full, plain (full false) and snapshot (plain plus a
 * HistorySnapshot), and several tests compare what each mode keeps. Each test builds its own
 * processors and temporary files.
 */
#include "engine/KovraAudioProcessor.h"
#include "engine/PortionCode.h"
#include "engine/StepCell.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Fixtures.h"
#include "tests/support/SessionFixtures.h"
#include "tests/support/RendererProbe.h"
#include "tests/support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace
{
using kovra::test::sessionText;
using kovra::test::TempFolder;
using kovra::test::writeDcWav;
using kovra::test::writeRampWav;

// Returns nullptr when the text is not well-formed XML; the EXPECT_NE records the failure with the
// text but lets the test go on, so each caller checks the pointer itself (read with its if,
// CompatibilityCheck with an ASSERT).
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    auto xml = juce::parseXML (text);
    EXPECT_NE (xml, nullptr) << text;
    return xml;
}

// Parses and applies a document with no snapshot; full defaults to true, so only calls that pass
// false exercise the plain mode. When parsing fails nothing is applied and the processor keeps its
// previous state.
void read (KovraAudioProcessor& p, const juce::String& text, bool full = true)
{
    if (const auto xml = parse (text))
        p.applyStateXml (*xml, full, nullptr);
}

// With the 1000.0 passed here, durations come out as frames divided by 1000: the default 64 frames
// give the durationSeconds of 0.064 the shape test expects, and 250 frames give 0.25.
juce::File smallWav (const TempFolder& temp, const juce::String& name, int frames = 64)
{
    return writeRampWav (temp.file (name), frames, 1000.0, 1);
}

/** Consecutive children of one tag collapsed to (tag, count). */
std::vector<std::pair<juce::String, int>> childRuns (const juce::XmlElement& e)
{
    // Example: children Step, Step, Point, Step give (Step, 2), (Point, 1), (Step, 1); a tag that
    // returns after another starts a new run, so comparing runs checks the order of the children
    // as well as their counts.
    std::vector<std::pair<juce::String, int>> runs;
    for (const auto* child : e.getChildIterator())
    {
        // A new run opens with count 0, and the increment below then counts the child that opened
        // it.
        if (runs.empty() || runs.back().first != child->getTagName())
            runs.emplace_back (child->getTagName(), 0);
        ++runs.back().second;
    }
    return runs;
}

// Names come in the element's own attribute order, so a joined list checks the order the writer
// uses, not just which attributes exist.
juce::StringArray attributeNames (const juce::XmlElement& e)
{
    juce::StringArray names;
    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.add (e.getAttributeName (i));
    return names;
}

// No XML header and no line breaks, so a whole element, with its attributes and children, compares
// as one string.
juce::String singleLine (const juce::XmlElement& e)
{
    return e.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

juce::String startTag (const juce::XmlElement& e)
{
    // Works on a copy so the document under test keeps its children; with them removed the element
    // prints as a self-closing tag that carries only its attributes.
    juce::XmlElement copy (e);
    copy.deleteAllChildElements();
    return singleLine (copy);
}

/** Every setting away from its default, three slots with an empty middle one, a kick,
    two aliases and two local presets. The file sequence plays slot 2 while slot 0 is edited,
    so nothing of one slot can stand in for the other. */
void buildRichSession (KovraAudioProcessor& p, const TempFolder& temp)
{
    // The two bank files differ in length, 64 and 96 frames, so the data of one slot cannot pass
    // for the other.
    const auto a = smallWav (temp, "a.wav");
    const auto c = smallWav (temp, "c.wav", 96);
    const auto kickFile = writeDcWav (temp.file ("kick.wav"), 32, 1000.0, 1);

    // Triplet mode goes on before the slice count because 48 is one of the triplet tables (the
    // shape test lists 12 24 48 after the straight 8 16 32 64), and the reader replaces a slice
    // count that belongs to the other mode.
    p.setTriplet (true);
    p.setWorkspaceBars (4);
    p.setMatrixSlices (48);
    // Slots 0 and 2 are filled and slot 1 stays empty, so the document must keep an empty
    // placeholder between them.
    ASSERT_TRUE (p.loadSlot (0, a, false).wasOk());
    ASSERT_TRUE (p.loadSlot (2, c, false).wasOk());
    // Colour, volume, pitch and loop bars go to slots 0 and 2 separately, so the reader has to put
    // each value back on its own slot.
    p.setSlotColour (2, 0xff336699);
    p.setSlotVolume (0, 0.19f);
    p.setSlotPitch (2, -3.5f);
    p.setSlotLoopBars (2, 4);
    ASSERT_TRUE (p.loadKick (kickFile).wasOk());
    p.setKickSettings ({ true, 2, 0.8f, 10.0f, 90.0f, 3.0f });
    // kickLocked and launchMode are settings a plain read keeps
    // (PlainModeKeepsLaunchModeAndALockedKick), so they are moved off their defaults here as well.
    p.kickLocked = true;
    p.launchMode = 2;
    p.startOffset = 7;
    p.setMasterVolume (0.19f);
    p.metronomeEnabled = true;
    p.setMetronomeVolume (2.5f);
    p.quantizeCursor = true;
    p.dualSlices = true;
    p.mouseQuantize = 8;
    p.tempo = 133.5;
    // The four lane switches default to on, so they are turned off to show that the reader takes
    // the off state.
    p.sliceOrderEnabled = false;
    p.repeatEnabled = false;
    p.reverseLaneEnabled = false;
    p.decayLaneEnabled = false;
    p.setMatrixCell (3, 40, 5);
    p.reverseSteps[5] = true;
    p.setDecayPoint (10, 0.25f);
    p.setDecaySettings ({ 5.0f, 20.0f, 0.3f, 60.0f, 800.0f });
    // These ringtracer values lie inside the ranges the reader enforces (count 2 to 16, radius
    // from 0.04, trail up to 2), so they come back unclamped.
    p.ringtracerCount = 6;
    p.ringtracerRadius = 0.25f;
    p.ringtracerTrail = 1.5f;
    p.setFileStep (2, 2);
    p.fileSequenceEnabled = true;
    // Moves one slice marker off its even spacing; WriteReadWriteIsAFixpoint compares it with
    // getSliceMarker after the round trip.
    p.setSliceMarker (5, 0.09);
    // No setter is used for the inactive rhythm, so the probe writes one cell and the offset
    // directly.
    ProcessorProbe::inactiveRhythm (p).cells[0] = 0x25;
    ProcessorProbe::inactiveRhythm (p).offset = 3;
    // Aliases are keyed by the full path, the same form a decoded slot stores
    // (DecodedSlotsNameTheirFileAsLoadSlotDoes).
    p.setFileAlias (a.getFullPathName(), "Alpha");
    p.setFileAlias (c.getFullPathName(), "Gamma");
    ProcessorProbe::globalPresetName (p) = "Night set";
    // Activating slot 2 before selecting slot 0 for editing leaves the active and edited slots
    // different, as the comment above the function requires; both calls return a Result that must
    // be ok.
    ASSERT_TRUE (p.activateSlot (2).wasOk());
    ASSERT_TRUE (p.selectEditedSlot (0).wasOk());
    // Preset 3 holds a plain document of the session as it stands here, with a name and a colour;
    // operator[] creates preset 20 with only a name and no state.
    ProcessorProbe::localPresets (p)[3] = { p.createStateXml (false), "Verse", "ffeb6363" };
    ProcessorProbe::localPresets (p)[20].name = "Idea";
    // The active preset is the one with a stored state, and the view bank is moved off its default
    // 0.
    p.activeLocalPreset = 3;
    p.viewBank = 1;
}

//==============================================================================
TEST (SessionXml, ShapeOfTheDocument)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    const auto wav = smallWav (temp, "loop.wav");
    ASSERT_TRUE (p.loadSlot (0, wav, false).wasOk());
    // The colour is written back as eight lowercase hex digits without a prefix, as the File
    // element check below shows.
    p.setSlotColour (0, 0xffeb6363);
    ASSERT_TRUE (p.activateSlot (0).wasOk());
    p.setMasterVolume (0.19f);
    // A negative offset is written wrapped into the workspace: with the default two bars of 16
    // steps, -3 + 32 gives the startOffset="29" expected below.
    p.startOffset = -3;

    const auto path = wav.getFullPathName();
    // true asks for the full document, which carries session-wide fields that the plain one at the
    // end of this test leaves out.
    const auto full = p.createStateXml (true);

    // The root attributes are compared as one string, so their order, spelling and number format
    // all count: the float 0.19f widened to double prints as 0.1899999976158142 and tempo prints
    // as 120.0. sample carries the active slot's path.
    EXPECT_EQ (startTag (*full),
               "<Kovra version=\"28\" triplet=\"0\" pluginVersion=\"1.0.01\" pluginVersionCode=\"65537\" globalPresetName=\"\""
               " launchMode=\"1\" sliceOrderEnabled=\"1\" repeatEnabled=\"1\" startOffset=\"29\" kickLocked=\"0\""
               " matrixSlices=\"16\" workspaceBars=\"2\" masterVolume=\"0.1899999976158142\" metronomeEnabled=\"0\""
               " metronomeVolume=\"1.0\" activeSlot=\"0\" editedSlot=\"0\" quantizeCursor=\"0\" dualSlices=\"0\""
               " mouseQuantize=\"16\" tempo=\"120.0\" bars=\"1\" selectedBar=\"0.0\" slicesPerBar=\"8\" sample=\""
                   + path + "\"/>");

    // Children come in this fixed order; MatrixMarkers has one element per slice table, seven in
    // all, and Step one element per lane step, 96.
    const std::vector<std::pair<juce::String, int>> fullRuns {
        { "FileAliases", 1 }, { "InactiveRhythm", 1 }, { "ReverseLane", 1 }, { "Kick", 1 }, { "DecayLane", 1 },
        { "FileSequence", 1 }, { "Ringtracer", 1 }, { "File", 1 }, { "MatrixMarkers", 7 }, { "Step", 96 }, { "LocalPresets", 1 }
    };
    EXPECT_EQ (childRuns (*full), fullRuns);

    // With no kick loaded the Kick element is still written, with an empty path and the default
    // settings.
    EXPECT_EQ (singleLine (*full->getChildByName ("Kick")),
               "<Kick path=\"\" enabled=\"0\" volume=\"1.0\" in=\"0.0\" out=\"100.0\" pitch=\"0.0\" triggerBeats=\"1\"/>");
    // fileBytes is the size of the file on disk and durationSeconds follows from its 64 frames;
    // the other attributes hold the slot's default settings plus the colour set above.
    EXPECT_EQ (singleLine (*full->getChildByName ("File")),
               "<File path=\"" + path + "\" fileBytes=\"" + juce::String (wav.getSize())
                   + "\" durationSeconds=\"0.064\" volume=\"1.0\" loopBars=\"1\" selectedPortion=\"0.0\" pitch=\"0.0\" colour=\"ffeb6363\"/>");
    // With no local presets only the selection, -1 for none, and the view bank are written, and
    // the element has no Slot children.
    EXPECT_EQ (singleLine (*full->getChildByName ("LocalPresets")), "<LocalPresets selected=\"-1\" viewBank=\"0\"/>");

    const auto* inactive = full->getChildByName ("InactiveRhythm");
    // The inactive rhythm stores its own matrix, reference, quantize and offset;
    // ReaderClampsAndReplacesOutOfRangeValues checks how each is read.
    EXPECT_EQ (attributeNames (*inactive).joinIntoString (" "), "matrix reference quantize offset");
    // The inactive rhythm writes all of its arrays in full, 96 steps, 96 reverse steps, 48 file
    // steps and 256 points, while the live straight FileSequence writes only 32 file steps.
    const std::vector<std::pair<juce::String, int>> inactiveRuns { { "Step", 96 }, { "ReverseStep", 96 }, { "FileStep", 48 }, { "Point", 256 } };
    EXPECT_EQ (childRuns (*inactive), inactiveRuns);
    // Each inactive Point holds a decay value and a trail position together, where the live
    // document keeps them apart in DecayLane and Ringtracer.
    EXPECT_EQ (attributeNames (*inactive->getChildByName ("Point")).joinIntoString (" "), "value x y");

    const auto* decay = full->getChildByName ("DecayLane");
    // resolution="64" is what the reader later requires before it takes 256 decay points as
    // written (ShortOrForeignDecayLanesKeepEvenPoints).
    EXPECT_EQ (startTag (*decay), "<DecayLane enabled=\"1\" resolution=\"64\" attackMs=\"0.0\" releaseMs=\"3.0\" sustain=\"0.0\" minMs=\"40.0\" maxMs=\"500.0\"/>");
    EXPECT_EQ (decay->getNumChildElements(), 256);
    EXPECT_EQ (startTag (*full->getChildByName ("FileSequence")), "<FileSequence enabled=\"0\" stepsPerBar=\"8\"/>");
    // 32 steps here and 48 in the triplet test are both four times stepsPerBar.
    EXPECT_EQ (full->getChildByName ("FileSequence")->getNumChildElements(), 32);
    EXPECT_EQ (startTag (*full->getChildByName ("Ringtracer")), "<Ringtracer count=\"8\" radius=\"0.1800000071525574\" trail=\"0.6499999761581421\"/>");
    // 256 trail points, as many as the decay lane has points.
    EXPECT_EQ (full->getChildByName ("Ringtracer")->getNumChildElements(), 256);
    EXPECT_EQ (full->getChildByName ("ReverseLane")->getNumChildElements(), 96);

    // The element for n slices carries slices plus marker1 up to marker(n-1), so its attribute
    // count equals n; the end markers at 0 and 1 are not written.
    juce::StringArray markerCounts;
    for (const auto* m : full->getChildWithTagNameIterator ("MatrixMarkers"))
    {
        markerCounts.add (m->getStringAttribute ("slices"));
        EXPECT_EQ (m->getNumAttributes(), m->getIntAttribute ("slices"));
    }
    // Straight tables come first, then triplet ones; this order is also the index into
    // sliceMarkers that later tests use, so index 6 is the 48-slice table.
    EXPECT_EQ (markerCounts.joinIntoString (" "), "8 16 32 64 12 24 48");
    // Default markers sit at k/n, so with 8 slices marker1 is 1/8 = 0.125 and marker7 is 0.875.
    EXPECT_EQ (startTag (*full->getChildByName ("MatrixMarkers")),
               "<MatrixMarkers slices=\"8\" marker1=\"0.125\" marker2=\"0.25\" marker3=\"0.375\" marker4=\"0.5\""
               " marker5=\"0.625\" marker6=\"0.75\" marker7=\"0.875\"/>");

    // The plain document is the form a local preset stores (see buildRichSession); it keeps what
    // belongs to the rhythm and leaves out session-wide data.
    const auto plain = p.createStateXml (false);
    // Compared with the full root it lacks globalPresetName, metronomeEnabled and metronomeVolume.
    EXPECT_EQ (attributeNames (*plain).joinIntoString (" "),
               "version triplet pluginVersion pluginVersionCode launchMode sliceOrderEnabled repeatEnabled startOffset"
               " kickLocked matrixSlices workspaceBars masterVolume activeSlot editedSlot quantizeCursor dualSlices"
               " mouseQuantize tempo bars selectedBar slicesPerBar sample");
    // Child-wise it lacks only the first run, FileAliases, and the last, LocalPresets.
    auto expectedPlainRuns = fullRuns;
    expectedPlainRuns.pop_back();
    expectedPlainRuns.erase (expectedPlainRuns.begin());
    EXPECT_EQ (childRuns (*plain), expectedPlainRuns);
}

TEST (SessionXml, TripletDocumentsWriteTheTripletGrid)
{
    KovraAudioProcessor p (false);
    // A fresh processor with no files, so only the grid mode differs from the defaults.
    p.setTriplet (true);
    const auto xml = p.createStateXml (false);

    // In triplet mode the grid has 12 slices a bar instead of 8, and the file sequence follows it
    // with 12 steps a bar and 48 steps in all.
    EXPECT_EQ (xml->getStringAttribute ("slicesPerBar"), "12");
    EXPECT_EQ (xml->getChildByName ("FileSequence")->getStringAttribute ("stepsPerBar"), "12");
    EXPECT_EQ (xml->getChildByName ("FileSequence")->getNumChildElements(), 48);
    // With no active slot the sample attribute is left out rather than written empty.
    EXPECT_FALSE (xml->hasAttribute ("sample"));
}

TEST (SessionXml, WriteReadWriteIsAFixpoint)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    buildRichSession (p, temp);
    // sessionText renders the processor's document as text, so any lost or changed value shows up
    // as a text difference.
    const auto text = sessionText (p);

    KovraAudioProcessor q (false);
    // Set beforehand to show that a full read stops the transport.
    q.playing = true;
    read (q, text);

    // Writing again after the read gives the very same text: the reader takes in everything the
    // writer puts out and changes none of it.
    EXPECT_EQ (sessionText (q), text);
    EXPECT_FALSE (q.playing.load());

    // The text alone could agree on defaults; the settings must have arrived.
    EXPECT_TRUE (q.triplet.load());
    EXPECT_EQ (q.matrixSlices.load(), 48);
    EXPECT_EQ (q.workspaceBars.load(), 4);
    EXPECT_EQ (q.tempo.load(), 133.5);
    EXPECT_EQ (q.launchMode.load(), 2);
    EXPECT_TRUE (q.kickLocked.load());
    ASSERT_EQ (ProcessorProbe::samplePaths (q).size(), 3u);
    // The empty middle slot comes back as an empty path, so slot numbers after it do not shift.
    EXPECT_TRUE (ProcessorProbe::samplePaths (q)[1].isEmpty());
    EXPECT_NE (ProcessorProbe::samples (q)[0], nullptr);
    EXPECT_NE (ProcessorProbe::samples (q)[2], nullptr);
    // Bits 0 and 2 are set for the two decoded slots, and bit 1 stays clear for the empty one.
    EXPECT_EQ (q.loadedSlotsMask.load(), 0b101u);
    EXPECT_EQ (q.activeSlot.load(), 2);
    EXPECT_EQ (q.editedSlot.load(), 0);
    // The edited slot 0 keeps loop bars 1 while the active slot 2 was set to 4, so this shows the
    // two slots were not mixed up.
    EXPECT_EQ (q.getEditedLoopBars(), 1);
    EXPECT_EQ (q.getActiveSample(), ProcessorProbe::samples (q)[2]);
    EXPECT_NE (ProcessorProbe::kick (q), nullptr);
    EXPECT_EQ (ProcessorProbe::fileAliases (q).size(), 2u);
    EXPECT_EQ (ProcessorProbe::globalPresetName (q), "Night set");
    // Presets 3 and 20 both come back, including 20, which has only a name.
    EXPECT_EQ (ProcessorProbe::localPresets (q).size(), 2u);
    EXPECT_EQ (q.activeLocalPreset.load(), 3);
    EXPECT_EQ (q.viewBank.load(), 1);
    EXPECT_EQ (q.getSliceMarker (5), p.getSliceMarker (5));
}

// The session is copied out under the bank and engine locks, which the audio thread tries
// before each block: the copy fills room made before the locks were taken.
TEST (SessionXml, WritingADocumentMakesNoHeapCallUnderTheAudioThreadsLocks)
{
    if (! kovra::test::LockedHeapWatch::isAvailable())
        GTEST_SKIP() << "the sanitizers own the lock functions the watch needs";

    const TempFolder temp;
    KovraAudioProcessor p (false);
    buildRichSession (p, temp);

    // Counts heap calls made while either of the two locks is held, for as long as watch exists.
    const kovra::test::LockedHeapWatch watch { &ProcessorProbe::bankLock (p), &ProcessorProbe::engineLock (p) };
    EXPECT_NE (p.createStateXml (true), nullptr);
    // The call stacks are printed only when a heap call was seen.
    EXPECT_EQ (watch.heapCalls(), 0u) << watch.stacks();
}

TEST (SessionXml, EmptyRootGivesTheDefaults)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    buildRichSession (p, temp);
    // The rich session goes first, so each default below is a value the read had to reset.
    p.playing = true;

    // A full read of an empty root resets every setting, not just those the document names.
    read (p, "<Kovra/>");

    EXPECT_FALSE (p.playing.load());
    EXPECT_FALSE (p.triplet.load());
    EXPECT_EQ (p.tempo.load(), 120.0);
    EXPECT_EQ (p.launchMode.load(), 1);
    EXPECT_FALSE (p.kickLocked.load());
    EXPECT_EQ (p.workspaceBars.load(), 2);
    EXPECT_EQ (p.startOffset.load(), 0);
    EXPECT_EQ (p.matrixSlices.load(), 16);
    EXPECT_EQ (p.mouseQuantize.load(), 16);
    EXPECT_EQ (p.masterVolume.load(), 1.0f);
    EXPECT_FALSE (p.metronomeEnabled.load());
    EXPECT_EQ (p.metronomeVolume.load(), 1.0f);
    EXPECT_TRUE (p.sliceOrderEnabled.load() && p.repeatEnabled.load() && p.reverseLaneEnabled.load() && p.decayLaneEnabled.load());
    EXPECT_FALSE (p.dualSlices.load() || p.quantizeCursor.load() || p.fileSequenceEnabled.load());
    EXPECT_EQ (p.portionCode.load(), 1);
    EXPECT_TRUE (ProcessorProbe::samplePaths (p).empty());
    EXPECT_TRUE (ProcessorProbe::samples (p).empty());
    EXPECT_EQ (p.usedSlotsMask.load(), 0u);
    // -1 means no slot; with no File elements there is nothing to make active or edit.
    EXPECT_EQ (p.activeSlot.load(), -1);
    EXPECT_EQ (p.editedSlot.load(), -1);
    EXPECT_EQ (p.getActiveSample(), nullptr);
    EXPECT_EQ (ProcessorProbe::kick (p), nullptr);
    EXPECT_TRUE (ProcessorProbe::kickPath (p).isEmpty());
    EXPECT_FALSE (ProcessorProbe::kickSettings (p).enabled);
    EXPECT_EQ (p.ringtracerCount.load(), 8);
    EXPECT_EQ (p.ringtracerRadius.load(), 0.18f);
    EXPECT_EQ (p.ringtracerTrail.load(), 0.65f);
    EXPECT_TRUE (ProcessorProbe::fileAliases (p).empty());
    EXPECT_TRUE (ProcessorProbe::globalPresetName (p).isEmpty());
    EXPECT_TRUE (ProcessorProbe::localPresets (p).empty());
    EXPECT_EQ (p.activeLocalPreset.load(), -1);
    EXPECT_EQ (p.viewBank.load(), 0);

    const auto decay = p.getDecaySettings();
    EXPECT_EQ (decay.releaseMs, 3.0f);
    EXPECT_EQ (decay.maxMs, 500.0f);

    // The default matrix repeats a 16-step pattern: step 17 holds encodeCell (1, 2), as step 1
    // does.
    for (int j = 0; j < kovra::laneSteps; ++j)
    {
        EXPECT_EQ (p.cells[(size_t) j].load(), kovra::encodeCell (j % 16, 2)) << j;
        EXPECT_FALSE (p.reverseSteps[(size_t) j].load()) << j;
    }
    for (int k = 0; k < kovra::lanePoints; ++k)
        EXPECT_EQ (p.decayPoints[(size_t) k].load(), 0.5f) << k;
    // All 49 entries of the 48-slice table, 0 and 1 included, return to k/48.
    for (int k = 0; k <= 48; ++k)
        EXPECT_EQ (p.sliceMarkers[6][(size_t) k].load(), k / 48.0) << k;
    // With the live grid straight again, the inactive rhythm falls back to a matrix of 24 and
    // offset 0.
    EXPECT_EQ (ProcessorProbe::inactiveRhythm (p).matrix, 24);
    EXPECT_EQ (ProcessorProbe::inactiveRhythm (p).offset, 0);
}

//==============================================================================
struct ReaderCase
{
    // Shown by SCOPED_TRACE, so a failure names its case.
    const char* name;
    const char* xml;
    // Runs on the processor after the case's document has been read into it.
    std::function<void (const KovraAudioProcessor&)> check;
};

TEST (SessionXml, ReaderClampsAndReplacesOutOfRangeValues)
{
    // Each case reads its own document into a fresh processor. Non-finite numbers fall back to
    // defaults, numbers out of range are clamped (tempo to 20..300, launchMode to 0..2, master
    // volume to at most 2), and values outside an accepted set fall back (mouseQuantize 12 to 16,
    // bars 3 to 1, workspaceBars 3 to 2, a matrixSlices of the other grid mode to 16). startOffset
    // wraps around the workspace: one straight bar has 16 steps, so -1 gives 15; two triplet bars
    // have 24, so 50 gives 2.
    const ReaderCase cases[] = {
        { "tempo not a number", R"(<Kovra tempo="nan"/>)", [] (const auto& p) { EXPECT_EQ (p.tempo.load(), 120.0); } },
        { "tempo high", R"(<Kovra tempo="1000"/>)", [] (const auto& p) { EXPECT_EQ (p.tempo.load(), 300.0); } },
        { "tempo low", R"(<Kovra tempo="-5"/>)", [] (const auto& p) { EXPECT_EQ (p.tempo.load(), 20.0); } },
        { "mouseQuantize 12", R"(<Kovra mouseQuantize="12"/>)", [] (const auto& p) { EXPECT_EQ (p.mouseQuantize.load(), 16); } },
        { "mouseQuantize 8", R"(<Kovra mouseQuantize="8"/>)", [] (const auto& p) { EXPECT_EQ (p.mouseQuantize.load(), 8); } },
        { "bars 3", R"(<Kovra bars="3"/>)", [] (const auto& p) { EXPECT_EQ (kovra::portionCodeLoopBars (p.portionCode.load()), 1); } },
        { "bars 4 with portion", R"(<Kovra bars="4" selectedBar="2.7"/>)", [] (const auto& p)
          { EXPECT_EQ (p.portionCode.load(), kovra::encodePortionCode (4, 2.7, false, 16, false)); } },
        { "half grid", R"(<Kovra triplet="1" slicesPerBar="12"/>)", [] (const auto& p)
          { EXPECT_TRUE (kovra::portionCodeHalfGrid (p.portionCode.load())); EXPECT_EQ (p.cells[5].load(), kovra::encodeCell (2, 3)); } },
        { "workspaceBars 3", R"(<Kovra workspaceBars="3"/>)", [] (const auto& p) { EXPECT_EQ (p.workspaceBars.load(), 2); } },
        { "startOffset wraps", R"(<Kovra workspaceBars="1" startOffset="-1"/>)", [] (const auto& p) { EXPECT_EQ (p.startOffset.load(), 15); } },
        { "startOffset triplet", R"(<Kovra triplet="1" startOffset="50"/>)", [] (const auto& p) { EXPECT_EQ (p.startOffset.load(), 2); } },
        { "launchMode high", R"(<Kovra launchMode="7"/>)", [] (const auto& p) { EXPECT_EQ (p.launchMode.load(), 2); } },
        { "launchMode low", R"(<Kovra launchMode="-4"/>)", [] (const auto& p) { EXPECT_EQ (p.launchMode.load(), 0); } },
        { "matrixSlices of the other mode", R"(<Kovra matrixSlices="12"/>)", [] (const auto& p) { EXPECT_EQ (p.matrixSlices.load(), 16); } },
        { "triplet matrixSlices", R"(<Kovra triplet="1" matrixSlices="48"/>)", [] (const auto& p) { EXPECT_EQ (p.matrixSlices.load(), 48); } },
        { "volumes", R"(<Kovra masterVolume="5" metronomeVolume="9"/>)", [] (const auto& p)
          { EXPECT_EQ (p.masterVolume.load(), 2.0f); EXPECT_EQ (p.metronomeVolume.load(), KovraAudioProcessor::maxMetronomeVolume); } },
        { "cells", R"(<Kovra><Step cell="600"/><Step cell="-3"/><Step/><Step cell="127"/></Kovra>)", [] (const auto& p)
          {
              // In order: cell 600 clamps to 479 and -3 to 0, a Step with no cell reads as 32, 127
              // becomes the value checked below, and cell 4, which has no Step element, keeps its
              // default.
              EXPECT_EQ (p.cells[0].load(), 479);
              EXPECT_EQ (p.cells[1].load(), 0);
              EXPECT_EQ (p.cells[2].load(), 32);
              EXPECT_EQ (p.cells[3].load(), (5 << 4) | 15);
              EXPECT_EQ (p.cells[4].load(), kovra::encodeCell (4, 2));
          } },
        { "file volumes, pitches, bars, colours",
          R"(<Kovra><File volume="nan" pitch="inf" colour="#FF00ff00"/><File volume="5" pitch="-20" loopBars="3"/><File volume="-1" pitch="7.5" loopBars="2"/></Kovra>)",
          [] (const auto& p)
          {
              // Three File elements make three slot settings even with no path. nan volume and inf
              // pitch fall back to 1 and 0, volume 5 and -1 clamp to 2 and 0, pitch -20 clamps to
              // -12 while 7.5 is kept, loopBars 3 falls back to 1 while 2 is kept, and the colour
              // is read as hex with a leading #. In the next case a selectedPortion of 2.7 is cut
              // to 2.0.
              ASSERT_EQ (ProcessorProbe::slotSettings (p).size(), 3u);
              EXPECT_EQ (ProcessorProbe::slotSettings (p)[0].volume, 1.0f);
              EXPECT_EQ (ProcessorProbe::slotSettings (p)[0].pitch, 0.0f);
              EXPECT_EQ (ProcessorProbe::slotSettings (p)[0].colour, 0xff00ff00u);
              EXPECT_EQ (ProcessorProbe::slotSettings (p)[1].volume, 2.0f);
              EXPECT_EQ (ProcessorProbe::slotSettings (p)[1].pitch, -12.0f);
              EXPECT_EQ (ProcessorProbe::slotSettings (p)[1].loopBars, 1);
              EXPECT_EQ (ProcessorProbe::slotSettings (p)[2].volume, 0.0f);
              EXPECT_EQ (ProcessorProbe::slotSettings (p)[2].pitch, 7.5f);
              EXPECT_EQ (ProcessorProbe::slotSettings (p)[2].loopBars, 2);
          } },
        { "file portion quantised", R"(<Kovra slicesPerBar="16" matrixSlices="16"><File loopBars="4" selectedPortion="2.7"/></Kovra>)",
          [] (const auto& p) { EXPECT_EQ (ProcessorProbe::slotSettings (p)[0].selectedPortion, 2.0); } },
        { "file steps", R"(<Kovra><FileSequence enabled="1"><FileStep index="-2"/><FileStep index="20"/><FileStep/><FileStep index="7"/></FileSequence></Kovra>)",
          [] (const auto& p)
          {
              // -2 clamps to 0 and 20 to 15, the highest slot index of the 16-file bank that
              // CountedChildrenStopAtTheirLimits shows; a FileStep with no index reads as 0, and 7
              // is kept.
              EXPECT_TRUE (p.fileSequenceEnabled.load());
              EXPECT_EQ (p.fileSteps[0].load(), 0);
              EXPECT_EQ (p.fileSteps[1].load(), 15);
              EXPECT_EQ (p.fileSteps[2].load(), 0);
              EXPECT_EQ (p.fileSteps[3].load(), 7);
          } },
        { "ringtracer low", R"(<Kovra><Ringtracer count="1" radius="nan" trail="9"><Point x="5" y="nan"/><Point x="-0.5" y="-7"/></Ringtracer></Kovra>)",
          [] (const auto& p)
          {
              // count 1 rises to 2, a nan radius falls back to 0.18 and trail 9 clamps to 2; each
              // trail coordinate is clamped to -1..1, and a nan reads as 0.
              EXPECT_EQ (p.ringtracerCount.load(), 2);
              EXPECT_EQ (p.ringtracerRadius.load(), 0.18f);
              EXPECT_EQ (p.ringtracerTrail.load(), 2.0f);
              EXPECT_EQ (p.trailX[0].load(), 1.0f);
              EXPECT_EQ (p.trailY[0].load(), 0.0f);
              EXPECT_EQ (p.trailX[1].load(), -0.5f);
              EXPECT_EQ (p.trailY[1].load(), -1.0f);
          } },
        { "ringtracer high", R"(<Kovra><Ringtracer count="40" radius="0.01" trail="inf"/></Kovra>)", [] (const auto& p)
          {
              // count 40 falls to 16, radius 0.01 rises to 0.04, and an infinite trail falls back
              // to 0.65.
              EXPECT_EQ (p.ringtracerCount.load(), 16);
              EXPECT_EQ (p.ringtracerRadius.load(), 0.04f);
              EXPECT_EQ (p.ringtracerTrail.load(), 0.65f);
          } },
        { "inactive rhythm while straight",
          R"(<Kovra><InactiveRhythm matrix="16" reference="12" quantize="12" offset="200"><Step/><Step cell="127"/><ReverseStep on="1"/><FileStep index="99"/><Point value="nan" x="inf" y="-3"/></InactiveRhythm></Kovra>)",
          [] (const auto& p)
          {
              // With the live grid straight, matrix 16 belongs to the live mode and is replaced by
              // 24; reference 12 is kept, quantize 12 becomes 16, and offset 200 is clamped to 95
              // rather than wrapped.
              const auto& r = ProcessorProbe::inactiveRhythm (p);
              EXPECT_EQ (r.matrix, 24);
              EXPECT_EQ (r.reference, 12);
              EXPECT_EQ (r.quantize, 16);
              EXPECT_EQ (r.offset, 95);
              // A Step with no cell reads as 0 here, unlike a live Step; cell 127 is read as in
              // the live lane, FileStep 99 clamps to 15, and a Point with nan value, infinite x
              // and y -3 gives 0.5, 0 and -1. Entries without an element keep their defaults.
              EXPECT_EQ (r.cells[0], 0);
              EXPECT_EQ (r.cells[1], (5 << 4) | 15);
              EXPECT_EQ (r.cells[2], kovra::encodeCell (1, 3));
              EXPECT_TRUE (r.reverseSteps[0]);
              EXPECT_EQ (r.fileSteps[0], 15);
              EXPECT_EQ (r.decayPoints[0], 0.5f);
              EXPECT_EQ (r.trailX[0], 0.0f);
              EXPECT_EQ (r.trailY[0], -1.0f);
              EXPECT_EQ (r.decayPoints[1], 0.5f);
          } },
        { "inactive rhythm while triplet", R"(<Kovra triplet="1"><InactiveRhythm matrix="16" reference="12" quantize="8" offset="200"/></Kovra>)",
          [] (const auto& p)
          {
              // With the live grid triplet, matrix 16 is kept while reference 12 is replaced by
              // 16, quantize 8 is kept and offset 200 clamps to 63. The next case replaces a
              // matrix of 12, the live mode's, with 16 but keeps reference 8.
              const auto& r = ProcessorProbe::inactiveRhythm (p);
              EXPECT_EQ (r.matrix, 16);
              EXPECT_EQ (r.reference, 16);
              EXPECT_EQ (r.quantize, 8);
              EXPECT_EQ (r.offset, 63);
          } },
        { "inactive matrix of the live mode", R"(<Kovra triplet="1"><InactiveRhythm matrix="12" reference="8"/></Kovra>)",
          [] (const auto& p) { EXPECT_EQ (ProcessorProbe::inactiveRhythm (p).matrix, 16); EXPECT_EQ (ProcessorProbe::inactiveRhythm (p).reference, 8); } },
        { "kick settings through the setter", R"(<Kovra><Kick path="" enabled="1" volume="9" triggerBeats="3" out="nan"/></Kovra>)",
          [] (const auto& p)
          {
              // This document differs from the next case only by out="nan"; that one non-finite
              // field leaves the whole kick setting at its defaults, enabled off and volume 1,
              // instead of clamping the rest.
              EXPECT_TRUE (ProcessorProbe::kickPath (p).isEmpty());
              EXPECT_FALSE (ProcessorProbe::kickSettings (p).enabled);
              EXPECT_EQ (ProcessorProbe::kickSettings (p).volume, 1.0f);
          } },
        { "kick settings clamped", R"(<Kovra><Kick path="" enabled="1" volume="9" triggerBeats="3"/></Kovra>)", [] (const auto& p)
          {
              // Without the nan, enabled is taken, volume 9 clamps to 4 and triggerBeats 3 ends as
              // 1.
              EXPECT_TRUE (ProcessorProbe::kickSettings (p).enabled);
              EXPECT_EQ (ProcessorProbe::kickSettings (p).volume, 4.0f);
              EXPECT_EQ (ProcessorProbe::kickSettings (p).triggerBeats, 1);
          } },
        { "active slot outside the bank", R"(<Kovra activeSlot="9"><File path="/nonexistent/a.wav"/></Kovra>)", [] (const auto& p)
          {
              // The single File makes a bank of one slot, so activeSlot 9 drops to -1 while the
              // edited slot defaults to 0; the path marks slot 0 used, but the file cannot be
              // decoded, so it is not loaded.
              EXPECT_EQ (p.activeSlot.load(), -1);
              EXPECT_EQ (p.editedSlot.load(), 0);
              EXPECT_EQ (p.usedSlotsMask.load(), 1u);
              EXPECT_EQ (p.loadedSlotsMask.load(), 0u);
          } },
    };

    for (const auto& c : cases)
    {
        // Tags every failure raised in the check with the case name.
        SCOPED_TRACE (c.name);
        // A fresh processor per case, so no case sees values left by another.
        KovraAudioProcessor p (false);
        read (p, c.xml);
        c.check (p);
    }
}

/** n empty elements of one tag. */
juce::String bare (const char* tag, int n)
{
    // For example, bare ("Step", 2) gives "<Step/><Step/>".
    juce::String text;
    for (int i = 0; i < n; ++i)
        text << "<" << tag << "/>";
    return text;
}

// A reader takes its defaults along two paths: for an absent element, and for an attribute
// missing from an element that is there. Each element here is present with no attributes,
// its children too, read over a session whose every setting is away from its default.
TEST (SessionXml, ElementsWithoutAttributesReadAsTheDefaults)
{
    // xml is a juce::String here because the documents are built at run time with bare.
    struct Case
    {
        const char* name;
        juce::String xml;
        std::function<void (const KovraAudioProcessor&)> check;
    };

    const Case cases[] = {
        { "InactiveRhythm",
          "<InactiveRhythm>" + bare ("Step", 96) + bare ("ReverseStep", 96) + bare ("FileStep", 48) + bare ("Point", 256)
              + "</InactiveRhythm>",
          [] (const auto& p)
          {
              // The root carries no triplet attribute, so the live grid reads as straight; the
              // bare inactive rhythm then gives 24, 12 and 16 over the 12, 8 and 4 set before the
              // read, and its bare Step children read as cell 0.
              const auto& r = ProcessorProbe::inactiveRhythm (p);
              EXPECT_EQ (r.matrix, 24);
              EXPECT_EQ (r.reference, 12);
              EXPECT_EQ (r.quantize, 16);
              EXPECT_EQ (r.offset, 0);
              for (size_t j = 0; j < (size_t) kovra::laneSteps; ++j)
              {
                  EXPECT_EQ (r.cells[j], 0) << j;
                  EXPECT_FALSE (r.reverseSteps[j]) << j;
              }
              for (size_t j = 0; j < (size_t) kovra::laneFileSteps; ++j)
                  EXPECT_EQ (r.fileSteps[j], 0) << j;
              for (size_t k = 0; k < (size_t) kovra::lanePoints; ++k)
              {
                  EXPECT_EQ (r.decayPoints[k], 0.5f) << k;
                  EXPECT_EQ (r.trailX[k], 0.0f) << k;
                  EXPECT_EQ (r.trailY[k], 0.0f) << k;
              }
          } },
        { "ReverseLane", "<ReverseLane>" + bare ("Step", 96) + "</ReverseLane>",
          [] (const auto& p)
          {
              // The switch reads as on, undoing the rich session's off, and every bare Step reads
              // as not reversed.
              EXPECT_TRUE (p.reverseLaneEnabled.load());
              for (size_t j = 0; j < (size_t) kovra::laneSteps; ++j)
                  EXPECT_FALSE (p.reverseSteps[j].load()) << j;
          } },
        { "Kick", "<Kick/>",
          [] (const auto& p)
          {
              // An empty Kick element clears the loaded kick as well as its settings.
              EXPECT_EQ (ProcessorProbe::kick (p), nullptr);
              EXPECT_TRUE (ProcessorProbe::kickPath (p).isEmpty());
              EXPECT_FALSE (ProcessorProbe::kickSettings (p).enabled);
              EXPECT_EQ (ProcessorProbe::kickSettings (p).volume, 1.0f);
              EXPECT_EQ (ProcessorProbe::kickSettings (p).in, 0.0f);
              EXPECT_EQ (ProcessorProbe::kickSettings (p).out, 100.0f);
              EXPECT_EQ (ProcessorProbe::kickSettings (p).pitch, 0.0f);
              EXPECT_EQ (ProcessorProbe::kickSettings (p).triggerBeats, 1);
          } },
        { "DecayLane", "<DecayLane>" + bare ("Point", 256) + "</DecayLane>",
          [] (const auto& p)
          {
              // Absent attributes give the default envelope, and Point elements without a value
              // read as 0.5 each.
              EXPECT_TRUE (p.decayLaneEnabled.load());
              const auto d = p.getDecaySettings();
              EXPECT_EQ (d.attackMs, 0.0f);
              EXPECT_EQ (d.releaseMs, 3.0f);
              EXPECT_EQ (d.sustain, 0.0f);
              EXPECT_EQ (d.minMs, 40.0f);
              EXPECT_EQ (d.maxMs, 500.0f);
              for (size_t k = 0; k < (size_t) kovra::lanePoints; ++k)
                  EXPECT_EQ (p.decayPoints[k].load(), 0.5f) << k;
          } },
        { "DecayLane points without a value", "<DecayLane resolution=\"64\">" + bare ("Point", 256) + "</DecayLane>",
          [] (const auto& p)
          {
              for (size_t k = 0; k < (size_t) kovra::lanePoints; ++k)
                  EXPECT_EQ (p.decayPoints[k].load(), 0.5f) << k;
          } },
        { "FileSequence", "<FileSequence>" + bare ("FileStep", 32) + "</FileSequence>",
          [] (const auto& p)
          {
              EXPECT_FALSE (p.fileSequenceEnabled.load());
              for (size_t j = 0; j < (size_t) kovra::laneFileSteps; ++j)
                  EXPECT_EQ (p.fileSteps[j].load(), 0) << j;
          } },
        { "Ringtracer", "<Ringtracer>" + bare ("Point", 256) + "</Ringtracer>",
          [] (const auto& p)
          {
              // Count, radius and trail take their defaults and every trail point returns to the
              // origin.
              EXPECT_EQ (p.ringtracerCount.load(), 8);
              EXPECT_EQ (p.ringtracerRadius.load(), 0.18f);
              EXPECT_EQ (p.ringtracerTrail.load(), 0.65f);
              for (size_t k = 0; k < (size_t) kovra::lanePoints; ++k)
              {
                  EXPECT_EQ (p.trailX[k].load(), 0.0f) << k;
                  EXPECT_EQ (p.trailY[k].load(), 0.0f) << k;
              }
          } },
        { "File", bare ("File", 2),
          [] (const auto& p)
          {
              // Two bare File elements keep two empty slots with default settings, colour 0
              // included; with no path no slot is marked used and none is active, yet the edited
              // slot becomes 0 because the bank is not empty.
              EXPECT_EQ (ProcessorProbe::samplePaths (p), SamplePaths (2));
              ASSERT_EQ (ProcessorProbe::slotSettings (p).size(), 2u);
              for (const auto& s : ProcessorProbe::slotSettings (p))
              {
                  EXPECT_EQ (s.volume, 1.0f);
                  EXPECT_EQ (s.loopBars, 1);
                  EXPECT_EQ (s.selectedPortion, 0.0);
                  EXPECT_EQ (s.pitch, 0.0f);
                  EXPECT_EQ (s.colour, 0u);
              }
              EXPECT_EQ (p.usedSlotsMask.load(), 0u);
              EXPECT_EQ (p.activeSlot.load(), -1);
              EXPECT_EQ (p.editedSlot.load(), 0);
          } },
        { "MatrixMarkers", "<MatrixMarkers marker1=\"0.3\"/>" + bare ("MatrixMarkers", 1),
          [] (const auto& p)
          {
              // A MatrixMarkers element without a slices attribute is applied to no table, so
              // every table, the rich session's moved marker included, reads back evenly spaced.
              for (size_t t = 0; t < kovra::grid::sliceCounts.size(); ++t)
              {
                  const int n = kovra::grid::sliceCounts[t];
                  for (int k = 0; k <= n; ++k)
                      EXPECT_EQ (p.sliceMarkers[t][(size_t) k].load(), (double) k / n) << n << " slices, marker " << k;
              }
          } },
        { "Step", bare ("Step", 96),
          [] (const auto& p)
          {
              // Each bare Step reads as encodeCell (0, 2), not the step-dependent pattern an
              // absent lane gets in EmptyRootGivesTheDefaults.
              for (size_t j = 0; j < (size_t) kovra::laneSteps; ++j)
                  EXPECT_EQ (p.cells[j].load(), kovra::encodeCell (0, 2)) << j;
          } },
        { "LocalPresets", "<LocalPresets><Slot><Kovra/></Slot><Slot index=\"5\"><Kovra/></Slot></LocalPresets>",
          [] (const auto& p)
          {
              // The Slot without an index is dropped, and the one at 5 replaces the stale entry
              // with an empty name and colour; with no selected or viewBank attribute the active
              // preset is -1 and the view bank 0.
              ASSERT_EQ (ProcessorProbe::localPresets (p).size(), 1u);
              EXPECT_EQ (ProcessorProbe::localPresets (p).count (5), 1u);
              EXPECT_TRUE (ProcessorProbe::localPresets (p).at (5).name.isEmpty());
              EXPECT_TRUE (ProcessorProbe::localPresets (p).at (5).colour.isEmpty());
              EXPECT_EQ (p.activeLocalPreset.load(), -1);
              EXPECT_EQ (p.viewBank.load(), 0);
          } },
        { "FileAliases", "<FileAliases><Alias/></FileAliases>", [] (const auto& p) { EXPECT_TRUE (ProcessorProbe::fileAliases (p).empty()); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets a fresh session and temp folder, since the rich session loads files from
        // it.
        const TempFolder temp;
        KovraAudioProcessor p (false);
        buildRichSession (p, temp);
        // These values, the stale preset and the view bank are set away from their defaults so
        // that a default read shows in each check.
        ProcessorProbe::inactiveRhythm (p).matrix = 12;
        ProcessorProbe::inactiveRhythm (p).reference = 8;
        ProcessorProbe::inactiveRhythm (p).quantize = 4;
        ProcessorProbe::localPresets (p)[5].name = "Stale";
        p.viewBank = 6;

        // The case's element is wrapped in a bare root, which also resets everything the element
        // does not cover.
        read (p, "<Kovra>" + c.xml + "</Kovra>");
        c.check (p);
    }
}

TEST (SessionXml, CountedChildrenStopAtTheirLimits)
{
    // 20 files, four more than the bank holds; the paths need not exist for the slots to be
    // counted.
    juce::String files;
    for (int i = 0; i < 20; ++i)
        files << "<File path=\"/nonexistent/f" << i << ".wav\"/>";

    KovraAudioProcessor p (false);
    read (p, "<Kovra>" + files + "</Kovra>");
    // Only the first 16 are taken, so slot 15 holds f15 and all 16 used bits are set; the rest are
    // dropped.
    EXPECT_EQ (ProcessorProbe::samplePaths (p).size(), 16u);
    EXPECT_EQ (ProcessorProbe::samplePaths (p)[15], "/nonexistent/f15.wav");
    EXPECT_EQ (p.usedSlotsMask.load(), 0xffffu);

    // editedSlot 5 is beyond the three slots and falls back to 0; with no slots at all it becomes
    // -1.
    read (p, R"(<Kovra editedSlot="5"><File path="/x/a.wav"/><File path="/x/b.wav"/><File path="/x/c.wav"/></Kovra>)");
    EXPECT_EQ (p.editedSlot.load(), 0);
    read (p, R"(<Kovra editedSlot="5"/>)");
    EXPECT_EQ (p.editedSlot.load(), -1);

    juce::String steps;
    // 33 steps against the 32 a straight FileSequence writes; fileSteps[32] exists but stays 0, so
    // the 33rd is ignored.
    for (int i = 0; i < 33; ++i)
        steps << "<FileStep index=\"3\"/>";
    read (p, "<Kovra><FileSequence>" + steps + "</FileSequence></Kovra>");
    EXPECT_EQ (p.fileSteps[31].load(), 3);
    EXPECT_EQ (p.fileSteps[32].load(), 0);
}

TEST (SessionXml, ShortOrForeignDecayLanesKeepEvenPoints)
{
    // Two point lists of 0.1, one with 255 points and one with the full 256.
    juce::String points255, points256;
    for (int i = 0; i < 256; ++i)
    {
        if (i < 255)
            points255 << "<Point value=\"0.1\"/>";
        points256 << "<Point value=\"0.1\"/>";
    }

    // Each lane is off in one way: one point short, a resolution other than 64, or no resolution
    // at all.
    const juce::String lanes[] = {
        "<DecayLane resolution=\"64\" attackMs=\"10\">" + points255 + "</DecayLane>",
        "<DecayLane resolution=\"32\" attackMs=\"10\">" + points256 + "</DecayLane>",
        "<DecayLane attackMs=\"10\">" + points256 + "</DecayLane>",
    };

    for (const auto& lane : lanes)
    {
        KovraAudioProcessor p (false);
        // A point set beforehand shows that the fallback resets every point, not only those the
        // document skipped.
        p.setDecayPoint (0, 0.9f);
        read (p, "<Kovra>" + lane + "</Kovra>");
        // The envelope attributes are still taken; only the points fall back.
        EXPECT_EQ (p.getDecaySettings().attackMs, 10.0f);
        // Every point must be 0.5; ASSERT stops at the first wrong one to keep the output short.
        for (int k = 0; k < kovra::lanePoints; ++k)
            ASSERT_EQ (p.decayPoints[(size_t) k].load(), 0.5f) << k;
    }

    KovraAudioProcessor p (false);
    read (p, "<Kovra><DecayLane resolution=\"64\">" + points256 + "</DecayLane></Kovra>");
    // Only resolution 64 with exactly 256 points is taken as written.
    EXPECT_EQ (p.decayPoints[255].load(), 0.1f);
}

TEST (SessionXml, MarkerTablesAreCheckedOneByOne)
{
    KovraAudioProcessor p (false);
    // Each element is judged on its own: the 8-slice table has two markers less than 0.0001 apart,
    // a second 16-slice element follows the first, the 32-slice table has a marker above 1, the
    // 12-slice table is valid and the 24-slice table has a nan.
    read (p, R"(<Kovra>
        <MatrixMarkers slices="8" marker1="0.1" marker2="0.10005"/>
        <MatrixMarkers slices="16" marker1="0.01"/>
        <MatrixMarkers slices="16" marker1="0.02"/>
        <MatrixMarkers slices="32" marker31="1.5"/>
        <MatrixMarkers slices="12" marker3="0.3"/>
        <MatrixMarkers slices="24" marker4="nan"/>
    </Kovra>)");

    // The refused 8-slice table keeps its even spacing at both markers, not only at the one that
    // came too close.
    EXPECT_EQ (p.sliceMarkers[0][1].load(), 1.0 / 8);
    EXPECT_EQ (p.sliceMarkers[0][2].load(), 2.0 / 8);
    // For 16 slices the later element wins, and the markers it does not name stay at k/16.
    EXPECT_EQ (p.sliceMarkers[1][1].load(), 0.02);
    EXPECT_EQ (p.sliceMarkers[1][2].load(), 2.0 / 16);
    // marker31 of 1.5 is out of range, so the table keeps 31/32.
    EXPECT_EQ (p.sliceMarkers[2][31].load(), 31.0 / 32);
    // The valid 12-slice table is applied though other tables in the same document were refused.
    EXPECT_EQ (p.sliceMarkers[4][3].load(), 0.3);
    // The nan refuses the 24-slice table, which keeps 4/24.
    EXPECT_EQ (p.sliceMarkers[5][4].load(), 4.0 / 24);
}

TEST (SessionXml, MarkersEditedToTheMinimumGapSurviveSaveAndRestore)
{
    KovraAudioProcessor p (false);
    // Pushes markers 1 to 7 of the default 16-slice table as far left as the setter allows and
    // markers 15 down to 13 as far right, leaving them at the setter's minimum gap.
    for (int i = 1; i < 8; ++i)
        p.setSliceMarker (i, 0.0);
    for (int i = 15; i > 12; --i)
        p.setSliceMarker (i, 1.0);

    const auto& table = p.sliceMarkers[1];
    bool belowNominalGap = false;
    // Looks for any adjacent pair closer than 0.0001, the spacing at which
    // MarkerTablesAreCheckedOneByOne saw the reader refuse a table.
    for (int k = 1; k <= 16; ++k)
        belowNominalGap = belowNominalGap || table[(size_t) k].load() - table[(size_t) k - 1].load() < 0.0001;
    ASSERT_TRUE (belowNominalGap) << "the fixture must hold a gap that rounds under 0.0001";

    KovraAudioProcessor q (false);
    // Saves p as text and reads that text into a second processor.
    read (q, sessionText (p));

    for (int k = 0; k <= 16; ++k)
        EXPECT_NEAR (q.sliceMarkers[1][(size_t) k].load(), table[(size_t) k].load(), 1.0e-15) << k;
    // A refused table would put marker 3 back at 3/16.
    EXPECT_NE (q.sliceMarkers[1][3].load(), 3.0 / 16);
}

TEST (SessionXml, Versions27And28ReadAlike)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    buildRichSession (p, temp);
    const auto doc = p.createStateXml (true);
    // A copy of the same document that differs only in its version attribute.
    auto older = std::make_unique<juce::XmlElement> (*doc);
    older->setAttribute ("version", 27);

    // Version 27 passes the check, as 28 does.
    EXPECT_TRUE (KovraAudioProcessor::checkPresetCompatibility (*older).wasOk());

    KovraAudioProcessor a (false), b (false);
    a.applyStateXml (*doc, true, nullptr);
    b.applyStateXml (*older, true, nullptr);
    // Identical output text shows both versions produce the same session.
    EXPECT_EQ (sessionText (a), sessionText (b));
}

TEST (SessionXml, CompatibilityCheck)
{
    const juce::String newer = "This preset requires a newer version of Kovra.";
    const juce::String legacy = "Legacy preset: use the archived normalizer, then load the normalized preset.";
    const juce::String legacyData = "This preset still contains legacy data. Use the archived normalizer first.";
    const juce::String nestedStart = R"(<Kovra version="28"><LocalPresets><Slot index="1">)";
    const juce::String nestedEnd = "</Slot></LocalPresets></Kovra>";

    // Deeper than any document we write: what lies below cannot be checked, so it is refused.
    juce::String deep = R"(<Kovra version="28">)";
    // 70 levels of nesting, opened and then closed.
    for (int level = 0; level < 70; ++level)
        deep << "<Group>";
    for (int level = 0; level < 70; ++level)
        deep << "</Group>";
    deep << "</Kovra>";

    // Each pair is a document and the message the check must give, empty for acceptance. Versions
    // 27 and 28 pass, and so does a root with another tag; a missing version, or one spelt
    // Version, counts as legacy. Presets nested in LocalPresets/Slot are checked too, their tag
    // matched in any letter case. The attributes rebuildFileTrajectory and legacyStateVersion and
    // the element legacyfilesequencers mean legacy data wherever they sit, even under a foreign
    // root; in the case with both, legacy data is reported rather than the nested version 29.
    const std::pair<juce::String, juce::String> cases[] = {
        { deep, legacyData },
        { R"(<Kovra version="28"/>)", {} },
        { R"(<Kovra version="27"/>)", {} },
        { R"(<kovra version="28"/>)", {} },
        { R"(<Other/>)", {} },
        { R"(<Kovra version="29"/>)", newer },
        { R"(<Kovra version="26"/>)", legacy },
        { R"(<Kovra/>)", legacy },
        { R"(<Kovra Version="28"/>)", legacy },
        { nestedStart + R"(<Kovra version="26"/>)" + nestedEnd, legacy },
        { nestedStart + R"(<KOVRA version="30"/>)" + nestedEnd, newer },
        { nestedStart + R"(<Kovra version="28"><Step rebuildFileTrajectory="1"/></Kovra>)" + nestedEnd, legacyData },
        { R"(<Kovra version="28" legacyStateVersion="3"/>)", legacyData },
        { R"(<Kovra version="28"><legacyfilesequencers/></Kovra>)", legacyData },
        { R"(<Kovra version="28"><Step legacyStateVersion="1"/><Kovra version="29"/></Kovra>)", legacyData },
        { R"(<Other rebuildFileTrajectory="0"/>)", legacyData },
    };

    // Both the message and wasOk are compared, so an accepted document must carry an empty message
    // and a refused one a non-empty one.
    for (const auto& [text, message] : cases)
    {
        const auto xml = parse (text);
        ASSERT_NE (xml, nullptr);
        const auto result = KovraAudioProcessor::checkPresetCompatibility (*xml);
        EXPECT_EQ (result.getErrorMessage(), message) << text;
        EXPECT_EQ (result.wasOk(), message.isEmpty()) << text;
    }
}

//==============================================================================
TEST (SessionXml, PlainModeKeepsLaunchModeAndALockedKick)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    ASSERT_TRUE (p.loadKick (writeDcWav (temp.file ("kick.wav"), 32, 1000.0, 1)).wasOk());
    p.setKickSettings ({ true, 2, 0.5f, 0.0f, 100.0f, 0.0f });
    const auto kick = ProcessorProbe::kick (p);
    const auto kickPath = ProcessorProbe::kickPath (p);
    // Both set opposite to the values the document below asks for.
    p.launchMode = 0;
    p.kickLocked = true;

    // The document asks for launch mode 2 and an unlocked kick with an empty path, disabled, at
    // volume 3.
    const auto other = R"(<Kovra launchMode="2" kickLocked="0"><Kick path="" enabled="0" volume="3"/></Kovra>)";
    // A plain read with no snapshot keeps launchMode and, while the kick is locked, the lock
    // itself and the kick's sample, path and settings.
    read (p, other, false);
    EXPECT_EQ (p.launchMode.load(), 0);
    EXPECT_TRUE (p.kickLocked.load());
    EXPECT_EQ (ProcessorProbe::kick (p), kick);
    EXPECT_EQ (ProcessorProbe::kickPath (p), kickPath);
    EXPECT_TRUE (ProcessorProbe::kickSettings (p).enabled);
    EXPECT_EQ (ProcessorProbe::kickSettings (p).volume, 0.5f);

    // Once unlocked, the same plain read takes the document's kick: the empty path clears the
    // sample, and volume 3 is within the limit of 4, so it is kept.
    p.kickLocked = false;
    read (p, other, false);
    EXPECT_EQ (ProcessorProbe::kick (p), nullptr);
    EXPECT_EQ (ProcessorProbe::kickSettings (p).volume, 3.0f);

    // With a snapshot the plain read also takes launchMode and kickLocked from the document.
    HistorySnapshot snapshot;
    snapshot.state = parse (other);
    p.applyStateXml (*snapshot.state, false, &snapshot);
    EXPECT_EQ (p.launchMode.load(), 2);
    EXPECT_FALSE (p.kickLocked.load());
}

TEST (SessionXml, SnapshotModeReusesTheSnapshotsSamples)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    const auto a = smallWav (temp, "a.wav");
    const auto b = smallWav (temp, "b.wav");
    const auto upper = smallWav (temp, "A.wav");
    const auto kickFile = writeDcWav (temp.file ("kick.wav"), 32, 1000.0, 1);
    ASSERT_TRUE (p.loadSlot (0, a, false).wasOk());
    ASSERT_TRUE (p.loadSlot (1, b, false).wasOk());
    ASSERT_TRUE (p.loadKick (kickFile).wasOk());

    // The snapshot carries the plain document together with the slot paths, the decoded samples
    // and the kick.
    HistorySnapshot snapshot;
    snapshot.state = p.createStateXml (false);
    snapshot.samplePaths = ProcessorProbe::samplePaths (p);
    snapshot.samples = ProcessorProbe::samples (p);
    snapshot.kick = ProcessorProbe::kick (p);

    // Clears the session so the restore below has to bring everything back.
    read (p, "<Kovra/>");
    // With the files gone from disk, the restore can only get its samples from the snapshot.
    ASSERT_TRUE (a.deleteFile() && b.deleteFile() && kickFile.deleteFile());

    p.applyStateXml (*snapshot.state, false, &snapshot);
    // The very same pointers come back, so the snapshot's decoded data is reused rather than
    // decoded again.
    ASSERT_EQ (ProcessorProbe::samples (p).size(), 2u);
    EXPECT_EQ (ProcessorProbe::samples (p)[0], snapshot.samples[0]);
    EXPECT_EQ (ProcessorProbe::samples (p)[1], snapshot.samples[1]);
    EXPECT_EQ (p.loadedSlotsMask.load(), 0b11u);
    EXPECT_EQ (ProcessorProbe::kick (p), snapshot.kick);
    // The kick comes back from the snapshot and keeps the path of the deleted file.
    EXPECT_EQ (ProcessorProbe::kickPath (p), kickFile.getFullPathName());

    // A path that matches a decoded one only in letter case names another file.
    auto renamed = std::make_unique<juce::XmlElement> (*snapshot.state);
    // The upper-case file was written at the start, so it decodes into a new sample for slot 0,
    // while slot 1 still reuses the snapshot's.
    renamed->getChildByName ("File")->setAttribute ("path", upper.getFullPathName());
    p.applyStateXml (*renamed, false, &snapshot);
    ASSERT_NE (ProcessorProbe::samples (p)[0], nullptr);
    EXPECT_NE (ProcessorProbe::samples (p)[0], snapshot.samples[0]);
    EXPECT_EQ (ProcessorProbe::samples (p)[1], snapshot.samples[1]);
}

TEST (SessionXml, ModesAndTheTransportCounterAndHistory)
{
    struct Mode
    {
        const char* name;
        bool full;
        bool snapshot;
        bool keepsPlaying;
    };
    // The three read modes differ only in the transport and in session-wide data; everything else
    // checked below must hold in all three.
    const Mode modes[] = { { "full", true, false, false }, { "snapshot", false, true, true }, { "plain", false, false, true } };

    for (const auto& mode : modes)
    {
        SCOPED_TRACE (mode.name);
        KovraAudioProcessor p (false);
        // Session-wide data, history, a pending preset switch, a capture in progress and a
        // sounding voice are all set before the read.
        p.setFileAlias ("/x/a.wav", "Alpha");
        ProcessorProbe::globalPresetName (p) = "Name";
        ProcessorProbe::localPresets (p)[1].name = "One";
        ProcessorProbe::undoSnapshot (p) = std::make_unique<HistorySnapshot>();
        ProcessorProbe::redoSnapshot (p) = std::make_unique<HistorySnapshot>();
        const auto* undo = ProcessorProbe::undoSnapshot (p).get();
        const auto* redo = ProcessorProbe::redoSnapshot (p).get();
        p.playing = true;
        p.pendingLocalPreset = 4;
        p.switchScheduled = true;
        p.switchFromPreset = true;
        p.captureCommand = 7;
        p.captureActive = true;
        p.fileCaptureIndex = 2;
        p.decayCaptureValue = 0.5f;
        RendererProbe::voiceActive (p) = true;
        // Kept to see the lane generation change across the read.
        const auto generation = p.laneGeneration.load();

        HistorySnapshot snapshot;
        snapshot.state = parse ("<Kovra/>");
        // A snapshot is passed only in snapshot mode; the document is an empty root each time.
        p.applyStateXml (*snapshot.state, mode.full, mode.snapshot ? &snapshot : nullptr);

        // Only a full read stops playback.
        EXPECT_EQ (p.playing.load(), mode.keepsPlaying);
        // The load counter reads 0 after the read, and the undo and redo snapshots are the same
        // objects, so no mode touches history.
        EXPECT_EQ (p.stateLoadCounter.load(), 0);
        EXPECT_EQ (ProcessorProbe::undoSnapshot (p).get(), undo);
        EXPECT_EQ (ProcessorProbe::redoSnapshot (p).get(), redo);
        // A pending preset switch, any capture and the sounding voice are cancelled in every mode.
        EXPECT_EQ (p.pendingLocalPreset.load(), -1);
        EXPECT_FALSE (p.switchScheduled || p.switchFromPreset);
        EXPECT_EQ (p.captureCommand.load(), -1);
        EXPECT_FALSE (p.captureActive.load());
        EXPECT_EQ (p.fileCaptureIndex.load(), -1);
        EXPECT_EQ (p.decayCaptureValue.load(), -1.0f);
        EXPECT_FALSE (RendererProbe::voiceActive (p));
        // The lane generation changes on every read.
        EXPECT_NE (p.laneGeneration.load(), generation);
        // Aliases, the global preset name and local presets are cleared only by a full read; plain
        // and snapshot reads leave them in place.
        EXPECT_EQ (ProcessorProbe::fileAliases (p).empty(), mode.full);
        EXPECT_EQ (ProcessorProbe::globalPresetName (p).isEmpty(), mode.full);
        EXPECT_EQ (ProcessorProbe::localPresets (p).empty(), mode.full);
    }
}

// A decoded slot names its file as loadSlot would, so the missing-file list, aliases and the
// duplicate check see one path; a path that does not decode stays as written, to be relinked.
TEST (SessionXml, DecodedSlotsNameTheirFileAsLoadSlotDoes)
{
    const TempFolder temp;
    ASSERT_TRUE (temp.file ("dir").createDirectory());
    const auto wav = smallWav (temp, "dir/loop.wav");
    const auto full = wav.getFullPathName();
    const auto home = juce::File::getCurrentWorkingDirectory();
    // Relative paths in the document resolve against the working directory, so it is moved into
    // the temp folder here and moved back at the end.
    ASSERT_TRUE (temp.get().setAsCurrentWorkingDirectory());

    const struct { const char* written; bool decodes; } cases[] = {
        { "dir/loop.wav", true },
        { "./dir/../dir/loop.wav", true },
        { "/./dir/loop.wav", true }, // absolute: the temp folder is put in front below
        { "/dir/./gone.wav", false },
        { "C:\\Loops\\beat.wav", false },
    };

    for (const auto& c : cases)
    {
        // Example: "/./dir/loop.wav" becomes the temp folder's full path followed by
        // "/./dir/loop.wav"; relative paths are used as they stand.
        const auto written = c.written[0] == '/' ? temp.get().getFullPathName() + c.written : juce::String (c.written);
        SCOPED_TRACE (written);

        KovraAudioProcessor p (false);
        // The same path goes into a File and the Kick so both are checked.
        read (p, "<Kovra><File path=\"" + written + "\"/><Kick path=\"" + written + "\"/></Kovra>");

        ASSERT_EQ (ProcessorProbe::samplePaths (p).size(), 1u);
        ASSERT_EQ (ProcessorProbe::samples (p)[0] != nullptr, c.decodes);
        // A decoded path is stored as the file's full normalised path, so "./dir/../dir/loop.wav"
        // ends the same as "dir/loop.wav"; a path that fails keeps its text as written, the
        // backslash path included.
        const auto stored = c.decodes ? full : written;
        EXPECT_EQ (ProcessorProbe::samplePaths (p)[0], stored);
        EXPECT_EQ (p.getKickInfo().path, stored);
        // The writer puts out the stored path, not the text that was read.
        EXPECT_EQ (p.createStateXml (false)->getChildByName ("File")->getStringAttribute ("path"), stored);

        // Only an undecoded slot is listed as missing, under the path as written.
        const auto missing = p.getMissingFiles();
        EXPECT_EQ (missing.size(), c.decodes ? 0u : 1u);
        if (! c.decodes && ! missing.empty())
        {
            EXPECT_EQ (missing.front().path, written);
        }

        if (c.decodes)
        {
            // An alias set on the stored path is found again under it.
            p.setFileAlias (ProcessorProbe::samplePaths (p)[0], "Groove");
            EXPECT_EQ (p.getDisplayName (ProcessorProbe::samplePaths (p)[0]), "Groove");

            // Adding the same file finds it already in the bank, so the bank still holds one path.
            p.addBankFile (wav);
            EXPECT_EQ (ProcessorProbe::samplePaths (p), SamplePaths { full });
        }
    }

    ASSERT_TRUE (home.setAsCurrentWorkingDirectory());
}

TEST (SessionXml, OneReadDecodesEachFileOnce)
{
    const TempFolder temp;
    const auto path = smallWav (temp, "loop.wav").getFullPathName();
    const auto file = "<File path=\"" + path + "\"/>";

    KovraAudioProcessor p (false);
    // One path named by the kick, by three slots and by a slot inside a nested local preset.
    read (p, "<Kovra version=\"28\"><Kick path=\"" + path + "\"/>" + file + file + file
                 + "<LocalPresets><Slot index=\"0\"><Kovra version=\"28\">" + file + "</Kovra></Slot></LocalPresets></Kovra>");

    // All three slots share one decoded sample.
    ASSERT_EQ (ProcessorProbe::samples (p).size(), 3u);
    ASSERT_NE (ProcessorProbe::samples (p)[0], nullptr);
    EXPECT_EQ (ProcessorProbe::samples (p)[1], ProcessorProbe::samples (p)[0]);
    EXPECT_EQ (ProcessorProbe::samples (p)[2], ProcessorProbe::samples (p)[0]);
    // The kick shares that sample too.
    EXPECT_EQ (p.getKickInfo().kick, ProcessorProbe::samples (p)[0]);
    // The nested preset gets its own processor instance whose slot holds that same sample.
    ASSERT_NE (ProcessorProbe::localPresetInstances (p)[0], nullptr);
    EXPECT_EQ (ProcessorProbe::samples (*ProcessorProbe::localPresetInstances (p)[0])[0], ProcessorProbe::samples (p)[0]);
    // The store of files decoded during the read is empty once the read returns.
    EXPECT_TRUE (ProcessorProbe::decodedForRead (p).empty());
}

//==============================================================================
TEST (SessionXml, MetadataIsWrittenForDecodedFilesAndRememberedForMissingOnes)
{
    const TempFolder temp;
    // 250 frames give the durationSeconds of 0.25 checked below.
    const auto wav = smallWav (temp, "loop.wav", 250);
    KovraAudioProcessor p (false);
    ASSERT_TRUE (p.loadSlot (0, wav, false).wasOk());

    // A decoded file writes its size on disk and its duration.
    const auto written = p.createStateXml (false);
    const auto* file = written->getChildByName ("File");
    EXPECT_EQ (file->getStringAttribute ("fileBytes"), juce::String (wav.getSize()));
    EXPECT_EQ (file->getStringAttribute ("durationSeconds"), "0.25");

    // Sizes beyond 32 bits, and files known only from a nested preset document.
    read (p, R"(<Kovra>
        <File path="/gone/big.wav" fileBytes="5000000000" durationSeconds="2.5"/>
        <File path="/gone/none.wav"/>
        <LocalPresets><Slot index="0"><Kovra version="28"><kick path="/gone/kick.wav" fileBytes="77"/></Kovra></Slot></LocalPresets>
    </Kovra>)");

    // Metadata read from a document is kept per path for a file that did not decode; the size
    // 5000000000 needs 64 bits.
    ASSERT_EQ (ProcessorProbe::fileMetadata (p).count ("/gone/big.wav"), 1u);
    EXPECT_EQ (ProcessorProbe::fileMetadata (p)["/gone/big.wav"].fileBytes, 5000000000LL);
    // The lowercase kick element inside the nested preset is read, and its missing duration reads
    // as 0.
    EXPECT_EQ (ProcessorProbe::fileMetadata (p)["/gone/kick.wav"].fileBytes, 77);
    EXPECT_EQ (ProcessorProbe::fileMetadata (p)["/gone/kick.wav"].durationSeconds, 0.0);
    // A File with neither attribute leaves no entry.
    EXPECT_EQ (ProcessorProbe::fileMetadata (p).count ("/gone/none.wav"), 0u);

    const auto doc = p.createStateXml (false);
    const auto* big = doc->getChildByName ("File");
    // Writing again puts out the remembered metadata for the missing file, 64-bit size included.
    EXPECT_EQ (big->getStringAttribute ("fileBytes"), "5000000000");
    EXPECT_EQ (big->getStringAttribute ("durationSeconds"), "2.5");
    // The second File has no metadata, so none is written for it.
    EXPECT_FALSE (big->getNextElementWithTagName ("File")->hasAttribute ("fileBytes"));

    // Entries are never removed by a later document.
    read (p, "<Kovra/>");
    EXPECT_EQ (ProcessorProbe::fileMetadata (p).count ("/gone/big.wav"), 1u);
}

TEST (SessionXml, LocalPresetsAreReadIntoTheMap)
{
    KovraAudioProcessor p (false);
    // A preset at 50 before the read shows that the read replaces the whole map.
    ProcessorProbe::localPresets (p)[50].name = "old";
    read (p, R"(<Kovra>
        <LocalPresets selected="20">
            <Slot index="128" name="too high"/>
            <Slot name="no index"/>
            <Slot index="4"/>
            <Slot index="20" name="only a name"/>
            <Slot index="7" name="first"/>
            <slot index="7" colour="ff112233"><KOVRA version="28" tempo="90.0"><LocalPresets/></KOVRA></slot>
        </LocalPresets>
    </Kovra>)");

    // Of six Slot elements two survive: index 128 is out of range, one has no index, and 4 has
    // neither name nor state; the later element at 7, in lowercase, replaces the earlier one
    // entirely.
    ASSERT_EQ (ProcessorProbe::localPresets (p).size(), 2u);
    EXPECT_EQ (ProcessorProbe::localPresets (p)[20].name, "only a name");
    // A slot with only a name is kept, with no state.
    EXPECT_EQ (ProcessorProbe::localPresets (p)[20].state, nullptr);
    EXPECT_EQ (ProcessorProbe::localPresets (p)[7].name, "");
    EXPECT_EQ (ProcessorProbe::localPresets (p)[7].colour, "ff112233");
    ASSERT_NE (ProcessorProbe::localPresets (p)[7].state, nullptr);
    // The nested KOVRA document is kept as the preset's state, but its own LocalPresets child is
    // not.
    EXPECT_EQ (ProcessorProbe::localPresets (p)[7].state->getStringAttribute ("tempo"), "90.0");
    EXPECT_EQ (ProcessorProbe::localPresets (p)[7].state->getNumChildElements(), 0);
    // selected 20 names a preset without state and the active preset stays -1; viewBank, absent
    // here, reads as 1.
    EXPECT_EQ (p.activeLocalPreset.load(), -1);
    EXPECT_EQ (p.viewBank.load(), 1);

    // selected 7 names a preset with a state and becomes active; viewBank 9 is clamped to 7, and
    // -2 further down to 0.
    read (p, R"(<Kovra><LocalPresets selected="7" viewBank="9"><Slot index="7"><Kovra/></Slot></LocalPresets></Kovra>)");
    EXPECT_EQ (p.activeLocalPreset.load(), 7);
    EXPECT_EQ (p.viewBank.load(), 7);
    read (p, R"(<Kovra><LocalPresets viewBank="-2"/></Kovra>)");
    EXPECT_EQ (p.viewBank.load(), 0);
}
} // namespace
