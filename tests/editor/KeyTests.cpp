#include "tests/editor/GestureRig.h"

#include "editor/logic/PaintGeometry.h"

using namespace kovra;
using namespace kovra::test;
using Access = EditorTestAccess;

namespace
{
const juce::KeyPress leftKey (juce::KeyPress::leftKey);
const juce::KeyPress rightKey (juce::KeyPress::rightKey);
const juce::KeyPress spaceKey (juce::KeyPress::spaceKey);

/** A processor built as the given wrapper builds it. */
std::unique_ptr<KovraAudioProcessor> processorIn (juce::AudioProcessor::WrapperType wrapper)
{
    // The framework takes the type from a per-thread value that its wrappers set.
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    auto p = std::make_unique<KovraAudioProcessor> (false);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

/** What the status line shows now. */
juce::String shownStatus (EditorRig& r)
{
    return paint::statusLineText (Access::presetTargetMode (r.editor()), Access::hoverHint (r.editor()), r.status());
}
} // namespace

TEST (Keys, TheKeyTable)
{
    struct Case
    {
        const char* what;
        juce::AudioProcessor::WrapperType wrapper;
        std::function<void (EditorRig&)> focus;
        juce::KeyPress key;
        bool handled;
        std::function<void (EditorRig&)> check;
    };

    const auto onEditor = [] (EditorRig& r) { r.editor().grabKeyboardFocus(); };
    const auto standalone = juce::AudioProcessor::wrapperType_Standalone;
    const auto vst3 = juce::AudioProcessor::wrapperType_VST3;

    const Case cases[] = {
        { "Left on the editor wraps to the last step", standalone, onEditor, leftKey, true,
          [] (EditorRig& r) { EXPECT_EQ (r.processor().startOffset.load(), 31); } },
        { "Left on a focused combo box moves the offset, not the box", standalone,
          [] (EditorRig& r)
          {
              r.rig.find ("launch_mode")->grabKeyboardFocus();
              ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), r.rig.find ("launch_mode"));
          },
          leftKey, true,
          [] (EditorRig& r)
          {
              EXPECT_EQ (r.processor().startOffset.load(), 31);
              EXPECT_EQ (r.rig.findAs<juce::ComboBox> ("launch_mode")->getSelectedId(), 2);
          } },
        { "Left in a slider's text box belongs to the text", standalone,
          [] (EditorRig& r) { r.rig.findAs<juce::Slider> ("tempo")->showTextBox(); }, leftKey, true,
          [] (EditorRig& r) { EXPECT_EQ (r.processor().startOffset.load(), 0); } },
        { "Right", standalone, onEditor, rightKey, true, [] (EditorRig& r) { EXPECT_EQ (r.processor().startOffset.load(), 1); } },
        { "Space in the standalone plays", standalone, onEditor, spaceKey, true,
          [] (EditorRig& r)
          {
              EXPECT_TRUE (r.processor().playing.load());
              EXPECT_EQ (r.rig.findAs<juce::Button> ("transport_play")->getTitle(), "Stop playback");
          } },
        { "Space in the plug-in is the host's", vst3, onEditor, spaceKey, false,
          [] (EditorRig& r) { EXPECT_FALSE (r.processor().playing.load()); } },
        { "Shift+Left is no start step", standalone, onEditor, juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0), false,
          [] (EditorRig& r) { EXPECT_EQ (r.processor().startOffset.load(), 0); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorRig r (processorIn (c.wrapper));
        c.focus (r);
        EXPECT_EQ (r.rig.pressKey (c.key), c.handled);
        c.check (r);
    }
}

TEST (Keys, CtrlZUndoesAndCtrlShiftZRedoesInAnyLetterCase)
{
    EditorRig r;
    auto& p = r.processor();
    r.editor().grabKeyboardFocus();

    // Nothing to undo: nothing changes, not even the status line.
    Access::setStatusText (r.editor(), "before");
    EXPECT_TRUE (r.rig.pressKey (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (r.status(), "before");

    EXPECT_TRUE (r.rig.pressKey (rightKey));
    EXPECT_EQ (p.startOffset.load(), 1);

    EXPECT_TRUE (r.rig.pressKey (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (p.startOffset.load(), 0);
    EXPECT_EQ (r.status(), "Last edit undone.");

    // X11 sends the shifted letter.
    EXPECT_TRUE (r.rig.pressKey (juce::KeyPress ('Z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (p.startOffset.load(), 1);
    EXPECT_EQ (r.status(), "Last edit redone.");
}

TEST (Keys, EscapeCancelsAnArmedStoreAndIsNotTakenOtherwise)
{
    EditorRig r;
    const juce::KeyPress escape (juce::KeyPress::escapeKey);

    r.editor().grabKeyboardFocus();
    EXPECT_FALSE (r.rig.pressKey (escape));

    r.rig.click (r.centreOf ("local_store"));
    r.rig.tick();
    EXPECT_EQ (Access::presetTargetMode (r.editor()), 1);
    EXPECT_EQ (shownStatus (r), "Click target slot");

    r.editor().grabKeyboardFocus();
    EXPECT_TRUE (r.rig.pressKey (escape));
    r.rig.tick();
    EXPECT_EQ (Access::presetTargetMode (r.editor()), 0);
    EXPECT_EQ (shownStatus (r), "Local preset action cancelled.");
}

TEST (StatusLine, GestureTextsShowDuringADragAndAResultStaysUnderATooltip)
{
    EditorRig r;
    const auto matrix = r.areas().matrix;
    const auto inMatrix = matrix.getCentre();

    // Over the matrix, once the pointer arrived from another target, its hint shows.
    r.moveTo (r.centreOf ("dual_slices"));
    r.rig.tick();
    r.moveTo (inMatrix);
    r.rig.tick();
    EXPECT_EQ (shownStatus (r), "Click or drag to play and record slices and repeats in the matrix.");

    // While the button is down, the gesture's own text is what the line shows.
    r.rig.mouseDown (inMatrix);
    r.rig.mouseDrag (inMatrix.translated (5, 0));
    r.rig.tick();
    EXPECT_TRUE (shownStatus (r).startsWith ("Slice ")) << shownStatus (r);
    r.rig.mouseUp (inMatrix.translated (5, 0));
    r.rig.tick();
    EXPECT_TRUE (shownStatus (r).startsWith ("Slice ")) << "the last gesture text stays until the pointer moves on";

    // A result reported while the pointer rests on a control with a tooltip.
    const auto undo = r.centreOf ("undo_edit");
    r.processor().beginEditTransaction();
    r.processor().startOffset.store (4);
    r.processor().endEditTransaction();
    r.rig.tick();
    r.moveTo (undo);
    r.rig.tick();
    EXPECT_EQ (shownStatus (r), "Undo the last edit (Ctrl+Z)");

    r.rig.click (undo);
    r.rig.tick();
    EXPECT_EQ (shownStatus (r), "Last edit undone.");
    r.rig.tick();
    EXPECT_EQ (shownStatus (r), "Last edit undone.");

    // Moving on to another target shows its hint again.
    r.moveTo (r.centreOf ("redo_edit"));
    r.rig.tick();
    EXPECT_EQ (shownStatus (r), "Redo the last edit (Ctrl+Shift+Z)");
}

TEST (StatusLine, TooltipsOfSeveralLinesAndOfParents)
{
    EditorRig r;
    auto& e = r.editor();

    juce::Component inner;
    struct Tipped : juce::Component, juce::SettableTooltipClient
    {
    } outer;
    outer.setTooltip ("Line one\r\nline two");
    outer.addAndMakeVisible (inner);

    // tooltipTextFor is private; the hover search reaches it through a child of the editor.
    e.addAndMakeVisible (outer);
    outer.setBounds (300, 5, 40, 10);
    inner.setBounds (0, 0, 40, 10);
    r.moveTo (r.centreOf ("dual_slices"));
    r.rig.tick();
    r.moveTo ({ 320, 10 });
    r.rig.tick();
    EXPECT_EQ (Access::hoverHint (e), "Line one | line two");
    e.removeChildComponent (&outer);
}

// A result equal to the one before is a new result: an edit undone twice must show "Last edit
// undone." the second time too, over the hint the pointer found meanwhile, and brighter for a
// moment as any new report is, so the user sees that the second undo happened.
TEST (StatusLine, AResultEqualToTheLastIsShownAgain)
{
    EditorRig r;
    auto& p = r.processor();
    r.editor().grabKeyboardFocus();
    const juce::KeyPress undoKey ('z', juce::ModifierKeys::ctrlModifier, 0);

    /** Pixels of the status line drawn in the light text colour: only a flashing report has them. */
    const auto lightPixels = [&r]
    {
        const auto shot = r.rig.snapshot();
        const auto area = Access::paintAreas (r.editor()).statusLine;
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getX() + 300; ++x)
                n += coloursClose (shot.getPixelAt (x, y), juce::Colour (palette::text::light), 24) ? 1 : 0;
        return n;
    };

    // An edit that reports nothing, undone.
    const auto undoAnEdit = [&r, &p, &undoKey]
    {
        EXPECT_TRUE (r.rig.pressKey (rightKey));
        EXPECT_TRUE (r.rig.pressKey (undoKey));
        EXPECT_EQ (p.startOffset.load(), 0);
        r.rig.tick();
    };

    undoAnEdit();
    ASSERT_EQ (shownStatus (r), "Last edit undone.");
    ASSERT_GT (lightPixels(), 0) << "a new report is shown brighter";

    // The pointer comes to rest on a control with a tooltip; the flash has ended.
    r.moveTo (r.centreOf ("dual_slices"));
    r.rig.tick();
    r.moveTo (r.centreOf ("redo_edit"));
    pumpMessages (500);
    r.rig.tick();
    ASSERT_EQ (shownStatus (r), "Redo the last edit (Ctrl+Shift+Z)");
    ASSERT_EQ (lightPixels(), 0);

    undoAnEdit();
    EXPECT_EQ (shownStatus (r), "Last edit undone.");
    EXPECT_GT (lightPixels(), 0) << "the repeated result is shown as a new one";
    r.rig.writeScreenshot ("status_repeated_result");

    // The flash ends and the line returns to its muted colour.
    pumpMessages (500);
    r.rig.tick();
    EXPECT_EQ (lightPixels(), 0);
}
