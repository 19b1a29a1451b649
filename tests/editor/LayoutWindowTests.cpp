/*
 * Opens the real editor through WindowRig and checks that its constrainer clamps sizes into 960 x
 * 670 to 1920 x 1250. After each setSize, the named components must sit exactly where
 * computeMainLayout places them for that size. The layout's style fields are checked on the
 * widgets as well: the tempo suffix, the box widths, the file list's row height and the compact
 * properties. The start label is found by its text rather than by an ID.
 */
#include "editor/logic/Layout.h"
#include "tests/support/WindowRig.h"

#include <gtest/gtest.h>

namespace kovra::test
{
namespace
{
// Searches only the editor's direct children and returns the first Label whose text starts with
// "start ", or nullptr; the caller asserts on the result.
juce::Label* findStartLabel (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText().startsWith ("start "))
            return label;

    return nullptr;
}

TEST (LayoutWindow, ConstrainerHoldsTheWindowBetweenItsLimits)
{
    WindowRig rig;
    auto& editor = rig.open();
    EXPECT_EQ (editor.getWidth(), 1200);
    EXPECT_EQ (editor.getHeight(), 830);

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_TRUE (editor.isResizable());

    struct Case
    {
        juce::Rectangle<int> asked, got;
    };

    // Each dimension is clamped on its own, so 959 x 1251 becomes 960 x 1250, while a size within
    // the limits passes unchanged.
    const Case cases[] = {
        { { 0, 0, 500, 400 }, { 0, 0, 960, 670 } },
        { { 0, 0, 3000, 2000 }, { 0, 0, 1920, 1250 } },
        { { 0, 0, 959, 1251 }, { 0, 0, 960, 1250 } },
        { { 0, 0, 1500, 900 }, { 0, 0, 1500, 900 } },
    };

    for (const auto& c : cases)
    {
        auto bounds = c.asked;
        // Treated as a drag of the bottom and right edges, with the current bounds as the previous
        // ones and an empty limits rectangle.
        constrainer->checkBounds (bounds, editor.getBounds(), {}, false, false, true, true);
        EXPECT_EQ (bounds, c.got) << c.asked.toString();
    }
}

TEST (LayoutWindow, ResizedPlacesTheControlsAndSwitchesTheirStyles)
{
    WindowRig rig;
    // Stored before the editor opens, so the start label must read the wrapped value 31 at every
    // size below.
    rig.processor.startOffset.store (-1);
    auto& editor = rig.open();

    // Covers the default, minimum and maximum sizes, plus two widths one pixel apart at height
    // 750.
    for (const auto& [width, height] : { std::pair { 1200, 830 }, std::pair { 960, 670 }, std::pair { 1099, 750 },
                                         std::pair { 1100, 750 }, std::pair { 1920, 1250 } })
    {
        SCOPED_TRACE (juce::String (width) + "x" + juce::String (height));
        editor.setSize (width, height);
        const auto l = kovra::layout::computeMainLayout (width, height);

        const std::pair<const char*, juce::Rectangle<int>> placed[] = {
            { "tempo", l.tempo },
            { "transport_play", l.transportPlay },
            { "global_preset_load", l.presetLoad },
            { "file_library", l.fileLibrary },
            { "file_pitch", l.filePitch },
            { "workspace_bars", l.workspaceBars },
            { "local_bank_7", l.bankButtons[7] },
            { "local_preset_15", l.localPresets[15] },
            { "decay_random", l.decayRandom },
            { "envelope_enable", l.envelopeEnable },
            { "file_lane_enable", l.fileLaneEnable },
            { "master_volume", l.masterVolume },
        };

        // The editor must apply computeMainLayout's rectangles unchanged; any offset or rounding
        // of its own fails this check.
        for (const auto& [id, bounds] : placed)
        {
            auto* c = rig.find (id);
            ASSERT_NE (c, nullptr) << id;
            EXPECT_EQ (c->getBounds(), bounds) << id;
        }

        auto* tempo = rig.findAs<juce::Slider> ("tempo");
        EXPECT_EQ (tempo->getTextValueSuffix(), l.tempoShowsSuffix ? " BPM" : "");
        EXPECT_EQ (tempo->getTextBoxWidth(), l.tempoTextBoxWidth);
        EXPECT_EQ (rig.findAs<juce::Slider> ("file_pitch")->getTextBoxWidth(), l.pitchTextBoxWidth);
        EXPECT_EQ (rig.findAs<juce::ListBox> ("file_library")->getRowHeight(), l.fileRowHeight);
        EXPECT_EQ ((bool) rig.find ("workspace_bars")->getProperties()["compactFooterControl"], l.compactFooter);
        EXPECT_EQ ((bool) rig.find ("launch_mode")->getProperties()["compactFooterControl"], l.compactFooter);
        EXPECT_TRUE ((bool) rig.find ("file_portion")->getProperties()["compactMatrixControl"]);

        auto* start = findStartLabel (editor);
        ASSERT_NE (start, nullptr);
        EXPECT_EQ (start->getText(), "start 31");
        EXPECT_EQ (start->getBounds(), l.startLabel);
    }

    // " BPM" needs an 88-px box beside two 18-px buttons and their 4 px of insets: 128 px, first at 1171.
    editor.setSize (1170, 830);
    // getTextFromValue shows whether the slider really carries the suffix, beyond the layout flag
    // checked earlier.
    EXPECT_EQ (rig.findAs<juce::Slider> ("tempo")->getTextFromValue (120.0), "120");
    editor.setSize (1171, 830);
    EXPECT_EQ (rig.findAs<juce::Slider> ("tempo")->getTextFromValue (120.0), "120 BPM");

    // After all the resizes the quantize cursor toggle still has no parent and empty bounds, so
    // resizing never places it.
    auto& toggle = EditorTestAccess::quantizeCursorToggle (editor);
    EXPECT_EQ (toggle.getParentComponent(), nullptr);
    EXPECT_TRUE (toggle.getBounds().isEmpty());
}
} // namespace
} // namespace kovra::test
