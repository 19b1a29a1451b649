/*
 * Checks the editor as it is first built: the opening size and resize limits, each control's
 * class, text, tooltip and visibility, the starting toggle and enabled states, the theme and
 * per-control colours, the slider ranges, the combo box items in straight and triplet rhythm, and
 * whether undo and redo are enabled. Each test makes a WindowRig, may set processor state, and
 * only then opens the editor, so construction has to read that state. Controls with a component ID
 * are found through the rig by that ID. Controls without one are matched by an empty ID, their
 * text and their top-left position at the 1200 x 830 opening size. Small helpers name a
 * component's class and read its text and tooltip by casting.
 */
#include "tests/support/WindowRig.h"
#include "tests/support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <vector>

namespace kovra::test
{
namespace
{
// Most derived first, so each control reports its own class.
juce::String classOf (juce::Component* c)
{
    // A component that matches none of the casts reports "other", which never equals an expected
    // class, so a control of the wrong type fails instead of being skipped.
    if (dynamic_cast<kovra::LocalPresetButton*> (c) != nullptr) return "LocalPresetButton";
    if (dynamic_cast<kovra::RandomButton*> (c) != nullptr) return "RandomButton";
    if (dynamic_cast<kovra::MetronomeButton*> (c) != nullptr) return "MetronomeButton";
    if (dynamic_cast<juce::TextButton*> (c) != nullptr) return "TextButton";
    if (dynamic_cast<kovra::ProcessorComboBox*> (c) != nullptr) return "ProcessorComboBox";
    if (dynamic_cast<kovra::RightClickResetSlider*> (c) != nullptr) return "RightClickResetSlider";
    if (dynamic_cast<juce::Slider*> (c) != nullptr) return "Slider";
    if (dynamic_cast<juce::Label*> (c) != nullptr) return "Label";
    if (dynamic_cast<juce::ListBox*> (c) != nullptr) return "ListBox";
    return "other";
}

// Returns button text, label text or the combo box's shown text, and an empty string for anything
// else. Sliders and the list box therefore carry a null text in the inventory, which skips the
// check.
juce::String textOf (juce::Component* c)
{
    if (auto* b = dynamic_cast<juce::Button*> (c)) return b->getButtonText();
    if (auto* l = dynamic_cast<juce::Label*> (c)) return l->getText();
    if (auto* box = dynamic_cast<juce::ComboBox*> (c)) return box->getText();
    return {};
}

// A component that is not a SettableTooltipClient gives an empty string, the same as one with no
// tooltip set, so "" in the tables covers both cases.
juce::String tooltipOf (juce::Component* c)
{
    if (auto* t = dynamic_cast<juce::SettableTooltipClient*> (c))
        return t->getTooltip();
    return {};
}

// One row of the ID inventory: component ID, the class name classOf must report, expected text and
// expected tooltip.
struct Control
{
    const char* id;
    const char* cls;
    const char* text; // null: not checked
    // Compared exactly; "" expects no tooltip at all.
    const char* tooltip;
};

const char* const ramTooltip = "RAM used by decoded WAV audio, including local presets, kick and retained edit history. "
                               "Shared buffers count once. Excludes other plugin and DAW memory.";

// Each entry must be a direct, visible child of the editor. A text of "" (transport_play,
// metronome, kick_play) expects empty button text, unlike null, which skips the check.
const std::vector<Control> namedControls {
    { "global_preset_load", "TextButton", "Load preset...", "" },
    { "global_preset_save", "TextButton", "save", "" },
    { "export_workspace_wav", "TextButton", "export", "" },
    { "collect_preset_files", "TextButton", "collect", "" },
    { "find_missing_files", "TextButton", "find missing", "Locate and relink missing WAV files." },
    { "file_mode_list", "TextButton", "List", "Select files manually" },
    { "file_sequence_enable", "TextButton", "Seq", "Enable the file sequencer" },
    { "open_ringtracer", "TextButton", "Ring", "Open Ringtracer: edit and record the shared file timeline" },
    { "open_mpc", "TextButton", "MPC", "MPC: independent slice and repeat recording (16 slices)" },
    { "file_library", "ListBox", nullptr, "" },
    { "wav_ram_usage", "Label", "WAV RAM 0.0 MiB", ramTooltip },
    { "scope_filename", "Label", "NO LOOP LOADED", "" },
    { "transport_play", "TextButton", "", "Start or stop playback. Space toggles playback in the standalone." },
    { "rhythm_mode", "TextButton", "straight", "Straight / Triplet: straight or triplet subdivisions, with separate patterns. Bar duration stays unchanged." },
    { "start_offset_left", "TextButton", "<", "Start: move back one step (left arrow)" },
    { "start_offset_right", "TextButton", ">", "Start: move forward one step (right arrow)" },
    { "start_offset_reset", "TextButton", "reset", "Restore the original start" },
    { "start_offset_apply", "TextButton", "apply", "Bake Start into the active patterns and reset it to zero. Round to the nearest 1/8 (1/8T in Triplet); ties round forward. Undo restores the original." },
    { "edit_loop_full", "TextButton", "full", "Leave the editing loop at the end of this bar" },
    { "initialise_lanes", "TextButton", "init", "Initialize the sequencing lanes in the active workspace." },
    { "undo_edit", "TextButton", "undo", "Undo the last edit (Ctrl+Z)" },
    { "redo_edit", "TextButton", "redo", "Redo the last edit (Ctrl+Shift+Z)" },
    { "metronome", "MetronomeButton", "", "Metronome: quarter-note clicks with a higher first beat. Right-click to set volume. Not included in WAV exports." },
    { "dual_slices", "TextButton", "dual", "Dual: play slice pairs (0 to 2, 2 to 4...) without changing the lanes." },
    { "slice_order_enable", "TextButton", "on", "Enable slice order. Off plays slices in their natural order; the pattern is kept." },
    { "repeat_enable", "TextButton", "on", "Enable repeats. Off plays at 1/16; the pattern is kept." },
    { "reverse_random", "RandomButton", "random", "Random reverse steps in the workspace; right-click: twice as slow. Hidden bars are preserved." },
    { "reverse_reset", "TextButton", "reset", "Reset reverse steps in the workspace." },
    { "reverse_enable", "TextButton", "on", "Enable reverse per step. Off keeps the pattern and plays slices forward." },
    { "file_sequence_reset", "TextButton", "reset", "Reset active steps to the selected file." },
    { "file_lane_enable", "TextButton", "off", "Enable FILE SEQ. Off returns to the selected file." },
    { "decay_random", "RandomButton", "random", "Random decay steps: 1/16 with Qt 1/16, otherwise 1/8. Right-click: twice as slow. Hidden bars are preserved." },
    { "decay_reset", "TextButton", "reset", "Reset decay steps in the active workspace." },
    { "envelope_enable", "TextButton", "on", "Enable the decay envelope; switching off preserves the pattern." },
    { "kick_play", "TextButton", "", "Enable kick at the interval selected in Settings while the transport is playing." },
    { "kick_settings", "TextButton", "settings", "Open kick settings and choose its WAV file." },
    { "kick_lock", "TextButton", "lock", "Keep the kick WAV, playback, volume, In/Out and pitch when recalling local presets." },
    { "file_loop_bars", "ProcessorComboBox", "loop 1 bar", "Musical duration of the selected file (1, 2 or 4 bars)." },
    { "file_portion", "ProcessorComboBox", "bar 1 x2", "File section used by the matrix." },
    { "slices_per_bar", "ProcessorComboBox", "8 sl/bar", "Slices per musical bar: changes the duration covered by the matrix." },
    { "mouse_quantize", "ProcessorComboBox", "qt 1/16", "Mouse recording quantization: align matrix gestures to this rhythmic subdivision." },
    { "workspace_bars", "ProcessorComboBox", "workspace 2 bars", "Lane loop length. Hidden bars are preserved." },
    // The rhythm sync at the end of construction replaces the constructor's first tooltip.
    { "matrix_slices", "ProcessorComboBox", "16 slices", "Matrix slice count. Marker positions are kept separately for each size." },
    { "launch_mode", "ProcessorComboBox", "launch beat", "Preset recall: immediate, next beat or next bar. Click the pending preset again to cancel." },
    { "tempo", "Slider", nullptr, "Tempo in BPM. Used by the standalone; the plugin follows the host tempo." },
    { "file_pitch", "RightClickResetSlider", nullptr, "Loop pitch: -12 to +12 semitones. Right-click or double-click: 0." },
    { "file_volume", "RightClickResetSlider", nullptr, "Clip volume in dB. Right-click or double-click: 0.0 dB." },
    { "master_volume", "RightClickResetSlider", nullptr, "Master volume in dB. Right-click or double-click: 0.0 dB." },
    { "local_store", "TextButton", "store", "Store current state in a target slot. Escape cancels." },
    { "local_clear", "TextButton", "clear", "Clear a target slot. Escape cancels." },
};

// A control with no component ID. It is identified by both text and position because texts such as
// "random" and "reset" repeat across rows.
struct UnnamedControl
{
    const char* cls;
    const char* text;
    juce::Point<int> position; // at 1200 x 830
    const char* tooltip;
};

// The first entry, the title label, is reused by the colour test through front().
const std::vector<UnnamedControl> unnamedControls {
    { "Label", "Velq Kovra v1.0.01", { 1014, 802 }, "" },
    { "TextButton", "add", { 930, 724 }, "Import user WAV files into the file list." },
    { "TextButton", "replace", { 1007, 724 }, "Replace the selected file with another WAV." },
    { "TextButton", "clear", { 1108, 724 }, "Clear the selected file slot." },
    { "Label", "start 0", { 206, 715 }, "Current playback start offset in steps." },
    { "RandomButton", "random", { 785, 391 }, "Randomize slice order in the active workspace; right-click: twice as slow. Hidden bars are preserved." },
    { "TextButton", "reset", { 838, 391 }, "Reset slice order in the active workspace." },
    { "RandomButton", "random", { 785, 488 }, "Randomize repeat steps in the active workspace; right-click: twice as slow. Hidden bars are preserved." },
    { "TextButton", "reset", { 838, 488 }, "Reset repeat steps in the active workspace." },
    { "RandomButton", "random", { 785, 59 }, "Randomize active steps between 0 and MAX, including empty slots. Right-click: twice as slow." },
    { "TextButton", "adsr", { 736, 591 }, "Open envelope settings: attack, release, sustain and decay range." },
};

// Searches only the editor's direct children and returns the first one with an empty ID and
// matching text and position. A control moved by even one pixel is not found, so these entries fix
// the layout at the opening size.
juce::Component* findUnnamed (juce::Component& editor, const UnnamedControl& expected)
{
    for (auto* child : editor.getChildren())
        if (child->getComponentID().isEmpty() && textOf (child) == expected.text && child->getPosition() == expected.position)
            return child;
    return nullptr;
}

// Collects (text, ID) pairs in menu order, so one comparison checks labels, IDs and order
// together.
std::vector<std::pair<juce::String, int>> itemsOf (const juce::ComboBox& box)
{
    std::vector<std::pair<juce::String, int>> items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.emplace_back (box.getItemText (i), box.getItemId (i));
    return items;
}
} // namespace

TEST (EditorConstruction, OpensAt1200By830WithTheResizeLimits)
{
    WindowRig rig;
    auto& editor = rig.open();

    EXPECT_EQ (editor.getWidth(), 1200);
    EXPECT_EQ (editor.getHeight(), 830);

    // The editor must have a constrainer; its limits bound any resize between 960 x 670 and 1920 x
    // 1250.
    auto* limits = editor.getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 960);
    EXPECT_EQ (limits->getMinimumHeight(), 670);
    EXPECT_EQ (limits->getMaximumWidth(), 1920);
    EXPECT_EQ (limits->getMaximumHeight(), 1250);
}

TEST (EditorConstruction, EveryControlOfTheInventoryHasItsClassTextAndTooltip)
{
    WindowRig rig;
    auto& editor = rig.open();

    for (const auto& expected : namedControls)
    {
        SCOPED_TRACE (expected.id);
        auto* c = rig.find (expected.id);
        ASSERT_NE (c, nullptr);
        // The parent must be the editor itself, not a nested container, because findUnnamed and
        // the layout rely on direct children.
        EXPECT_EQ (c->getParentComponent(), &editor);
        EXPECT_TRUE (c->isVisible());
        EXPECT_EQ (classOf (c), expected.cls);
        if (expected.text != nullptr)
        {
            EXPECT_EQ (textOf (c), expected.text);
        }
        EXPECT_EQ (tooltipOf (c), expected.tooltip);
    }

    for (const auto& expected : unnamedControls)
    {
        SCOPED_TRACE (juce::String (expected.text) + " at " + expected.position.toString());
        auto* c = findUnnamed (editor, expected);
        ASSERT_NE (c, nullptr);
        EXPECT_TRUE (c->isVisible());
        EXPECT_EQ (classOf (c), expected.cls);
        EXPECT_EQ (tooltipOf (c), expected.tooltip);
    }

    // The about control's tooltip is checked only loosely: it must mention "About" and fit on one
    // line.
    const auto aboutTip = tooltipOf (rig.find ("about"));
    EXPECT_TRUE (aboutTip.containsIgnoreCase ("About"));
    EXPECT_FALSE (aboutTip.containsChar ('\n'));

    // The list box's name, separate from its component ID, is "Loops".
    EXPECT_EQ (rig.findAs<juce::ListBox> ("file_library")->getName(), "Loops");

    // Sixteen local preset slots, with IDs local_preset_0 to local_preset_15, each starting with
    // its index's default bar colour.
    for (int i = 0; i < 16; ++i)
    {
        auto* slot = rig.find ("local_preset_" + juce::String (i));
        ASSERT_NE (slot, nullptr);
        EXPECT_TRUE (slot->isVisible());
        EXPECT_EQ (classOf (slot), "LocalPresetButton");
        // The strip's refresh puts the preset's name before the inventory's line.
        EXPECT_TRUE (tooltipOf (slot).endsWith ("Release: recall / drag: reorder / right-click: name and colour")) << tooltipOf (slot);
        EXPECT_EQ (dynamic_cast<kovra::LocalPresetButton*> (slot)->barColour, KovraAudioProcessor::defaultColourForIndex (i));
    }

    // Eight banks lettered A to H. Bank b covers patterns 16b to 16b + 15, so for b = 2 the
    // tooltip reads "Bank C: patterns 32-47. Browse without changing playback."
    for (int b = 0; b < 8; ++b)
    {
        auto* bank = rig.find ("local_bank_" + juce::String (b));
        ASSERT_NE (bank, nullptr);
        const auto letter = juce::String::charToString ((juce::juce_wchar) ('A' + b));
        EXPECT_EQ (textOf (bank), letter);
        EXPECT_EQ (tooltipOf (bank), "Bank " + letter + ": patterns " + juce::String (16 * b) + "-"
                                         + juce::String (16 * b + 15) + ". Browse without changing playback.");
    }
    // The last bank is spelled out in full, so a mistake shared by the formula above and the code
    // would still be caught.
    EXPECT_EQ (tooltipOf (rig.find ("local_bank_7")), "Bank H: patterns 112-127. Browse without changing playback.");

    // The session setting has no visible control: the toggle exists but is never shown.
    auto& quantizeCursor = EditorTestAccess::quantizeCursorToggle (editor);
    EXPECT_EQ (quantizeCursor.getParentComponent(), nullptr);
    EXPECT_FALSE (quantizeCursor.isVisible());
    EXPECT_TRUE (quantizeCursor.getBounds().isEmpty());
    EXPECT_EQ (quantizeCursor.getTooltip(), "Align the matrix cursor to the recorded quantized position.");
    EXPECT_EQ (quantizeCursor.findColour (juce::ToggleButton::textColourId), juce::Colour (0xffe0e9f2));
}

TEST (EditorConstruction, StartStateOfTogglesTitlesAndFileButtons)
{
    WindowRig rig;
    rig.open();

    EXPECT_EQ (rig.find ("transport_play")->getTitle(), "Start playback");
    EXPECT_EQ (rig.find ("kick_play")->getTitle(), "Enable kick");
    EXPECT_EQ (rig.find ("metronome")->getTitle(), "Metronome");
    // Clicking the play buttons does not flip their toggle state by itself, unlike the toggles
    // listed next.
    EXPECT_FALSE (rig.findAs<juce::Button> ("transport_play")->getClickingTogglesState());
    EXPECT_FALSE (rig.findAs<juce::Button> ("kick_play")->getClickingTogglesState());

    for (const auto* id : { "metronome", "dual_slices", "slice_order_enable", "repeat_enable", "reverse_enable",
                            "file_lane_enable", "envelope_enable", "kick_lock" })
        EXPECT_TRUE (rig.findAs<juce::Button> (id)->getClickingTogglesState()) << id;

    // At start, slice order and the envelope are on and dual is off.
    EXPECT_TRUE (rig.findAs<juce::Button> ("slice_order_enable")->getToggleState());
    EXPECT_TRUE (rig.findAs<juce::Button> ("envelope_enable")->getToggleState());
    EXPECT_FALSE (rig.findAs<juce::Button> ("dual_slices")->getToggleState());

    const auto& editor = *rig.editor;
    // The file list's "replace" and its unnamed "clear" start disabled. The empty-ID test keeps
    // local_clear, also labelled "clear", out of this check.
    for (auto* child : editor.getChildren())
    {
        if (textOf (child) == "replace" || (textOf (child) == "clear" && child->getComponentID().isEmpty()))
        {
            EXPECT_FALSE (child->isEnabled()) << textOf (child);
        }
    }

    // The file portion box also starts disabled.
    EXPECT_FALSE (rig.find ("file_portion")->isEnabled());

    // List, Seq and Ring form one joined row: List is joined only on its right, Seq on both sides,
    // Ring on its left.
    EXPECT_TRUE (rig.findAs<juce::Button> ("file_mode_list")->isConnectedOnRight());
    EXPECT_FALSE (rig.findAs<juce::Button> ("file_mode_list")->isConnectedOnLeft());
    EXPECT_TRUE (rig.findAs<juce::Button> ("file_sequence_enable")->isConnectedOnLeft());
    EXPECT_TRUE (rig.findAs<juce::Button> ("file_sequence_enable")->isConnectedOnRight());
    EXPECT_TRUE (rig.findAs<juce::Button> ("open_ringtracer")->isConnectedOnLeft());
}

TEST (EditorConstruction, ColoursOfTheThemeAndOfSingleControls)
{
    WindowRig rig;
    auto& editor = rig.open();
    // Theme colours are read from the editor's look and feel. Some expected values are derived
    // with brighter or darker from a base colour, so the test computes them the same way as exact
    // ARGB.
    auto& theme = editor.getLookAndFeel();

    struct ThemeColour { int id; juce::uint32 argb; };
    for (const auto& expected : std::vector<ThemeColour> {
             { juce::TextButton::buttonColourId, juce::Colour (0xff1a222d).brighter (0.1f).getARGB() },
             { juce::TextButton::textColourOffId, 0x99e0e9f2 },
             { juce::TextButton::textColourOnId, 0x99e0e9f2 },
             { juce::ComboBox::backgroundColourId, 0xff1a222d },
             { juce::ComboBox::textColourId, 0x99e0e9f2 },
             { juce::ComboBox::arrowColourId, 0x73e0e9f2 },
             { juce::ComboBox::outlineColourId, 0x00000000 },
             { juce::PopupMenu::backgroundColourId, 0xff1a222d },
             { juce::PopupMenu::textColourId, 0xffe0e9f2 },
             { juce::ListBox::backgroundColourId, 0xff1a222d } })
        EXPECT_EQ (theme.findColour (expected.id).getARGB(), expected.argb) << std::hex << expected.id;

    struct ControlColour { const char* id; int colourId; juce::uint32 argb; };
    // The on-state pair shared by the lane toggles and the file mode buttons: a green button with
    // light green text.
    const auto laneOn = [] (const char* id) {
        return std::vector<ControlColour> { { id, juce::TextButton::buttonOnColourId, 0xff34755d },
                                            { id, juce::TextButton::textColourOnId, 0xff98f3cb } };
    };

    // Colours set on single controls, which take precedence over the theme for those controls.
    std::vector<ControlColour> table {
        { "transport_play", juce::TextButton::buttonColourId, 0xff1a222d },
        { "transport_play", juce::TextButton::buttonOnColourId, 0xff23614f },
        { "transport_play", juce::TextButton::textColourOnId, 0xff80d8b2 },
        { "transport_play", juce::TextButton::textColourOffId, 0xff657180 },
        { "kick_play", juce::TextButton::buttonColourId, 0xff2e3640 },
        { "kick_play", juce::TextButton::buttonOnColourId, 0xff23614f },
        { "dual_slices", juce::TextButton::buttonOnColourId, 0xffff8a24 },
        { "dual_slices", juce::TextButton::textColourOnId, 0xff161b22 },
        { "kick_lock", juce::TextButton::buttonOnColourId, 0xff34755d },
        { "kick_lock", juce::TextButton::textColourOnId, 0xff6ee7c3 },
        { "local_bank_3", juce::TextButton::buttonOnColourId, 0xff34755d },
        { "local_bank_3", juce::TextButton::textColourOnId, 0xff6ee7c3 },
        { "rhythm_mode", juce::TextButton::buttonOnColourId, 0xff34755d },
        { "file_pitch", juce::Slider::backgroundColourId, juce::Colour (0xff1a222d).brighter (0.2f).getARGB() },
        { "file_pitch", juce::Slider::trackColourId, 0xb26ee7c3 },
        { "file_pitch", juce::Slider::textBoxTextColourId, juce::Colour (0xffe0e9f2).darker (0.6f).getARGB() },
        { "file_pitch", juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { "file_volume", juce::Slider::backgroundColourId, juce::Colour (0xff1a222d).brighter (0.2f).getARGB() },
        { "file_volume", juce::Slider::trackColourId, 0xb26ee7c3 },
        { "file_volume", juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { "master_volume", juce::Slider::textBoxTextColourId, 0x99e0e9f2 },
        { "slices_per_bar", juce::ComboBox::textColourId, 0x99e0e9f2 },
        { "mouse_quantize", juce::ComboBox::arrowColourId, 0x73e0e9f2 },
        { "wav_ram_usage", juce::Label::textColourId, 0xff8193a6 },
        { "scope_filename", juce::Label::textColourId, 0xffe0e9f2 },
    };
    // Adds the shared on-state pair for each listed toggle to the table.
    for (const auto* id : { "file_mode_list", "file_sequence_enable", "open_ringtracer", "metronome",
                            "slice_order_enable", "repeat_enable", "reverse_enable", "file_lane_enable", "envelope_enable" })
        for (const auto& c : laneOn (id))
            table.push_back (c);

    for (const auto& expected : table)
        EXPECT_EQ (rig.find (expected.id)->findColour (expected.colourId).getARGB(), expected.argb)
            << expected.id << " colour " << std::hex << expected.colourId;

    // The tooltip field is left empty here because findUnnamed matches only class-independent ID,
    // text and position.
    const UnnamedControl startLabel { "Label", "start 0", { 206, 715 }, "" };
    auto* label = findUnnamed (editor, startLabel);
    ASSERT_NE (label, nullptr);
    // The start label's text colour is the theme's grey label colour darkened by 0.25.
    EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0xff8193a6).darker (0.25f));

    // The title label takes no mouse clicks, for itself or its children, and uses a 14-point bold
    // italic font in the grey label colour.
    auto* title = findUnnamed (editor, unnamedControls.front());
    ASSERT_NE (title, nullptr);
    EXPECT_EQ (title->findColour (juce::Label::textColourId).getARGB(), 0xff8193a6u);
    bool clicks = true, childClicks = true;
    title->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);
    EXPECT_EQ (dynamic_cast<juce::Label*> (title)->getFont().getHeight(), 14.0f);
    EXPECT_TRUE (dynamic_cast<juce::Label*> (title)->getFont().isBold());
    EXPECT_TRUE (dynamic_cast<juce::Label*> (title)->getFont().isItalic());
}

TEST (EditorConstruction, SliderRangesAndTextBoxes)
{
    WindowRig rig;
    // Set before the editor opens, so the sliders must take their first values from the processor.
    // A master volume of 0.5 shows as 50 on the 0 to 200 slider, a factor of 100.
    rig.processor.tempo = 97.0;
    rig.processor.masterVolume = 0.5f;
    rig.open();

    struct Range { const char* id; double min, max, interval; };
    // Range and step of each slider. Tempo and pitch move in whole units; the volumes move in
    // steps of 0.1.
    for (const auto& r : std::vector<Range> { { "tempo", 20, 300, 1 }, { "file_pitch", -12, 12, 1 },
                                              { "file_volume", 0, 200, 0.1 }, { "master_volume", 0, 200, 0.1 } })
    {
        auto* slider = rig.findAs<juce::Slider> (r.id);
        EXPECT_EQ (slider->getMinimum(), r.min) << r.id;
        EXPECT_EQ (slider->getMaximum(), r.max) << r.id;
        EXPECT_EQ (slider->getInterval(), r.interval) << r.id;
    }

    auto* tempo = rig.findAs<juce::Slider> ("tempo");
    EXPECT_EQ (tempo->getSliderStyle(), juce::Slider::IncDecButtons);
    EXPECT_EQ (tempo->getValue(), 97.0);
    EXPECT_EQ (tempo->getTextValueSuffix(), " BPM");
    EXPECT_EQ (rig.findAs<juce::Slider> ("master_volume")->getValue(), 50.0);

    auto* pitch = rig.findAs<kovra::RightClickResetSlider> ("file_pitch");
    // The pitch slider carries a bipolarPitch property, read as a bool, alongside its " st"
    // suffix.
    EXPECT_TRUE ((bool) pitch->getProperties()["bipolarPitch"]);
    EXPECT_EQ (pitch->getTextValueSuffix(), " st");
    EXPECT_EQ (pitch->resetValue, 0.0);
    EXPECT_EQ (pitch->getDoubleClickReturnValue(), 0.0);
    // The volume sliders reset to 100 on right-click, while pitch resets to 0.
    EXPECT_EQ (rig.findAs<kovra::RightClickResetSlider> ("file_volume")->resetValue, 100.0);
    EXPECT_EQ (rig.findAs<kovra::RightClickResetSlider> ("master_volume")->resetValue, 100.0);
    EXPECT_EQ (rig.findAs<juce::Slider> ("master_volume")->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    // Building the editor and setting the sliders' first values must open no edit transaction.
    EXPECT_EQ (rig.processor.editTransactionsBegun.load(), 0u);
}

TEST (EditorConstruction, ComboItemsFollowTheRhythmBeforeTheFirstPaint)
{
    using Items = std::vector<std::pair<juce::String, int>>;

    struct Case
    {
        bool triplet;
        const char* box;
        Items items;
        int selected;
    };

    // The expected items, in order, and the selected item ID, which is an item's ID and not its
    // index. In triplet rhythm, slices per bar become 12 and 24, and the matrix offers 12, 24 or
    // 48 slices with 24 selected, where straight rhythm selects 16.
    const std::vector<Case> cases {
        { false, "file_loop_bars", { { "loop 1 bar", 1 }, { "loop 2 bars", 2 }, { "loop 4 bars", 4 } }, 1 },
        { false, "slices_per_bar", { { "8 sl/bar", 8 }, { "16 sl/bar", 16 } }, 8 },
        { false, "mouse_quantize", { { "qt 1/16", 16 }, { "qt 1/8", 8 }, { "qt 1/4", 4 } }, 16 },
        { false, "workspace_bars", { { "workspace 1 bar", 1 }, { "workspace 2 bars", 2 }, { "workspace 4 bars", 4 } }, 2 },
        { false, "matrix_slices", { { "8 slices", 8 }, { "16 slices", 16 }, { "32 slices", 32 }, { "64 slices", 64 } }, 16 },
        { false, "launch_mode", { { "launch off", 1 }, { "launch beat", 2 }, { "launch bar", 3 } }, 2 },
        { true, "slices_per_bar", { { "12 sl/bar", 12 }, { "24 sl/bar", 24 } }, 12 },
        { true, "mouse_quantize", { { "qt 1/16t", 16 }, { "qt 1/8t", 8 }, { "qt 1/4t", 4 } }, 16 },
        { true, "matrix_slices", { { "12 slices", 12 }, { "24 slices", 24 }, { "48 slices", 48 } }, 24 },
    };

    // Each rhythm gets a fresh rig, switched before opening, so the boxes must already hold that
    // rhythm's items once construction ends, without any paint.
    for (const bool triplet : { false, true })
    {
        WindowRig rig;
        rig.processor.setTriplet (triplet);
        rig.open();

        for (const auto& c : cases)
        {
            if (c.triplet != triplet)
                continue;
            SCOPED_TRACE (juce::String (c.box) + (triplet ? " triplet" : " straight"));
            auto* box = rig.findAs<kovra::ProcessorComboBox> (c.box);
            EXPECT_EQ (itemsOf (*box), c.items);
            EXPECT_EQ (box->getSelectedId(), c.selected);
            // ProcessorComboBox's lastId must agree with the shown selection right after
            // construction.
            EXPECT_EQ (box->lastId, c.selected);
        }

        auto* rhythm = rig.findAs<juce::Button> ("rhythm_mode");
        EXPECT_EQ (rhythm->getButtonText(), triplet ? "triplet" : "straight");
        EXPECT_EQ (rhythm->getToggleState(), triplet);
        // The repeat tooltip names the fallback step of the current rhythm: 1/16 in straight,
        // 1/16T in triplet.
        EXPECT_EQ (tooltipOf (rig.find ("repeat_enable")),
                   triplet ? "Enable repeats. Off plays at 1/16T; the pattern is kept."
                           : "Enable repeats. Off plays at 1/16; the pattern is kept.");
        // Building in either rhythm leaves no undo step and opens no transaction.
        EXPECT_FALSE (rig.processor.hasUndoStep());
        EXPECT_EQ (rig.processor.editTransactionsBegun.load(), 0u);
    }
}

TEST (EditorConstruction, UndoAndRedoStartEnabledOnlyWithAStepAndNoOpenTransaction)
{
    struct Case
    {
        const char* name;
        bool makeUndoStep;
        bool leaveTransactionOpen;
        bool undo;
    };

    // Undo starts enabled only when there is an undo step and no transaction is still open; redo
    // never starts enabled.
    for (const auto& c : std::vector<Case> { { "fresh", false, false, false },
                                             { "undo step", true, false, true },
                                             { "undo step, transaction open", true, true, false } })
    {
        SCOPED_TRACE (c.name);
        WindowRig rig;
        auto& p = rig.processor;

        // One closed transaction around a single matrix cell change leaves exactly one undo step.
        if (c.makeUndoStep)
        {
            p.beginEditTransaction();
            p.setMatrixCell (0, 5, 2);
            p.endEditTransaction();
        }
        // A second transaction left open before the editor opens must keep undo disabled, even
        // though a step exists.
        if (c.leaveTransactionOpen)
            p.beginEditTransaction();

        rig.open();
        EXPECT_EQ (rig.find ("undo_edit")->isEnabled(), c.undo);
        EXPECT_FALSE (rig.find ("redo_edit")->isEnabled());

        // Closing the editor must leave no transaction open, so the one left open is ended by the
        // time the window has closed.
        if (c.leaveTransactionOpen)
        {
            rig.close();
            EXPECT_EQ (ProcessorProbe::transactionDepth (p), 0);
        }
    }
}
} // namespace kovra::test
