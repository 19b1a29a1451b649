#include "tests/support/WindowRig.h"

#include <gtest/gtest.h>

namespace kovra::test
{
namespace
{
TEST (CacheWindow, ADoubleScaleSnapshotRendersTheMatrixAndTrailOnceAtDoubleSize)
{
    WindowRig rig;
    rig.show (1200, 830);
    auto& editor = *rig.editor;
    const auto m = EditorTestAccess::matrixArea (editor);

    // Only the matrix is painted: the trail fades out within half a second, and every paint
    // here must find it still visible.
    const auto paintMatrix = [&] (float scale) { return editor.createComponentSnapshot (m, true, scale); };

    // The cursor moves from one cell to another, so the matrix shows a trail.
    rig.processor.currentSlice.store (2);
    rig.processor.currentRepeat.store (1);
    paintMatrix (1.0f);
    rig.processor.currentSlice.store (6);
    rig.processor.currentRepeat.store (3);
    paintMatrix (1.0f);

    const int waveform = EditorTestAccess::waveformRenders (editor);
    const int trail = EditorTestAccess::trailRenders (editor);
    const int rebuilds = EditorTestAccess::trailRebuilds (editor);
    ASSERT_GT (waveform, 0);
    ASSERT_GT (trail, 0);

    const auto doubled = paintMatrix (2.0f);
    EXPECT_EQ (EditorTestAccess::waveformRenders (editor), waveform + 1);
    EXPECT_EQ (EditorTestAccess::trailRenders (editor), trail + 1);

    paintMatrix (1.0f);
    EXPECT_EQ (EditorTestAccess::waveformRenders (editor), waveform + 2);
    EXPECT_EQ (EditorTestAccess::trailRenders (editor), trail + 2);
    EXPECT_EQ (EditorTestAccess::trailRebuilds (editor), rebuilds) << "a new scale renders the same segments";

    // Rendered at the physical scale, a 1-px row line of the matrix is exactly two pixels tall
    // (slice 12, row line 4: away from the hint text, the trail and the cursor cell).
    ASSERT_EQ (doubled.getWidth(), 2 * m.getWidth());
    const int x = 2 * (m.getWidth() * 25 / 32);
    const int line = 2 * (m.getHeight() * 4 / 6);
    EXPECT_TRUE (coloursClose (doubled.getPixelAt (x, line), doubled.getPixelAt (x, line + 1)));
    EXPECT_FALSE (coloursClose (doubled.getPixelAt (x, line), doubled.getPixelAt (x, line + 2), 4));
    EXPECT_FALSE (coloursClose (doubled.getPixelAt (x, line), doubled.getPixelAt (x, line - 1), 4));
}
} // namespace
} // namespace kovra::test
