/*
 * Tests the processor's undo/redo history. Edits are bracketed by beginEditTransaction and
 * endEditTransaction. Only the outermost end compares the session with the snapshot taken at the
 * outermost begin, and records a step only if they differ; the edited-slot selection attributes
 * are ignored in that comparison. A recorded step clears redo, and undo and redo must reproduce
 * the full state XML text exactly, including sample data whose files are gone. The aliases are
 * restored only when the step changed them, and the active local preset only while that preset is
 * still stored. ProcessorProbe reads the transaction depth and the stored snapshots.
 */
#include "engine/KovraAudioProcessor.h"
#include "engine/StepCell.h"
#include "tests/support/Fixtures.h"
#include "tests/support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using kovra::test::TempFolder;
using kovra::test::writeRampWav;

using Edit = std::function<void (KovraAudioProcessor&)>;

// Uses the full document so that aliases and local presets take part in every comparison.
juce::String documentText (KovraAudioProcessor& p)
{
    return p.createStateXml (true)->toString();
}

// A table of n slices has n + 1 markers, so the loop includes index matrixSlices.
std::vector<double> markersOf (const KovraAudioProcessor& p)
{
    std::vector<double> markers;
    for (int i = 0; i <= p.matrixSlices.load(); ++i)
        markers.push_back (p.getSliceMarker (i));
    return markers;
}

// The document keeps 16 significant digits, so a marker read back may differ in its last bit;
// a table reset to even spacing differs by far more.
void expectMarkers (const KovraAudioProcessor& p, const std::vector<double>& expected)
{
    const auto markers = markersOf (p);
    ASSERT_EQ (markers.size(), expected.size());
    for (size_t k = 0; k < markers.size(); ++k)
        EXPECT_NEAR (markers[k], expected[k], 1.0e-12) << k;
}

/** A secondary processor with two small files in the bank, slot 0 active, and a kick. */
class History : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The third file is loaded only by the edits below, so loading it always changes the
        // document.
        first = writeRampWav (temp.file ("first.wav"), 64, 1000.0, 1);
        second = writeRampWav (temp.file ("second.wav"), 96, 1000.0, 1);
        kickFile = writeRampWav (temp.file ("kick.wav"), 32, 1000.0, 1);
        third = writeRampWav (temp.file ("third.wav"), 80, 1000.0, 1);

        fillBank (p);
        ASSERT_TRUE (p.loadKick (kickFile).wasOk());
    }

    void fillBank (KovraAudioProcessor& q) const
    {
        // ASSERT in a void helper returns from the helper only, so a failed load lets SetUp carry
        // on and the test continues.
        ASSERT_TRUE (q.loadSlot (0, first, false).wasOk());
        ASSERT_TRUE (q.loadSlot (1, second, false).wasOk());
        // Slot 1 differs in every edited-slot attribute, so selecting it changes all of them.
        q.setSlotLoopBars (1, 4);
        q.setSlotPortion (1, 2.0);
        ASSERT_TRUE (q.activateSlot (0).wasOk());
    }

    void edit (const Edit& change)
    {
        // Wrapping the change in one transaction makes it record at most one step.
        p.beginEditTransaction();
        change (p);
        p.endEditTransaction();
    }

    TempFolder temp;
    juce::File first, second, kickFile, third;
    KovraAudioProcessor p { false };
};

//==============================================================================
TEST_F (History, OnlyTransactionsThatChangeTheSessionRecordAStep)
{
    struct Case
    {
        const char* name;
        Edit change;
        bool recordsStep;
    };

    // Every case starts from a fresh processor, so a step from an earlier case cannot mask a
    // missing one. Only the end state is compared: tempo 99 then back to 120 (the default) records
    // nothing. The unedited slot's volume counts because it is part of the document.
    const std::vector<Case> cases {
        { "select another slot", [] (KovraAudioProcessor& q) { ASSERT_TRUE (q.selectEditedSlot (1).wasOk()); }, false },
        { "nothing", [] (KovraAudioProcessor&) {}, false },
        { "change and change back", [] (KovraAudioProcessor& q) { q.tempo.store (99.0); q.tempo.store (120.0); }, false },
        { "start offset", [] (KovraAudioProcessor& q) { q.startOffset.store (3); }, true },
        { "volume of a slot that is not edited", [] (KovraAudioProcessor& q) { q.setSlotVolume (1, 0.5f); }, true },
        { "one cell", [] (KovraAudioProcessor& q) { q.setMatrixCell (7, 3, 4); }, true },
        { "an alias", [this] (KovraAudioProcessor& q) { q.setFileAlias (second.getFullPathName(), "Snare"); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KovraAudioProcessor q { false };
        fillBank (q);

        q.beginEditTransaction();
        c.change (q);
        q.endEditTransaction();

        // Whether or not a step was recorded, the outer end must return the depth to 0 and release
        // the begin snapshot. A plain edit never creates a redo step.
        EXPECT_EQ (q.hasUndoStep(), c.recordsStep);
        EXPECT_FALSE (q.hasRedoStep());
        EXPECT_EQ (ProcessorProbe::transactionDepth (q), 0);
        EXPECT_EQ (ProcessorProbe::beginSnapshot (q), nullptr);
    }
}

TEST_F (History, SelectingASlotChangesOnlyTheIgnoredRootAttributes)
{
    // Guards the case above: the selection really moves all five attributes it ignores.
    const auto before = p.createStateXml (false);
    ASSERT_TRUE (p.selectEditedSlot (1).wasOk());
    const auto after = p.createStateXml (false);

    for (const char* name : { "activeSlot", "editedSlot", "sample", "bars", "selectedBar" })
        EXPECT_NE (before->getStringAttribute (name), after->getStringAttribute (name)) << name;
}

TEST_F (History, NestedTransactionsRecordOneStepAtTheOuterEnd)
{
    // This earlier step exists, so the checks below show that an open transaction hides it.
    edit ([] (KovraAudioProcessor& q) { q.tempo.store (100.0); });
    const auto* olderStep = ProcessorProbe::undoSnapshot (p).get();
    const auto beforeOuter = documentText (p);

    p.beginEditTransaction();
    p.startOffset.store (5);
    p.beginEditTransaction();
    p.setSlotVolume (0, 0.25f);

    // While a transaction is open, hasUndoStep reports false and undo and redo refuse, even though
    // an older step is stored.
    EXPECT_FALSE (p.hasUndoStep());
    EXPECT_FALSE (p.undoLastEdit());
    EXPECT_FALSE (p.redoLastEdit());

    // The inner end records nothing; depth is still 1, so the older step is kept unchanged.
    p.endEditTransaction();
    EXPECT_EQ (ProcessorProbe::undoSnapshot (p).get(), olderStep);
    EXPECT_FALSE (p.hasUndoStep());

    // The outer end records one step covering both changes, in place of the older one.
    p.endEditTransaction();
    ASSERT_TRUE (p.hasUndoStep());
    EXPECT_NE (ProcessorProbe::undoSnapshot (p).get(), olderStep);

    // Undo returns to the state before the outer begin, which still has tempo 100 from the earlier
    // step.
    ASSERT_TRUE (p.undoLastEdit());
    EXPECT_EQ (documentText (p), beforeOuter);
    EXPECT_EQ (p.tempo.load(), 100.0);
}

TEST_F (History, NoOpTransactionKeepsTheUndoAndTheRedoStep)
{
    edit ([] (KovraAudioProcessor& q) { q.tempo.store (100.0); });
    const auto* undoStep = ProcessorProbe::undoSnapshot (p).get();

    // A selection-only transaction records nothing and keeps the existing undo step object.
    edit ([] (KovraAudioProcessor& q) { ASSERT_TRUE (q.selectEditedSlot (1).wasOk()); });
    EXPECT_EQ (ProcessorProbe::undoSnapshot (p).get(), undoStep);

    ASSERT_TRUE (p.undoLastEdit());
    const auto* redoStep = ProcessorProbe::redoSnapshot (p).get();
    ASSERT_NE (redoStep, nullptr);

    // An empty transaction keeps the redo step; the recorded step below discards it.
    edit ([] (KovraAudioProcessor&) {});
    EXPECT_EQ (ProcessorProbe::redoSnapshot (p).get(), redoStep);
    EXPECT_TRUE (p.hasRedoStep());

    edit ([] (KovraAudioProcessor& q) { q.startOffset.store (2); });
    EXPECT_FALSE (p.hasRedoStep());
}

TEST_F (History, UndoThenRedoRestoreTheExactDocument)
{
    const auto before = documentText (p);

    // One transaction touches many kinds of state at once, so the round trip covers them together.
    edit ([this] (KovraAudioProcessor& q)
    {
        q.startOffset.store (7);
        q.tempo.store (133.5);
        q.setSlotVolume (1, 0.19f);
        q.setSlotColour (1, 0xff204080);
        q.setMatrixCell (3, 9, 5);
        q.setDecayPoint (10, 0.125f);
        q.reverseSteps[4].store (true);
        q.setSliceMarker (5, 0.3);
        q.setKickSettings ({ true, 2, 0.5f, 10.0f, 80.0f, 3.0f });
        q.setFileAlias (first.getFullPathName(), "Loop A");
    });
    const auto after = documentText (p);
    ASSERT_NE (before, after);

    // Playback is on so the test can show that undo does not stop it. laneGeneration must change
    // on undo and again on redo.
    p.playing.store (true);
    const auto generation = p.laneGeneration.load();

    ASSERT_TRUE (p.undoLastEdit());
    EXPECT_EQ (documentText (p), before);
    EXPECT_FALSE (p.hasUndoStep());
    EXPECT_TRUE (p.hasRedoStep());
    EXPECT_TRUE (p.playing.load());
    EXPECT_NE (p.laneGeneration.load(), generation);

    const auto undoneGeneration = p.laneGeneration.load();
    ASSERT_TRUE (p.redoLastEdit());
    EXPECT_EQ (documentText (p), after);
    EXPECT_TRUE (p.hasUndoStep());
    EXPECT_FALSE (p.hasRedoStep());
    EXPECT_NE (p.laneGeneration.load(), undoneGeneration);

    // After the redo there is nothing left to redo, so a second call returns false.
    EXPECT_FALSE (p.redoLastEdit());
}

TEST_F (History, AnAliasChangeIsUndoneAndRedone)
{
    const auto path = second.getFullPathName();

    edit ([&path] (KovraAudioProcessor& q) { q.setFileAlias (path, "Snare"); });
    // The step records that it changed the aliases; that flag lets undo put the alias map back.
    EXPECT_TRUE (ProcessorProbe::undoSnapshot (p)->aliasesChanged);

    ASSERT_TRUE (p.undoLastEdit());
    EXPECT_EQ (p.findFileAlias (path), juce::String());

    ASSERT_TRUE (p.redoLastEdit());
    EXPECT_EQ (p.findFileAlias (path), "Snare");
}

TEST_F (History, UndoingAStepThatKeptTheAliasesLeavesTheAliasMapAlone)
{
    const auto path = second.getFullPathName();

    // This step leaves aliasesChanged false, so the alias set afterwards, outside any transaction,
    // must survive the undo. The slot volume returns to 1.0.
    edit ([] (KovraAudioProcessor& q) { q.setSlotVolume (0, 0.5f); });
    EXPECT_FALSE (ProcessorProbe::undoSnapshot (p)->aliasesChanged);

    // A rename made outside the history must not be reverted by an unrelated undo.
    p.setFileAlias (path, "Snare");
    ASSERT_TRUE (p.undoLastEdit());
    EXPECT_EQ (p.findFileAlias (path), "Snare");
    EXPECT_EQ (p.getSlotVolume (0), 1.0f);
}

TEST_F (History, UndoBringsBackTheSamplesOfFilesDeletedFromDisk)
{
    const auto slotSample = ProcessorProbe::samples (p)[1];
    const auto kickSample = ProcessorProbe::kick (p);
    ASSERT_NE (slotSample, nullptr);
    ASSERT_NE (kickSample, nullptr);

    // Slot 1 is cleared and the kick replaced, then both old files are deleted. Undo must
    // reinstate the very same sample objects held by the snapshot, compared by pointer, instead of
    // reading the missing files.
    edit ([this] (KovraAudioProcessor& q)
    {
        q.clearSlot (1);
        ASSERT_TRUE (q.loadKick (first).wasOk());
    });
    ASSERT_TRUE (second.deleteFile());
    ASSERT_TRUE (kickFile.deleteFile());

    ASSERT_TRUE (p.undoLastEdit());
    EXPECT_EQ (p.getSamplePaths()[1], second.getFullPathName());
    EXPECT_EQ (ProcessorProbe::samples (p)[1], slotSample);
    // Bit 1 (value 2) of the loaded mask marks slot 1 as loaded again.
    EXPECT_NE (p.loadedSlotsMask.load() & 2u, 0u);
    EXPECT_EQ (ProcessorProbe::kickPath (p), kickFile.getFullPathName());
    EXPECT_EQ (ProcessorProbe::kick (p), kickSample);
}

TEST_F (History, MarkersEditedToTheMinimumGapSurviveAnUndo)
{
    // Pushing markers 1 to 3 to 0 and 13 to 15 to 1 packs them at the minimum gap.
    edit ([] (KovraAudioProcessor& q)
    {
        for (int i = 1; i <= 3; ++i)
            q.setSliceMarker (i, 0.0);
        for (int i = 15; i >= 13; --i)
            q.setSliceMarker (i, 1.0);
    });
    const auto edited = markersOf (p);

    // The fixture only shows something when a stored gap fell just short of the minimum.
    bool shortGap = false;
    for (size_t k = 1; k < edited.size(); ++k)
        shortGap = shortGap || edited[k] - edited[k - 1] < 0.0001;
    ASSERT_TRUE (shortGap);

    edit ([] (KovraAudioProcessor& q) { q.tempo.store (90.0); });

    // Undoing only the tempo step restores 120 but must leave the packed markers as stored, within
    // 1e-12, and so must the redo.
    ASSERT_TRUE (p.undoLastEdit());
    EXPECT_EQ (p.tempo.load(), 120.0);
    expectMarkers (p, edited);

    ASSERT_TRUE (p.redoLastEdit());
    expectMarkers (p, edited);
}

TEST_F (History, UndoRestoresTheActiveLocalPresetOnlyWhileItIsStored)
{
    for (const bool keepPreset : { true, false })
    {
        SCOPED_TRACE (keepPreset ? "preset kept" : "preset cleared");
        KovraAudioProcessor q { false };
        // A minimal "Kovra" state is placed in preset slot 3 through the probe, so the preset
        // counts as stored.
        ProcessorProbe::localPresets (q)[3].state = std::make_unique<juce::XmlElement> ("Kovra");
        q.activeLocalPreset.store (3);

        q.beginEditTransaction();
        q.tempo.store (90.0);
        q.activeLocalPreset.store (-1);
        q.endEditTransaction();

        // Once slot 3 is erased, undo keeps -1 instead of pointing at a preset that is no longer
        // stored.
        if (! keepPreset)
            ProcessorProbe::localPresets (q).erase (3);

        ASSERT_TRUE (q.undoLastEdit());
        EXPECT_EQ (q.activeLocalPreset.load(), keepPreset ? 3 : -1);
    }
}

TEST_F (History, ClearEditHistoryDropsEveryStepAndClosesAnOpenTransaction)
{
    edit ([] (KovraAudioProcessor& q) { q.tempo.store (100.0); });
    ASSERT_TRUE (p.undoLastEdit());
    edit ([] (KovraAudioProcessor& q) { q.tempo.store (110.0); });
    ASSERT_TRUE (p.hasUndoStep());

    p.beginEditTransaction();
    p.beginEditTransaction();
    p.startOffset.store (4);
    // Clearing inside a nested open transaction resets the depth to 0 and drops the begin snapshot
    // along with both steps.
    p.clearEditHistory();

    EXPECT_EQ (ProcessorProbe::transactionDepth (p), 0);
    EXPECT_EQ (ProcessorProbe::beginSnapshot (p), nullptr);
    EXPECT_FALSE (p.hasUndoStep());
    EXPECT_FALSE (p.hasRedoStep());
    EXPECT_FALSE (p.undoLastEdit());

    // The gesture that was open ends unbalanced; that records nothing.
    p.endEditTransaction();
    p.endEditTransaction();
    EXPECT_FALSE (p.hasUndoStep());
    EXPECT_EQ (ProcessorProbe::transactionDepth (p), 0);

    // The offset of 4 set during the cleared transaction becomes the baseline, so undoing the next
    // step returns to 4.
    edit ([] (KovraAudioProcessor& q) { q.startOffset.store (6); });
    ASSERT_TRUE (p.undoLastEdit());
    EXPECT_EQ (p.startOffset.load(), 4);
}

TEST_F (History, ClearEditHistoryDropsARedoStep)
{
    edit ([] (KovraAudioProcessor& q) { q.tempo.store (100.0); });
    ASSERT_TRUE (p.undoLastEdit());
    ASSERT_TRUE (p.hasRedoStep());

    // Clearing drops the redo step without touching the session, which keeps the undone tempo of
    // 120.
    p.clearEditHistory();
    EXPECT_FALSE (p.hasRedoStep());
    EXPECT_FALSE (p.redoLastEdit());
    EXPECT_EQ (p.tempo.load(), 120.0);
}

TEST_F (History, BankAndLaneOperationsRecordOneStepEach)
{
    struct Case
    {
        const char* name;
        Edit operation;
    };

    // These operations are called without begin/end, so each must record its own single step.
    const std::vector<Case> cases {
        { "moveSlot", [] (KovraAudioProcessor& q) { q.moveSlot (0, 1); } },
        { "commitStartOffset", [] (KovraAudioProcessor& q) { EXPECT_EQ (q.commitStartOffset(), 6); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KovraAudioProcessor q { false };
        fillBank (q);
        // The cells vary across 32 steps and the offset is 5, so moving a slot or committing the
        // offset visibly changes the document.
        for (int step = 0; step < 32; ++step)
            q.setMatrixCell (step, step % 16, step % 6);
        q.startOffset.store (5);

        const auto before = documentText (q);
        c.operation (q);
        const auto after = documentText (q);
        ASSERT_NE (before, after);
        ASSERT_TRUE (q.hasUndoStep());

        ASSERT_TRUE (q.undoLastEdit());
        EXPECT_EQ (documentText (q), before);
        // One undo must empty the history, which shows that the operation recorded exactly one
        // step.
        EXPECT_FALSE (q.hasUndoStep());

        ASSERT_TRUE (q.redoLastEdit());
        EXPECT_EQ (documentText (q), after);
    }
}

TEST_F (History, UndoAndRedoOfEveryKindOfEditRestoreTheDocumentsExactly)
{
    struct Case
    {
        const char* name;
        Edit setup;
        Edit change;
        // Local presets live outside the history: editing them records no step.
        bool recordsStep = true;
    };

    const Edit none = [] (KovraAudioProcessor&) {};
    const Edit storeFourth = [] (KovraAudioProcessor& q) { q.storeLocalPreset (4); };

    // Local presets appear in the full document, so ASSERT_NE still holds for those cases even
    // though they record no step.
    const std::vector<Case> cases {
        { "matrix cell", none, [] (KovraAudioProcessor& q) { q.setMatrixCell (5, 9, 4); } },
        { "file lane drag", none, [] (KovraAudioProcessor& q)
          {
              // A file-lane drag goes through a lane snapshot that is edited and applied back in
              // one call.
              auto lane = q.takeLaneSnapshot();
              lane.editedSteps[2] = 1;
              lane.editedSteps[3] = 1;
              q.applyLaneSnapshot (lane);
          } },
        { "decay point", none, [] (KovraAudioProcessor& q) { q.setDecayPoint (10, 0.125f); } },
        { "reverse step", none, [] (KovraAudioProcessor& q) { q.reverseSteps[4].store (true); } },
        { "file step", none, [] (KovraAudioProcessor& q) { q.setFileStep (3, 1); } },
        { "slice marker", none, [] (KovraAudioProcessor& q) { q.setSliceMarker (5, 0.3); } },
        { "tempo", none, [] (KovraAudioProcessor& q) { q.tempo.store (133.5); } },
        { "master volume", none, [] (KovraAudioProcessor& q) { q.setMasterVolume (0.19f); } },
        { "lane switches", none, [] (KovraAudioProcessor& q)
          {
              q.sliceOrderEnabled.store (false);
              q.repeatEnabled.store (false);
              q.reverseLaneEnabled.store (false);
              q.decayLaneEnabled.store (false);
          } },
        { "file sequence mode", none, [] (KovraAudioProcessor& q) { q.fileSequenceEnabled.store (true); } },
        { "dual slices and cursor", none, [] (KovraAudioProcessor& q)
          {
              q.dualSlices.store (true);
              q.quantizeCursor.store (true);
              q.mouseQuantize.store (8);
          } },
        { "matrix slices", none, [] (KovraAudioProcessor& q) { q.setMatrixSlices (32); } },
        { "launch mode", none, [] (KovraAudioProcessor& q) { q.setLaunchMode (2); } },
        { "kick lock", none, [] (KovraAudioProcessor& q) { q.kickLocked.store (true); } },
        { "ringtracer", none, [] (KovraAudioProcessor& q)
          {
              q.ringtracerCount.store (5);
              q.ringtracerRadius.store (0.3f);
              q.ringtracerTrail.store (1.5f);
          } },
        { "slot load", none, [this] (KovraAudioProcessor& q) { ASSERT_TRUE (q.loadSlot (2, third, true).wasOk()); } },
        { "slot replace", none, [this] (KovraAudioProcessor& q) { ASSERT_TRUE (q.loadSlot (1, third, false).wasOk()); } },
        { "slot clear", none, [] (KovraAudioProcessor& q) { q.clearSlot (1); } },
        { "slot move", none, [] (KovraAudioProcessor& q) { q.moveSlot (0, 1); } },
        { "slot volume and pitch", none, [] (KovraAudioProcessor& q)
          {
              q.setSlotVolume (1, 0.19f);
              q.setSlotPitch (1, -3.5f);
          } },
        { "slot loop and portion", none, [] (KovraAudioProcessor& q)
          {
              q.setSlotLoopBars (0, 2);
              q.setSlotPortion (0, 1.0);
          } },
        { "slot colour", none, [] (KovraAudioProcessor& q) { q.setSlotColour (1, 0xff204080); } },
        { "kick load", none, [this] (KovraAudioProcessor& q) { ASSERT_TRUE (q.loadKick (third).wasOk()); } },
        { "kick settings", none, [] (KovraAudioProcessor& q) { q.setKickSettings ({ true, 2, 0.5f, 10.0f, 80.0f, 3.0f }); } },
        { "decay settings", none, [] (KovraAudioProcessor& q) { q.setDecaySettings ({ 5.0f, 20.0f, 0.3f, 60.0f, 400.0f }); } },
        { "alias", none, [this] (KovraAudioProcessor& q) { q.setFileAlias (second.getFullPathName(), "Snare"); } },
        { "triplet", none, [] (KovraAudioProcessor& q) { q.setTriplet (true); } },
        { "workspace bars", none, [] (KovraAudioProcessor& q) { q.setWorkspaceBars (4); } },
        { "start offset", none, [] (KovraAudioProcessor& q) { q.startOffset.store (3); } },
        // An odd offset rotates by one step more, so that file steps stay whole.
        { "start offset commit", [] (KovraAudioProcessor& q) { q.startOffset.store (5); },
          [] (KovraAudioProcessor& q) { EXPECT_EQ (q.commitStartOffset(), 6); } },
        { "pattern reset", [] (KovraAudioProcessor& q) { q.setMatrixCell (0, 7, 1); },
          [] (KovraAudioProcessor& q) { q.resetPattern(); } },
        { "file lane fill", [] (KovraAudioProcessor& q) { ASSERT_TRUE (q.selectEditedSlot (1).wasOk()); },
          [] (KovraAudioProcessor& q) { q.fillFileSequence(); } },
        { "local preset store", none, storeFourth, false },
        { "local preset clear", storeFourth, [] (KovraAudioProcessor& q) { q.clearLocalPreset (4); }, false },
        { "local preset info", storeFourth, [] (KovraAudioProcessor& q) { q.setLocalPresetInfo (4, "Verse", "ff00ff00"); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KovraAudioProcessor q { false };
        fillBank (q);
        ASSERT_TRUE (q.loadKick (kickFile).wasOk());
        // Setup edits run before clearEditHistory, so the only step that can exist comes from the
        // change itself.
        c.setup (q);
        q.clearEditHistory();

        const auto before = documentText (q);
        q.beginEditTransaction();
        c.change (q);
        q.endEditTransaction();
        const auto after = documentText (q);
        ASSERT_NE (before, after);

        // For preset edits, undo must refuse and leave the document exactly as it was after the
        // change.
        if (! c.recordsStep)
        {
            EXPECT_FALSE (q.hasUndoStep());
            EXPECT_FALSE (q.undoLastEdit());
            EXPECT_EQ (documentText (q), after);
            continue;
        }

        ASSERT_TRUE (q.undoLastEdit());
        EXPECT_EQ (documentText (q), before);
        ASSERT_TRUE (q.redoLastEdit());
        EXPECT_EQ (documentText (q), after);
    }
}
} // namespace
