#include "engine/CaptureWords.h"
#include "engine/StepCell.h"
#include "tests/support/PlayRig.h"
#include "tests/support/WindowRig.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/MpcGeometry.h"
#include "tools/MpcPanel.h"
#include "tools/MpcWindow.h"
#include "tests/support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace mpc = kovra::mpc;

TEST (MpcGeometry, LaysOutSquarePadsBesideTheStrip)
{
    struct Case { int w, h; juce::Rectangle<int> pads, strip; };
    const Case cases[] = {
        { 384, 368, { 13, 45, 288, 288 }, { 309, 45, 62, 288 } },   // the window's opening size
        { 568, 514, { 12, 42, 440, 440 }, { 460, 42, 96, 440 } },   // the panel's own size
        { 100, 60, { 43, 42, 4, 4 }, { 55, 42, 1, 4 } },            // smaller than any pad
    };

    for (const auto& c : cases)
    {
        const auto layout = mpc::layoutFor (c.w, c.h);
        EXPECT_EQ (layout.pads, c.pads) << c.w << "x" << c.h;
        EXPECT_EQ (layout.strip, c.strip) << c.w << "x" << c.h;
        EXPECT_EQ (layout.closeButton, juce::Rectangle<int> (c.w - 78, 8, 66, 24));
    }
}

TEST (MpcGeometry, MapsPointsToTheCommandsTheRendererReads)
{
    const auto layout = mpc::layoutFor (384, 368);
    const auto padCentre = [&] (int i, int columns)
    {
        return mpc::padBounds (layout.pads, i, columns).getCentre();
    };

    EXPECT_EQ (kovra::capture::sliceOnly (mpc::padAt (layout.pads, padCentre (5, 4), 4)), 0x205);
    EXPECT_EQ (kovra::capture::sliceOnly (mpc::padAt (layout.pads, padCentre (19, 6), 6)), 0x283);
    EXPECT_EQ (kovra::capture::repeatOnly (mpc::repeatLevelAt (layout.strip, layout.strip.getTopLeft())), 0x450);
    EXPECT_EQ (kovra::capture::repeatOnly (mpc::repeatLevelAt (layout.strip, layout.strip.getBottomLeft() - juce::Point<int> (0, 1))), 0x400);

    // The command's slice field is the cell's: the renderer merges it bit for bit.
    for (int s : { 0, 15, 16, 47, 63 })
        EXPECT_EQ (kovra::capture::sliceOnly (s) & 0x1ff, kovra::encodeCell (s, 0)) << s;

    EXPECT_EQ (kovra::withRepeat (kovra::encodeCell (47, 1), 3), kovra::encodeCell (47, 3));
    EXPECT_EQ (mpc::repeatLabel (0, false), "64");
    EXPECT_EQ (mpc::repeatLabel (5, true), "2T");
}

// A frame repaints what changed and nothing more; anything it misses stays stale on screen.
// Panel 600 x 700, pads at (10, 40) 400 x 400 (100 px a pad in 4 columns, 66 in 6), the strip at
// (418, 40) 80 x 600 (100 px a row, level 5 at the top).
TEST (MpcGeometry, AFrameRepaintsThePadsAndRowsWhoseLightingMovedOrTheWholePanel)
{
    const juce::Rectangle<int> panel (0, 0, 600, 700), pads (10, 40, 400, 400), strip (418, 40, 80, 600);
    const auto pad = [] (int column, int row) { return juce::Rectangle<int> (10 + column * 100 + 1, 40 + row * 100 + 1, 98, 98); };
    const auto tripletPad = [] (int column, int row) { return juce::Rectangle<int> (10 + column * 400 / 6 + 1, 40 + row * 100 + 1, 64, 98); };
    const auto stripRow = [] (int row) { return juce::Rectangle<int> (419, 40 + row * 100 + 1, 78, 98); };

    mpc::Frame playing;
    playing.slices = 16;
    for (int i = 0; i <= 16; ++i)
        playing.markers[(size_t) i] = i / 16.0;
    playing.litPad = 5;
    playing.litLevel = 2;
    playing.playheadX = 130;

    const auto with = [&playing] (auto change) { return kovra::test::changed (playing, change); };

    struct Case
    {
        const char* change;
        mpc::Frame now;
        std::vector<juce::Rectangle<int>> parts;
    };

    const Case cases[] = {
        { "nothing", playing, {} },
        { "the lit pad", with ([] (auto& f) { f.litPad = 6; f.playheadX = 230; }), { pad (1, 1), pad (2, 1) } },
        { "the playhead inside the lit pad", with ([] (auto& f) { f.playheadX = 140; }), { pad (1, 1) } },
        { "the repeat level, up", with ([] (auto& f) { f.litLevel = 4; }), { stripRow (3), stripRow (1) } },
        { "the repeat level, down", with ([] (auto& f) { f.litLevel = 0; }), { stripRow (3), stripRow (5) } },
        { "the repeat level, to the top", with ([] (auto& f) { f.litLevel = 5; }), { stripRow (3), stripRow (0) } },
        { "playback stopped", with ([] (auto& f) { f.litPad = -1; f.litLevel = -1; f.playheadX = -1; }), { pad (1, 1), stripRow (3) } },
        { "a slice marker", with ([] (auto& f) { f.markers[3] = 0.2; }), { panel } },
        { "the last slice marker", with ([] (auto& f) { f.markers[16] = 0.9; }), { panel } },
        { "the slice count", with ([] (auto& f) { f.slices = 32; }), { panel } },
        { "the time", with ([] (auto& f) { f.triplet = true; f.slices = 24; }), { panel } },
    };

    for (const auto& c : cases)
        kovra::test::expectRepaints (mpc::changedParts (playing, c.now, panel, pads, strip), c.parts, c.change);

    // In triplet time six pads share a row.
    auto triplet = playing;
    triplet.triplet = true;
    triplet.slices = 24;
    auto next = triplet;
    next.litPad = 7;
    kovra::test::expectRepaints (mpc::changedParts (triplet, next, panel, pads, strip), { tripletPad (5, 0), tripletPad (1, 1) },
                                 "the lit pad in triplet time");
}

namespace
{
/** A pad window on a processor that plays a loop, with every cell at slice 0, repeat 2. */
struct MpcFixture
{
    MpcFixture()
    {
        rig.fillCells (0, 2);
        rig.processor.clearEditHistory();
        window->addToDesktop();
        window->setVisible (true);
        kovra::test::pumpMessages (20);
    }

    std::vector<int> cells() const
    {
        std::vector<int> out;
        for (const auto& c : rig.processor.cells)
            out.push_back (c.load());
        return out;
    }

    juce::Point<int> padCentre (int i) const
    {
        const auto layout = mpc::layoutFor (panel.getWidth(), panel.getHeight());
        return mpc::padBounds (layout.pads, i, mpc::padColumns (rig.processor.triplet.load())).getCentre();
    }

    juce::Point<int> stripRowCentre (int row) const
    {
        return mpc::stripRowBounds (mpc::layoutFor (panel.getWidth(), panel.getHeight()).strip, row).getCentre();
    }

    /** Lets the window's timer notice what ends the capture and end it. */
    void waitForTheTimersStop() const
    {
        EXPECT_TRUE (kovra::test::pumpMessagesUntil ([this] { return ProcessorProbe::transactionDepth (rig.processor) == 0; }))
            << "the window's timer ended no capture";
    }

    void expectIdle() const
    {
        EXPECT_EQ (rig.processor.captureCommand.load(), -1);
        EXPECT_EQ (ProcessorProbe::transactionDepth (rig.processor), 0);

        // An audio thread still rendering may raise captureActive once more from the command it
        // read just before the release; it lowers it again at its next step.
        for (int i = 0; i < 200 && rig.processor.captureActive.load(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        EXPECT_FALSE (rig.processor.captureActive.load());
    }

    kovra::test::PlayRig rig;
    std::unique_ptr<MpcWindow> window = std::make_unique<MpcWindow> (rig.processor);
    MpcPanel& panel = window->getPanel();
    kovra::test::PeerMouse mouse { panel };
};
} // namespace

TEST (MpcPanel, PadsAndStripRecordSlicesAndRepeatsWhileTheProcessorPlays)
{
    MpcFixture f;
    const auto before = f.cells();

    {
        kovra::test::RenderThread audio (f.rig.processor);

        // The button stays down, through the window's timer ticks, until the playing steps
        // have recorded a few cells.
        const auto held = [&f] (std::function<bool (int cell)> recorded)
        {
            return kovra::test::pumpMessagesUntil ([&f, recorded]
                                                   {
                                                       const auto cells = f.cells();
                                                       return std::count_if (cells.begin(), cells.end(), recorded) >= 3;
                                                   },
                                                   10000);
        };

        f.mouse.down (f.padCentre (5));
        EXPECT_EQ (f.rig.processor.captureCommand.load(), 0x205);
        EXPECT_TRUE (held ([] (int cell) { return kovra::cellSlice (cell) == 5; }));
        f.mouse.up (f.padCentre (5));
        f.expectIdle();

        const auto afterPads = f.cells();
        for (size_t i = 0; i < afterPads.size(); ++i)
            EXPECT_EQ (kovra::cellRepeat (afterPads[i]), 2) << "step " << i; // the repeat field stays

        f.mouse.down (f.stripRowCentre (0)); // top row: level 5
        EXPECT_TRUE (held ([] (int cell) { return kovra::cellRepeat (cell) == 5; }));
        f.mouse.up (f.stripRowCentre (0));
        f.expectIdle();

        const auto afterStrip = f.cells();
        for (size_t i = 0; i < afterStrip.size(); ++i)
            EXPECT_EQ (kovra::cellSlice (afterStrip[i]), kovra::cellSlice (afterPads[i])) << "step " << i;

        EXPECT_EQ (audio.allocatingBlocks.load(), 0);
        f.rig.processor.playing.store (false);
    }

    // Each recording is one step: undoing the strip's brings back the pads' result whole.
    ASSERT_TRUE (f.rig.processor.undoLastEdit());
    EXPECT_EQ (kovra::cellRepeat (f.cells()[0]), 2);
    EXPECT_NE (f.cells(), before);
}

TEST (MpcPanel, DraggingOutOfThePadsPausesTheCaptureAndComingBackResumesIt)
{
    MpcFixture f;
    const juce::Point<int> outside { 2, 2 };
    ASSERT_FALSE (mpc::layoutFor (f.panel.getWidth(), f.panel.getHeight()).pads.contains (outside));

    f.mouse.down (f.padCentre (5));
    EXPECT_EQ (f.rig.processor.captureCommand.load(), 0x205);

    f.mouse.drag (outside);
    EXPECT_EQ (f.rig.processor.captureCommand.load(), -1);
    kovra::test::pumpMessages (120); // timer ticks while outside
    EXPECT_EQ (ProcessorProbe::transactionDepth (f.rig.processor), 1) << "the capture stays open";

    f.mouse.drag (f.padCentre (9));
    EXPECT_EQ (f.rig.processor.captureCommand.load(), 0x209);
    kovra::test::pumpMessages (120);
    EXPECT_EQ (f.rig.processor.captureCommand.load(), 0x209) << "the timer keeps a resumed capture";

    f.mouse.up (f.padCentre (9));
    f.expectIdle();
}

TEST (MpcPanel, EveryWayACaptureEndsLeavesTheWordsIdleAndAtMostOneStep)
{
    struct Case
    {
        const char* name;
        bool keepsWindow;
        bool changesSession;
        std::function<void (MpcFixture&)> end;
    };

    const Case cases[] = {
        { "Escape hides the window", false, false, [] (MpcFixture& f) { f.panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "title-bar close", false, false, [] (MpcFixture& f) { f.window->closeButtonPressed(); } },
        { "transport stops", true, false, [] (MpcFixture& f) { f.rig.processor.playing.store (false); f.waitForTheTimersStop(); } },
        { "slice count changes", true, true, [] (MpcFixture& f) { f.rig.processor.matrixSlices.store (32); f.waitForTheTimersStop(); } },
        { "window deleted", false, false, [] (MpcFixture& f) { f.window.reset(); } },
    };

    for (const auto& c : cases)
    {
        MpcFixture f;
        const auto before = f.cells();

        f.mouse.down (f.padCentre (7));
        ASSERT_EQ (ProcessorProbe::transactionDepth (f.rig.processor), 1) << c.name;
        c.end (f);

        f.expectIdle();
        // Nothing rendered, no cell written: a step only for what the case itself changed.
        EXPECT_EQ (f.rig.processor.hasUndoStep(), c.changesSession) << c.name;
        EXPECT_EQ (f.cells(), before) << c.name;
        if (f.window != nullptr)
        {
            EXPECT_EQ (f.window->isVisible(), c.keepsWindow) << c.name;
            f.mouse.up (f.padCentre (7));
        }
    }
}

TEST (MpcPanel, RightClickOnTheStripSetsEveryRepeatAndKeepsEverySlice)
{
    MpcFixture f;
    for (int i = 0; i < 96; ++i)
        f.rig.processor.setMatrixCell (i, i % 16 + (i % 2) * 16, 1); // slices above 15 use the high bits
    f.rig.processor.clearEditHistory();
    const auto before = f.cells();

    f.mouse.down (f.stripRowCentre (2), juce::ModifierKeys::rightButtonModifier); // the row labelled 8: level 3
    f.mouse.up (f.stripRowCentre (2));

    const auto after = f.cells();
    for (size_t i = 0; i < after.size(); ++i)
    {
        EXPECT_EQ (kovra::cellRepeat (after[i]), 3) << i;
        EXPECT_EQ (kovra::cellSlice (after[i]), kovra::cellSlice (before[i])) << i;
    }
    f.expectIdle();
    ASSERT_TRUE (f.rig.processor.undoLastEdit());
    EXPECT_EQ (f.cells(), before);
}

TEST (MpcPanel, OtherSliceCountsCoverThePadsAndIgnorePresses)
{
    MpcFixture f;
    f.rig.processor.matrixSlices.store (32);
    f.mouse.down (f.padCentre (3));
    EXPECT_EQ (f.rig.processor.captureCommand.load(), -1);
    EXPECT_EQ (ProcessorProbe::transactionDepth (f.rig.processor), 0);
    f.mouse.up (f.padCentre (3));

    const auto image = f.panel.createComponentSnapshot (f.panel.getLocalBounds(), true, 1.0f);
    // The dark overlay over an idle pad: 0xcc10151c over 0xff1a222d.
    const auto pad = mpc::padBounds (mpc::layoutFor (f.panel.getWidth(), f.panel.getHeight()).pads, 0, 4);
    EXPECT_TRUE (kovra::test::coloursClose (image.getPixelAt (pad.getX() + 3, pad.getBottom() - 4),
                                            juce::Colour (0xff1a222d).overlaidWith (juce::Colour (0xcc10151c)), 3))
        << image.getPixelAt (pad.getX() + 3, pad.getBottom() - 4).toDisplayString (true);
}

// Open with the transport stopped, the pad window paints nothing while nothing changes; when
// the play position moves, a frame repaints the pads it lit and unlit, not the whole panel.
TEST (MpcPanel, RepaintsNothingWhileNothingMovesAndOnlyThePadsThePlayPositionMoves)
{
    MpcFixture f;
    auto& p = f.rig.processor;
    p.playing.store (false);
    p.currentStep.store (-1);
    ASSERT_TRUE (kovra::test::pumpMessagesUntil ([&] { return f.panel.getPaintCount() > 0; }));
    kovra::test::pumpMessages (300);

    const int settled = f.panel.getPaintCount();
    kovra::test::pumpMessages (1000);
    EXPECT_EQ (f.panel.getPaintCount(), settled) << "paints over one second with nothing moving";

    // The audio thread's play outputs, as it publishes them: slice 3 lit, then slice 4.
    p.currentStep.store (0);
    p.currentSlice.store (3);
    p.currentRepeat.store (2);
    p.portionPhase.store (-1.0f);
    p.playing.store (true);
    ASSERT_TRUE (kovra::test::pumpMessagesUntil ([&] { return f.panel.getPaintCount() > settled; }));
    kovra::test::pumpMessages (100);

    auto* recorder = new kovra::test::RepaintRecorder();
    recorder->bounds = f.panel.getLocalBounds();
    f.panel.setCachedComponentImage (recorder);
    recorder->areas.clear(); // installing it repaints the whole panel once
    p.currentSlice.store (4);
    ASSERT_TRUE (kovra::test::pumpMessagesUntil ([&] { return ! recorder->areas.isEmpty(); }));

    const auto layout = mpc::layoutFor (f.panel.getWidth(), f.panel.getHeight());
    juce::RectangleList<int> expected;
    expected.add (mpc::padBounds (layout.pads, 3, 4));
    expected.add (mpc::padBounds (layout.pads, 4, 4));
    EXPECT_EQ (recorder->areas.getBounds(), expected.getBounds());
    f.panel.setCachedComponentImage (nullptr);
}

// The panel repaints only what moved each frame; what the window then shows must equal a repaint
// of the whole panel, or it shows stale lighting, playheads or slice boundaries.
TEST (MpcPanel, WhatAFrameRepaintsLeavesTheWindowShowingWhatAFullRepaintShows)
{
    struct Case
    {
        const char* change;
        std::function<void (KovraAudioProcessor&)> apply;
    };

    const auto phaseInSlice = [] (KovraAudioProcessor& p, int slice, double fraction)
    {
        const double from = p.getSliceMarker (slice), to = p.getSliceMarker (slice + 1);
        return (float) (from + fraction * (to - from));
    };

    const Case cases[] = {
        { "the repeat level", [] (auto& p) { p.currentRepeat.store (3); } },
        { "the playhead inside the lit pad", [=] (auto& p) { p.portionPhase.store (phaseInSlice (p, 3, 0.8)); } },
        { "the lit pad", [=] (auto& p) { p.currentSlice.store (9); p.portionPhase.store (phaseInSlice (p, 9, 0.5)); } },
        { "a slice marker", [] (auto& p) { p.setSliceMarker (6, (p.getSliceMarker (6) + p.getSliceMarker (7)) / 2.0); } },
        { "playback stopped", [] (auto& p) { p.playing.store (false); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        MpcFixture f;
        auto& p = f.rig.processor;
        ASSERT_TRUE (mpc::isAvailable (p.triplet.load(), p.matrixSlices.load()));
        f.panel.setBufferedToImage (true);
        const auto caughtUp = [&f] { return kovra::test::showsFreshPaint (f.panel); };
        ASSERT_TRUE (caughtUp());

        // Slice 3 lit at level 1, its playhead a fifth of the way in: once the window shows it,
        // the panel's frames have seen it.
        p.currentStep.store (0);
        p.currentSlice.store (3);
        p.currentRepeat.store (1);
        p.portionPhase.store (phaseInSlice (p, 3, 0.2));
        p.playing.store (true);
        ASSERT_TRUE (kovra::test::pumpMessagesUntil (caughtUp));

        // Each frame repaints what it saw move; the window catches up at the next frame.
        kovra::test::expectFramesShow (f.panel, [&] { c.apply (p); });
    }
}
