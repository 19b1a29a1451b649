/*
 * Checks the tempo slider in the main window. At every window width and three heights, the layout
 * must give its two buttons a width within a fixed range. At the size limits, the shown tempo must
 * fit its text box. Typing into the box must change the tempo only for a plain number, clamped to
 * range, adding an undo step only when the value moved.
 */
#include "editor/logic/Layout.h"
#include "tests/editor/PopupRig.h"

#include <gtest/gtest.h>

using kovra::layout::computeMainLayout;
using kovra::test::WindowRig;

namespace
{
// A button narrower than this cannot be hit reliably; wider than this it only wastes the bar.
constexpr int smallestButton = 18, largestButton = 32;

// Gathers only the slider's children that are buttons, skipping its text box; the tempo slider is
// expected to have exactly two.
juce::Array<juce::Button*> buttonsOf (juce::Slider& slider)
{
    juce::Array<juce::Button*> buttons;
    for (auto* child : slider.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            buttons.add (button);
    return buttons;
}
} // namespace

TEST (TempoControl, EverySizeLeavesTheButtonsAUsableWidthAndStopsThemGrowing)
{
    // Every whole width from minimum to maximum goes through the layout function alone, with no
    // window needed.
    for (const int height : { 670, 830, 1250 })
    {
        for (int width = kovra::layout::minWidth; width <= kovra::layout::maxWidth; ++width)
        {
            SCOPED_TRACE (std::to_string (width) + "x" + std::to_string (height));
            const auto l = computeMainLayout (width, height);
            // The framework insets the buttons by 2 px on either side.
            const int buttons = l.tempo.getWidth() - l.tempoTextBoxWidth - 4;

            // Side by side (wider than tall) each gets half; stacked, each gets the whole width.
            const bool sideBySide = buttons > l.tempo.getHeight();
            // Example: 60 px left at a height of 26 is wider than tall, so each button gets 30;
            // with 20 px left they stack and each gets all 20.
            const int each = sideBySide ? buttons / 2 : buttons;
            ASSERT_GE (each, smallestButton);
            ASSERT_LE (each, largestButton);
            ASSERT_LE (l.tempo.getRight(), l.transportPlay.getX());
            // The smallest allowed text box width depends on the form the layout chose: 88 px with
            // the suffix, 23 px compact, 44 px otherwise.
            ASSERT_GE (l.tempoTextBoxWidth, l.tempoShowsSuffix ? 88 : l.tempoCompactText ? 23 : 44);
        }
    }

    // The designed size keeps its rectangle.
    EXPECT_EQ (computeMainLayout (1200, 830).tempo, juce::Rectangle<int> (136, 20, 152, 26));
}

TEST (TempoControl, TheTextIsReadableAndTheButtonsSensibleAtTheLimits)
{
    WindowRig rig;
    // 300 is the top of the tempo range, as the clamping cases show, so the box must fit a
    // three-digit value.
    rig.processor.tempo.store (300.0);
    rig.open();

    // An empty screenshot name means that size writes no image.
    for (const auto& [width, height, screenshot] : { std::tuple { 960, 670, "main-window-960x670" },
                                                     std::tuple { 1007, 750, "" },
                                                     std::tuple { 1099, 830, "" },
                                                     std::tuple { 1920, 1250, "main-window-1920x1250" } })
    {
        SCOPED_TRACE (juce::String (width) + "x" + juce::String (height));
        rig.show (width, height);
        rig.tick();
        kovra::test::pumpMessages (50);

        auto& tempo = *rig.findAs<juce::Slider> ("tempo");
        auto* box = kovra::test::textBoxOf (tempo);
        ASSERT_NE (box, nullptr);
        EXPECT_TRUE (box->getText().startsWith ("300")) << box->getText();

        // Readable: the whole text fits the box at its font, with no squeezing and no "..".
        const auto room = box->getBorderSize().subtractedFrom (box->getLocalBounds());
        EXPECT_LE (box->getFont().getStringWidthFloat (box->getText()), (float) room.getWidth()) << box->getText();
        EXPECT_GE (box->getFont().getHeight(), 12.0f);

        const auto buttons = buttonsOf (tempo);
        ASSERT_EQ (buttons.size(), 2);
        for (auto* button : buttons)
        {
            EXPECT_GE (button->getWidth(), smallestButton) << button->getButtonText();
            EXPECT_LE (button->getWidth(), largestButton) << button->getButtonText();
            EXPECT_GE (button->getHeight(), 13) << button->getButtonText();
        }

        if (juce::String (screenshot).isNotEmpty())
        {
            EXPECT_TRUE (rig.writeScreenshot (screenshot).existsAsFile());
        }
    }
}

TEST (TempoControl, OnlyAPlainNumberChangesTheTempo)
{
    struct Case
    {
        const char* typed;
        double tempo;
    };

    // Out of range clamps; anything but a plain decimal number keeps the tempo as it was.
    const Case cases[] = {
        { "abc", 120.0 }, { "1e3", 120.0 }, { "12x", 120.0 }, { "", 120.0 }, { "-", 120.0 },
        { "150", 150.0 }, { " 96 BPM", 96.0 }, { "999", 300.0 }, { "10", 20.0 }, { "133.4", 133.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        WindowRig rig;
        rig.processor.tempo.store (120.0);
        rig.show();
        rig.tick();
        // The history is cleared after the first tick, so any undo step comes from the typed text
        // alone.
        rig.processor.clearEditHistory();

        kovra::test::typeInto (*rig.findAs<juce::Slider> ("tempo"), c.typed);

        EXPECT_EQ (rig.processor.tempo.load(), c.tempo);
        // An undo step exists exactly when the text moved the tempo off 120, so refused text adds
        // none.
        EXPECT_EQ (rig.processor.hasUndoStep(), c.tempo != 120.0);
        // The box shows the whole part of the resulting tempo, e.g. 133 for typed 133.4, and 120
        // again after refused text.
        EXPECT_TRUE (kovra::test::textBoxOf (*rig.findAs<juce::Slider> ("tempo"))->getText().startsWith (juce::String ((int) c.tempo)));
    }
}
