/*
 * Checks that closing the editor leaves the processor quiet. A matrix gesture cut off by the close
 * ends with its capture fields idle, its edit transaction closed and one undoable step. After the
 * close, no timer or frame touches processor fields or opens a transaction.
 */
#include "editor/logic/Layout.h"

#include "tests/support/WindowRig.h"
#include "tests/support/ProcessorProbe.h"

#include <gtest/gtest.h>

namespace kovra::test
{
namespace
{
// Idle means -1 for the command, the file index and the decay value, and capture not active.
void expectCaptureWordsIdle (const KovraAudioProcessor& p)
{
    EXPECT_EQ (p.captureCommand.load(), -1);
    EXPECT_FALSE (p.captureActive.load());
    EXPECT_EQ (p.decayCaptureValue.load(), -1.0f);
    EXPECT_EQ (p.fileCaptureIndex.load(), -1);
}
} // namespace

TEST (Teardown, ClosingInTheMiddleOfAMatrixGestureLeavesOneUndoStepAndNothingRunning)
{
    WindowRig rig;
    auto& p = rig.processor;
    rig.show();
    rig.tick();

    const auto matrix = layout::computeMainLayout (1200, 830).matrix;
    const int before = p.cells[5].load();
    rig.mouseDown (matrix.getCentre());

    ASSERT_EQ (ProcessorProbe::transactionDepth (p), 1);
    ASSERT_GE (p.captureCommand.load(), 0);

    // What the renderer writes while the gesture records; the window closes before the release.
    p.setMatrixCell (5, 9, 1);
    p.captureActive = true;
    rig.close();

    expectCaptureWordsIdle (p);
    EXPECT_EQ (ProcessorProbe::transactionDepth (p), 0);
    ASSERT_TRUE (p.hasUndoStep());

    // Undoing that single step returns cell 5 to its value before the press and leaves no step
    // behind.
    ASSERT_TRUE (p.undoLastEdit());
    EXPECT_EQ (p.cells[5].load(), before);
    EXPECT_FALSE (p.hasUndoStep());
}

TEST (Teardown, AProcessorThatOutlivesItsEditorGetsNoFurtherCalls)
{
    WindowRig rig;
    auto& p = rig.processor;
    rig.show();
    rig.tick();
    pumpMessages (100);
    rig.close();

    // The refresh would take these, and a frame would take the peak.
    p.stateLoadRefused = true;
    p.peakLevel = 0.7f;
    // Time for any leftover timer to fire; a frame would have reset peakLevel to 0.
    pumpMessages (250);

    EXPECT_TRUE (p.stateLoadRefused.load());
    EXPECT_EQ (p.peakLevel.load(), 0.7f);
    EXPECT_EQ (ProcessorProbe::transactionDepth (p), 0);
    EXPECT_EQ (p.editTransactionsBegun.load(), 0u);
}
} // namespace kovra::test
