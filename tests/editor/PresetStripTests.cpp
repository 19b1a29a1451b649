/*
 * Drives the editor's local preset strip, which shows 16 preset buttons for one bank at a time. In
 * bank b, button i stands for preset b * 16 + i, up to preset 127 in bank 7. Tests click and drag
 * through EditorRig, then read the processor's preset atomics, the status text and the buttons'
 * public fields. Storing is a two-step mode, armed by the store button and finished on a target
 * button. While playing, a recall waits as a pending preset until processing reaches the switch.
 */
#include "tests/editor/PopupRig.h"

using namespace kovra::test;
using Access = EditorTestAccess;

namespace
{
// Depth-first search for the first TextButton whose text matches.
juce::TextButton* findButton (juce::Component& root, const juce::String& text)
{
    for (auto* child : root.getChildren())
    {
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
            return b;
        if (auto* found = findButton (*child, text))
            return found;
    }
    return nullptr;
}

/** Waits until the strip's 250 ms blink phase has just turned on. */
void waitForBlinkOn()
{
    // Sleeps in 5 ms steps until the millisecond counter is in the first 100 ms of a 500 ms cycle.
    // The next tick then comes with 150 ms or more left before the 250 ms on half ends.
    while ((juce::Time::getMillisecondCounter() % 500) > 100)
        juce::Thread::sleep (5);
}
} // namespace

TEST (PresetStrip, StoreRecallAndSettingsOnBankCSlot4EditPreset36)
{
    EditorRig r;
    // Button 4 seen in bank 2 stands for preset 2 * 16 + 4 = 36.
    auto& button = Access::presetButton (r.editor(), 4);

    r.rig.click (r.centreOf ("local_bank_2"));
    ASSERT_EQ (r.processor().viewBank.load(), 2);
    EXPECT_EQ (button.getComponentID(), "local_preset_36");

    r.rig.click (r.centreOf ("local_store"));
    EXPECT_EQ (r.status(), "Click target slot");
    // The armed store goes into preset 36, not preset 4, and the status survives the following
    // tick.
    r.rig.click (r.centreOf (button));

    EXPECT_TRUE (r.processor().hasLocalPreset (36));
    EXPECT_FALSE (r.processor().hasLocalPreset (4));
    EXPECT_EQ (r.status(), "Local preset 36 stored.");
    r.rig.tick();
    EXPECT_EQ (r.status(), "Local preset 36 stored.");
    EXPECT_TRUE (button.hasColourBar);
    EXPECT_EQ (button.barColour, KovraAudioProcessor::defaultColourForIndex (36));

    // Changing tempo after the store makes the recall visible: clicking the stored button brings
    // back its 120.
    r.processor().tempo.store (90.0);
    r.rig.click (r.centreOf (button));
    EXPECT_EQ (r.processor().activeLocalPreset.load(), 36);
    EXPECT_EQ (r.processor().tempo.load(), 120.0);
    EXPECT_EQ (r.status(), "Local selection updated.");

    r.rig.click (r.centreOf (button), juce::ModifierKeys::rightButtonModifier);
    auto* settings = findInside<LocalPresetSettings> (r.editor());
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (findInside<juce::Label> (*settings)->getText(), "Local preset 36");
    EXPECT_EQ (findInside<juce::ColourSelector> (*settings)->getCurrentColour(), KovraAudioProcessor::defaultColourForIndex (36));

    // The name is padded with blanks, which Apply is expected to trim away.
    findInside<juce::TextEditor> (*settings)->setText ("  Verse  ");
    findInside<juce::ColourSelector> (*settings)->setCurrentColour (juce::Colour (0xff102030));
    // The history is cleared just before Apply, so the undo check sees only what Apply did.
    r.processor().clearEditHistory();
    findButton (*settings, "Apply")->onClick();
    pumpMessages (20);

    EXPECT_EQ (r.processor().getLocalPresetInfo (36), std::make_pair (juce::String ("Verse"), juce::String ("ff102030")));
    EXPECT_EQ (r.processor().getLocalPresetInfo (4), std::make_pair (juce::String(), juce::String()));
    EXPECT_EQ (findInside<LocalPresetSettings> (r.editor()), nullptr);
    EXPECT_FALSE (r.processor().hasUndoStep());
    EXPECT_EQ (button.secondLine, "Verse");
    EXPECT_EQ (button.barColour, juce::Colour (0xff102030));
}

TEST (PresetStrip, ADragMovesThePresetToTheNearestGapWithItsNameAndColour)
{
    struct Case
    {
        int bank, from, gap, target;
        const char* status;
    };
    // Gap g lies before button g, and gap 16 lies after the last button. Dropping into the
    // preset's own gap or the one after it changes nothing. A later gap g lands at g - 1, since
    // the preset leaves its old place: 2 to gap 7 gives 6. An earlier gap lands at g. In bank 2
    // the same moves land 32 higher: 6 becomes 38.
    const Case cases[] = {
        { 0, 2, 7, 6, "Local preset moved to slot 6." },
        { 0, 2, 2, 2, "Local preset order unchanged." },
        { 0, 2, 3, 2, "Local preset order unchanged." },
        { 0, 5, 0, 0, "Local preset moved to slot 0." },
        { 0, 0, 16, 15, "Local preset moved to slot 15." },
        // Inside another bank the slots are counted from that bank's first preset.
        { 2, 2, 7, 38, "Local preset moved to slot 38." },
        { 2, 2, 3, 34, "Local preset order unchanged." },
        { 2, 5, 0, 32, "Local preset moved to slot 32." },
        { 7, 0, 16, 127, "Local preset moved to slot 127." },
    };

    for (const auto& c : cases)
    {
        EditorRig r;
        auto& p = r.processor();
        const int first = c.bank * 16;
        // Eight presets with distinct names and colours, so the moved preset's info identifies it
        // at its target.
        for (int n = first; n < first + 8; ++n)
        {
            p.storeLocalPreset (n);
            p.setLocalPresetInfo (n, "p" + juce::String (n), juce::String::toHexString ((int) (0xff000000u + (juce::uint32) n * 0x10101u)));
        }
        const auto moved = p.getLocalPresetInfo (first + c.from);
        r.rig.click (r.centreOf ("local_bank_" + juce::String (c.bank)));
        r.rig.tick();

        const auto strip = Access::presetStripArea (r.editor());
        // The release x is gap * width / 16 across the strip, held inside it for gap 16.
        const juce::Point<int> release { juce::jmin (strip.getRight() - 1, strip.getX() + c.gap * strip.getWidth() / 16), strip.getCentreY() };

        r.rig.mouseDown (r.centreOf (Access::presetButton (r.editor(), c.from)));
        r.rig.mouseDrag (release);
        // During the drag, gap 16 marks button 15 with 1 (after it); any other gap marks its own
        // button with -1 (before it).
        EXPECT_EQ (Access::presetButton (r.editor(), juce::jmin (c.gap, 15)).dropMarker, c.gap == 16 ? 1 : -1) << c.gap;
        r.rig.mouseUp (release);

        EXPECT_EQ (p.getLocalPresetInfo (c.target), moved) << "bank " << c.bank << ": " << c.from << " to gap " << c.gap;
        EXPECT_EQ (r.status(), c.status);
        // All 16 markers are cleared on release, and a drag never queues a recall.
        EXPECT_EQ (p.pendingLocalPreset.load(), -1) << "a drag recalls nothing";
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (Access::presetButton (r.editor(), i).dropMarker, 0);
    }
}

TEST (PresetStrip, StoringIntoTheFirstSlotOfABankStoresThatBanksFirstPreset)
{
    // Each bank gets a new rig; every one of the 128 presets is checked, so only preset bank * 16
    // may exist.
    for (const int bank : { 1, 7 })
    {
        EditorRig r;
        r.rig.click (r.centreOf ("local_bank_" + juce::String (bank)));
        r.rig.click (r.centreOf ("local_store"));
        r.rig.click (r.centreOf (Access::presetButton (r.editor(), 0)));

        const int preset = bank * 16;
        EXPECT_EQ (r.status(), "Local preset " + juce::String (preset) + " stored.");
        for (int n = 0; n < 128; ++n)
            EXPECT_EQ (r.processor().hasLocalPreset (n), n == preset) << n;
    }
}

TEST (PresetStrip, EscapeOrASecondPressCancelsAnArmedStore)
{
    EditorRig r;
    const std::function<void()> cancels[] = {
        [&r] { r.rig.pressKey (juce::KeyPress (juce::KeyPress::escapeKey)); },
        [&r] { r.rig.click (r.centreOf ("local_store")); },
    };

    for (const auto& cancel : cancels)
    {
        r.rig.click (r.centreOf ("local_store"));
        ASSERT_EQ (Access::presetTargetMode (r.editor()), 1);
        // While a store is armed, buttons cannot be dragged.
        EXPECT_FALSE (Access::presetButton (r.editor(), 3).dragEnabled);

        cancel();
        EXPECT_EQ (Access::presetTargetMode (r.editor()), 0);
        EXPECT_EQ (r.status(), "Local preset action cancelled.");

        // After cancelling, a click on empty preset 3 only reports it empty instead of storing
        // into it.
        r.rig.click (r.centreOf (Access::presetButton (r.editor(), 3)));
        EXPECT_FALSE (r.processor().hasLocalPreset (3));
        EXPECT_EQ (r.status(), "Local preset 3 empty.");
    }
}

TEST (PresetStrip, APendingSwitchIsHighlightedUntilItHappens)
{
    EditorRig r;
    auto& p = r.processor();
    // Stored at 150, then set back to 120, so the eventual switch visibly restores 150.
    p.tempo.store (150.0);
    p.storeLocalPreset (5);
    p.tempo.store (120.0);
    // While playing, a click queues the preset as pending instead of recalling it; a second click
    // on the same button cancels it.
    p.playing.store (true);
    auto& button = Access::presetButton (r.editor(), 5);

    r.rig.click (r.centreOf (button));
    EXPECT_EQ (p.pendingLocalPreset.load(), 5);
    EXPECT_EQ (r.status(), "Local preset 5 pending (click again to cancel).");
    r.rig.click (r.centreOf (button));
    EXPECT_EQ (p.pendingLocalPreset.load(), -1);
    EXPECT_EQ (r.status(), "Local selection updated.");
    r.rig.click (r.centreOf (button));
    ASSERT_EQ (p.pendingLocalPreset.load(), 5);

    // While the blink is on, the pending button shows "5 >" in its highlight colour; its neighbour
    // stays plain.
    waitForBlinkOn();
    r.rig.tick();
    EXPECT_EQ (button.getButtonText(), "5 >");
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), juce::Colour (0xff6ee7c3));
    EXPECT_EQ (Access::presetButton (r.editor(), 4).getButtonText(), "4");

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Up to 100 blocks of 512 samples are processed until the switch happens, so a switch that
    // never comes fails at the assert below instead of hanging.
    for (int block = 0; block < 100 && p.pendingLocalPreset.load() >= 0; ++block)
        processUnderGuard (p, buffer, midi);

    ASSERT_EQ (p.pendingLocalPreset.load(), -1);
    EXPECT_EQ (p.activeLocalPreset.load(), 5);
    // After the switch the button loses its marker and shows the toggled, active state.
    waitForBlinkOn();
    r.rig.tick();
    EXPECT_EQ (button.getButtonText(), "5");
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (p.tempo.load(), 150.0);
}
