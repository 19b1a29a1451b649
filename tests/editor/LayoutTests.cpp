/*
 * Checks the pure function computeMainLayout in four ways: against fixed rectangles at the default
 * and smallest sizes, against a table of width and height thresholds, over every width from
 * minWidth to maxWidth at six heights for containment and overlap, and through startLabelText's
 * wrapping of out-of-range offsets. controlsOf and areasOf turn a MainLayout into named rectangle
 * lists. The sweep test pairs these lists through holds, which matches a control's name against an
 * area's holds list, so the name strings in both helpers must agree exactly.
 */
#include "editor/logic/Layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using kovra::layout::computeMainLayout;
using kovra::layout::MainLayout;
using kovra::layout::Rect;

// A control's rectangle under the name printed when the sweep test fails; the name is also the key
// that holds matches against an area's list.
struct Named
{
    std::string name;
    Rect r;
};

// One row of a fixed-rectangle table; the name serves only the failure message.
struct Expected
{
    const char* name;
    Rect actual;
    Rect expected;
};

// Uses EXPECT rather than ASSERT, so every wrong rectangle in a table is reported in one run, each
// with both rectangles printed as text.
void expectAll (const std::vector<Expected>& table)
{
    for (const auto& row : table)
        EXPECT_EQ (row.actual, row.expected) << row.name << ": " << row.actual.toString() << " expected "
                                             << row.expected.toString();
}

/** Every control the layout places, by name. */
std::vector<Named> controlsOf (const MainLayout& l)
{
    // Names with spaces, such as "file clear", must stay spelled as in areasOf, or a held control
    // turns into an overlap failure. A control left out of this list escapes every overlap and
    // containment check in the sweep.
    std::vector<Named> c {
        { "open_mpc", l.openMpc },
        { "master_volume", l.masterVolume },
        { "kick_play", l.kickPlay },
        { "kick_settings", l.kickSettings },
        { "kick_lock", l.kickLock },
        { "title", l.title },
        { "scope_filename", l.scopeFilename },
        { "transport_play", l.transportPlay },
        { "tempo", l.tempo },
        { "about", l.about },
        { "export_workspace_wav", l.exportWorkspace },
        { "redo_edit", l.redo },
        { "undo_edit", l.undo },
        { "initialise_lanes", l.initialiseLanes },
        { "global_preset_save", l.presetSave },
        { "global_preset_load", l.presetLoad },
        { "file_sequence_reset", l.fileSequenceReset },
        { "file sequence random", l.fileSequenceRandom },
        { "file_lane_enable", l.fileLaneEnable },
        { "metronome", l.metronome },
        { "wav_ram_usage", l.wavRamUsage },
        { "file_mode_list", l.fileModeList },
        { "file_sequence_enable", l.fileSequenceEnable },
        { "open_ringtracer", l.openRingtracer },
        { "file_library", l.fileLibrary },
        { "add", l.add },
        { "replace", l.replace },
        { "file clear", l.fileClear },
        { "collect_preset_files", l.collectFiles },
        { "find_missing_files", l.findMissingFiles },
        { "slices_per_bar", l.slicesPerBar },
        { "matrix_slices", l.matrixSlices },
        { "mouse_quantize", l.mouseQuantize },
        { "dual_slices", l.dualSlices },
        { "file_portion", l.filePortion },
        { "file_loop_bars", l.fileLoopBars },
        { "file_volume", l.fileVolume },
        { "file_pitch", l.filePitch },
        { "slice order random", l.sliceOrderRandom },
        { "slice order reset", l.sliceOrderReset },
        { "slice_order_enable", l.sliceOrderEnable },
        { "repeat random", l.repeatRandom },
        { "repeat reset", l.repeatReset },
        { "repeat_enable", l.repeatEnable },
        { "reverse_random", l.reverseRandom },
        { "reverse_reset", l.reverseReset },
        { "reverse_enable", l.reverseEnable },
        { "decay_random", l.decayRandom },
        { "decay_reset", l.decayReset },
        { "adsr", l.adsr },
        { "envelope_enable", l.envelopeEnable },
        { "edit_loop_full", l.editLoopFull },
        { "workspace_bars", l.workspaceBars },
        { "start_offset_left", l.startOffsetLeft },
        { "start label", l.startLabel },
        { "start_offset_right", l.startOffsetRight },
        { "start_offset_reset", l.startOffsetReset },
        { "start_offset_apply", l.startOffsetApply },
        { "launch_mode", l.launchMode },
        { "rhythm_mode", l.rhythmMode },
        { "local_store", l.localStore },
        { "local_clear", l.localClear },
    };

    // The 8 bank and 16 preset buttons come from arrays and get numbered names, local_bank_0 to
    // local_bank_7 and local_preset_0 to local_preset_15.
    for (int i = 0; i < 8; ++i)
        c.push_back ({ "local_bank_" + std::to_string (i), l.bankButtons[(size_t) i] });

    for (int i = 0; i < 16; ++i)
        c.push_back ({ "local_preset_" + std::to_string (i), l.localPresets[(size_t) i] });

    return c;
}

/** The painted areas, with the controls that stand inside each. */
struct Area
{
    std::string name;
    Rect r;
    // Names of the controls that must lie wholly inside this area; every other control must not
    // intersect it.
    std::vector<std::string> holds;
};

std::vector<Area> areasOf (const MainLayout& l)
{
    // Built the same way as in controlsOf, so the preset strip holds exactly the sixteen preset
    // buttons.
    std::vector<std::string> presets;

    for (int i = 0; i < 16; ++i)
        presets.push_back ("local_preset_" + std::to_string (i));

    // An area with an empty holds list may intersect no control at all. fileSequenceLane is absent
    // because it lies inside the edit file area; the sweep checks it on its own.
    return {
        { "matrix", l.matrix, {} },
        { "slice order lane", l.sliceOrderLane, {} },
        { "repeat lane", l.repeatLane, {} },
        { "reverse lane", l.reverseLane, {} },
        { "decay lane", l.decayLane, {} },
        { "decay value strip", l.decayValueStrip, {} },
        { "transport bar", l.transportBar, {} },
        { "slice capture strip", l.sliceCaptureStrip, {} },
        { "repeat capture strip", l.repeatCaptureStrip, {} },
        { "file capture strip", l.fileCaptureStrip, {} },
        { "waveform", l.waveform, { "scope_filename" } },
        { "edit file", l.editFile, {} },
        { "kick panel", l.kickPanel, { "kick_play", "kick_settings", "kick_lock" } },
        { "preset strip", l.presetStrip, presets },
        { "file column", l.fileColumn,
          { "wav_ram_usage", "file_mode_list", "file_sequence_enable", "open_ringtracer", "file_library", "add",
            "replace", "file clear", "collect_preset_files", "find_missing_files" } },
        { "status line", l.statusLine, { "title" } },
    };
}

// Exact string comparison, so the spelling in controlsOf and areasOf alone decides between the
// containment check and the exclusion check.
bool holds (const Area& a, const std::string& control)
{
    return std::find (a.holds.begin(), a.holds.end(), control) != a.holds.end();
}

TEST (Layout, DefaultSizeMatchesTheDesignedRectangles)
{
    const auto l = computeMainLayout (1200, 830);

    // The spacing follows from these numbers. The top-bar buttons from preset save to about start
    // 56 px apart and are 52 wide, leaving 4-px gaps. The bank buttons run from x 706 to 860,
    // which is 7 steps of 22 px for 20-px buttons.
    expectAll ({
        { "file column", l.fileColumn, { 930, 78, 250, 696 } },
        { "file list", l.fileLibrary, { 930, 126, 250, 594 } },
        { "matrix", l.matrix, { 20, 195, 862, 172 } },
        { "waveform", l.waveform, { 20, 78, 344, 113 } },
        { "edit file", l.editFile, { 370, 78, 512, 113 } },
        { "play", l.transportPlay, { 294, 20, 70, 32 } },
        { "tempo", l.tempo, { 136, 20, 152, 26 } },
        { "preset load", l.presetLoad, { 370, 20, 176, 32 } },
        { "preset save", l.presetSave, { 550, 20, 52, 32 } },
        { "init", l.initialiseLanes, { 606, 20, 52, 32 } },
        { "undo", l.undo, { 662, 20, 52, 32 } },
        { "redo", l.redo, { 718, 20, 52, 32 } },
        { "export", l.exportWorkspace, { 774, 20, 52, 32 } },
        { "about", l.about, { 830, 20, 52, 32 } },
        { "metronome", l.metronome, { 884, 20, 36, 32 } },
        { "slice order lane", l.sliceOrderLane, { 20, 410, 862, 75 } },
        { "repeat lane", l.repeatLane, { 20, 507, 862, 45 } },
        { "reverse lane", l.reverseLane, { 20, 574, 862, 14 } },
        { "decay lane", l.decayLane, { 20, 610, 862, 61 } },
        { "transport bar", l.transportBar, { 20, 691, 862, 18 } },
        { "preset strip", l.presetStrip, { 20, 740, 862, 44 } },
        { "status line", l.statusLine, { 4, 802, 1192, 24 } },
        { "title", l.title, { 1014, 802, 174, 24 } },
        { "slices per bar", l.slicesPerBar, { 20, 369, 90, 17 } },
        { "matrix slices", l.matrixSlices, { 113, 369, 90, 17 } },
        { "quantize", l.mouseQuantize, { 206, 369, 86, 17 } },
        { "dual", l.dualSlices, { 295, 369, 38, 17 } },
        { "file pitch", l.filePitch, { 441, 369, 110, 17 } },
        { "file volume", l.fileVolume, { 554, 369, 110, 17 } },
        { "loop bars", l.fileLoopBars, { 667, 369, 104, 17 } },
        { "portion", l.filePortion, { 774, 369, 108, 17 } },
        { "workspace", l.workspaceBars, { 20, 715, 146, 19 } },
        { "start left", l.startOffsetLeft, { 178, 715, 26, 19 } },
        { "start label", l.startLabel, { 206, 715, 76, 19 } },
        { "start right", l.startOffsetRight, { 284, 715, 26, 19 } },
        { "start reset", l.startOffsetReset, { 318, 715, 44, 19 } },
        { "start apply", l.startOffsetApply, { 366, 715, 44, 19 } },
        { "launch", l.launchMode, { 420, 715, 124, 19 } },
        { "rhythm", l.rhythmMode, { 550, 715, 64, 19 } },
        { "first bank button", l.bankButtons[0], { 706, 716, 20, 17 } },
        { "last bank button", l.bankButtons[7], { 860, 716, 20, 17 } },
        { "adsr", l.adsr, { 736, 591, 48, 18 } },
        { "decay value strip", l.decayValueStrip, { 886, 610, 32, 61 } },
        { "kick panel", l.kickPanel, { 930, 8, 174, 60 } },
    });

    EXPECT_EQ (l.fileRowHeight, 37);
    EXPECT_TRUE (l.tempoShowsSuffix);
    EXPECT_EQ (l.tempoTextBoxWidth, 88);
    EXPECT_EQ (l.pitchTextBoxWidth, 48);
    EXPECT_FALSE (l.compactFooter);

    // The preset buttons need not share one integer width, so 51 and 52 are both accepted here;
    // the next check pins where the row ends.
    for (const auto& b : l.localPresets)
        EXPECT_TRUE (b.getWidth() == 51 || b.getWidth() == 52) << b.toString();

    // The last preset button ends 2 px inside the strip's right edge, so the width rounding must
    // neither overshoot the strip nor fall short of it.
    EXPECT_EQ (l.localPresets[15].getRight(), l.presetStrip.getRight() - 2);
}

TEST (Layout, SmallestSizeUsesTheNarrowSets)
{
    // 960 x 670 is the lower limit the window constrainer enforces, as the window test checks.
    const auto l = computeMainLayout (960, 670);

    expectAll ({
        { "matrix", l.matrix, { 20, 195, 622, 86 } },
        { "waveform", l.waveform, { 20, 78, 157, 113 } },
        { "play", l.transportPlay, { 123, 20, 54, 32 } },
        // Stacked buttons 18 wide beside a 23-px box in smaller type.
        { "tempo", l.tempo, { 74, 20, 45, 26 } },
        { "about", l.about, { 600, 20, 42, 32 } },
        { "export", l.exportWorkspace, { 556, 20, 42, 32 } },
        { "slices per bar", l.slicesPerBar, { 20, 283, 81, 17 } },
        { "matrix slices", l.matrixSlices, { 104, 283, 72, 17 } },
        { "quantize", l.mouseQuantize, { 179, 283, 74, 17 } },
        { "dual", l.dualSlices, { 256, 283, 34, 17 } },
        { "portion", l.filePortion, { 552, 283, 90, 17 } },
        { "loop bars", l.fileLoopBars, { 458, 283, 91, 17 } },
        { "file volume", l.fileVolume, { 385, 283, 70, 17 } },
        { "file pitch", l.filePitch, { 317, 283, 65, 17 } },
        { "decay lane", l.decayLane, { 20, 464, 622, 47 } },
        { "first bank button", l.bankButtons[0], { 506, 556, 15, 17 } },
    });

    // 0.75 x 38 is exactly 28.5: the even neighbour 28 gives a repeat lane of 22, not 23.
    EXPECT_EQ (l.sliceOrderLane.getHeight(), 38);
    EXPECT_EQ (l.repeatLane.getHeight(), 22);
    EXPECT_FALSE (l.tempoShowsSuffix);
    EXPECT_TRUE (l.tempoCompactText);
    EXPECT_EQ (l.tempoTextBoxWidth, 23);
    EXPECT_EQ (l.pitchTextBoxWidth, 38);
    EXPECT_TRUE (l.compactFooter);
}

// Each row pins one size and the six values that depend on it, with sizes chosen on both sides of
// a switch.
TEST (Layout, ThresholdsAndRounding)
{
    struct Case
    {
        int width, height;
        int matrixHeight, waveformWidth;
        bool suffix;
        int tempoBox, pitchBox;
        bool compactFooter;
    };

    // Read down the widths. The pitch box widens from 38 to 48 between 1097 and 1098, and the
    // compact footer ends at 1138. The suffix and the 88-px tempo box start at 1171, where the
    // waveform reaches 320 px. Widths 960 and 979 both give a 157-px waveform. In height the
    // matrix goes from 140 at 750 to 172 at 830 and 340 at 1250, which is 0.4 px per pixel over
    // both spans.
    const Case cases[] = {
        // 0.85 x 210 = 178.5 lies half-way: the even neighbour gives 178 + 6.
        // The tempo takes an 88-px box with " BPM" from 128 px on, a 44-px box from 84 px on,
        // below that a 23-px box in smaller type.
        { 1012, 830, 172, 184, false, 23, 38, true },
        { 979, 830, 172, 157, false, 23, 38, true },
        { 1097, 830, 172, 257, false, 44, 38, true },
        { 1098, 830, 172, 258, false, 44, 48, true },
        { 1099, 830, 172, 258, false, 44, 48, true },
        { 1100, 830, 172, 259, false, 44, 48, true },
        { 1137, 830, 172, 291, false, 44, 48, true },
        { 1138, 830, 172, 292, false, 44, 48, false },
        { 1170, 830, 172, 319, false, 44, 48, false },
        { 1171, 830, 172, 320, true, 88, 48, false },
        // Below a height of 750 every 5 px take 2 px from the matrix.
        { 1200, 749, 139, 344, true, 88, 48, false },
        { 1200, 750, 140, 344, true, 88, 48, false },
        { 1920, 1250, 340, 956, true, 88, 48, false },
    };

    for (const auto& c : cases)
    {
        // Adds the size to every failure inside the loop, since all rows share the same checks.
        SCOPED_TRACE (std::to_string (c.width) + "x" + std::to_string (c.height));
        const auto l = computeMainLayout (c.width, c.height);
        EXPECT_EQ (l.matrix.getHeight(), c.matrixHeight);
        EXPECT_EQ (l.waveform.getWidth(), c.waveformWidth);
        EXPECT_EQ (l.tempoShowsSuffix, c.suffix);
        EXPECT_EQ (l.tempoTextBoxWidth, c.tempoBox);
        EXPECT_EQ (l.pitchTextBoxWidth, c.pitchBox);
        EXPECT_EQ (l.compactFooter, c.compactFooter);
    }
}

// Sweeps every integer width at six heights: the minimum, just above it, both sides of the 750
// switch, the default, and the maximum the constrainer allows.
TEST (Layout, EverySizeHasNoNegativeSizeAndNoOverlap)
{
    for (const int height : { 670, 673, 749, 750, 830, 1250 })
    {
        for (int width = kovra::layout::minWidth; width <= kovra::layout::maxWidth; ++width)
        {
            const auto l = computeMainLayout (width, height);
            const Rect window { 0, 0, width, height };
            const auto controls = controlsOf (l);
            const auto areas = areasOf (l);
            // Prefixed to each message so that a failure names its size; the first ASSERT that
            // fails ends the whole test.
            const auto where = std::to_string (width) + "x" + std::to_string (height) + ": ";

            // Controls may be zero-sized as long as they stay in the window, while the areas
            // checked next need a positive width and height.
            for (const auto& c : controls)
                ASSERT_TRUE (c.r.getWidth() >= 0 && c.r.getHeight() >= 0 && window.contains (c.r))
                    << where << c.name << " " << c.r.toString();

            for (const auto& a : areas)
                ASSERT_TRUE (a.r.getWidth() > 0 && a.r.getHeight() > 0 && window.contains (a.r))
                    << where << a.name << " " << a.r.toString();

            // Each unordered pair is compared once, with j starting after i.
            for (size_t i = 0; i < controls.size(); ++i)
                for (size_t j = i + 1; j < controls.size(); ++j)
                    ASSERT_FALSE (controls[i].r.intersects (controls[j].r))
                        << where << controls[i].name << " overlaps " << controls[j].name;

            for (size_t i = 0; i < areas.size(); ++i)
                for (size_t j = i + 1; j < areas.size(); ++j)
                    ASSERT_FALSE (areas[i].r.intersects (areas[j].r))
                        << where << areas[i].name << " overlaps " << areas[j].name;

            // A control named in an area's holds list must lie wholly inside that area. Any other
            // control must not intersect it, which keeps widgets off the painted lanes and strips.
            for (const auto& a : areas)
                for (const auto& c : controls)
                {
                    if (holds (a, c.name))
                        ASSERT_TRUE (a.r.contains (c.r)) << where << c.name << " leaves " << a.name;
                    else
                        ASSERT_FALSE (a.r.intersects (c.r)) << where << c.name << " overlaps " << a.name;
                }

            // fileSequenceLane is in neither list, so it is checked here on its own: a positive
            // width, and inside the edit file area.
            ASSERT_TRUE (l.fileSequenceLane.getWidth() > 0 && l.editFile.contains (l.fileSequenceLane)) << where;
        }
    }
}

TEST (Layout, StartLabelWrapsIntoTheWorkspace)
{
    using kovra::layout::startLabelText;
    EXPECT_EQ (startLabelText (0, 2, false), "start 0");
    // With 2 bars and false, -1 wraps to 31 and 33 to 1, so the wrap count is 32.
    EXPECT_EQ (startLabelText (-1, 2, false), "start 31");
    EXPECT_EQ (startLabelText (33, 2, false), "start 1");
    // With 4 bars and true, -1 gives 95, so the wrap count is 96.
    EXPECT_EQ (startLabelText (-1, 4, true), "start 95");
}
} // namespace
