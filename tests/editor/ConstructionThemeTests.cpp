/*
 * Checks the Theme look-and-feel and the custom controls by three means. Fonts are looked up for
 * components found by id in an opened WindowRig. Components are painted into images and single
 * pixels are compared. Synthetic mouse events are fed straight into the handlers of a control.
 * Every test that gives a component the theme sets its look-and-feel back to nullptr before the
 * test ends, so no component is left pointing at the theme.
 */
#include "editor/parts/Controls.h"
#include "editor/parts/LocalPresetButton.h"
#include "editor/parts/Theme.h"

#include "tests/support/WindowRig.h"

#include <gtest/gtest.h>

namespace kovra::test
{
namespace
{
// Builds an event whose event and original component are both c, with the mouse-down time equal to
// the event time, a click count of 1 and no long press, so handlers see a fresh single press at
// the given point.
juce::MouseEvent pressOn (juce::Component& c, juce::ModifierKeys mods, juce::Point<float> at = { 5.0f, 5.0f })
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, at, now, 1, false);
}

// Holding only the right-button flag is what makes each press built from this a right-click.
const auto rightButton = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

// Starts from a transparent ARGB image the size of the component, so any pixel the paint leaves
// alone keeps an alpha of 0; the connected-edges test reads that back.
juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}
} // namespace

// Font height follows the button's id rather than the height it is given: local_store at 21 px
// gets 10, while local_bank_3 at only 17 px gets 12.
TEST (ThemeFonts, HeightsByComponentIdAndProperties)
{
    Theme theme;
    WindowRig rig;
    rig.open();

    struct ButtonCase { const char* id; int height; float expected; };
    for (const auto& c : std::vector<ButtonCase> { { "local_store", 21, 10.0f }, { "local_clear", 21, 10.0f },
                                                   { "local_bank_3", 17, 12.0f }, { "undo_edit", 32, 12.0f },
                                                   { "initialise_lanes", 32, 12.0f }, { "rhythm_mode", 19, 12.0f },
                                                   { "open_mpc", 18, 10.8f }, { "transport_play", 32, 16.0f } })
    {
        // findAs is dereferenced unchecked, so each id listed must exist in the rig's editor.
        auto& button = *rig.findAs<juce::TextButton> (c.id);
        EXPECT_NEAR (theme.getTextButtonFont (button, c.height).getHeight(), c.expected, 1.0e-4f) << c.id;
    }

    struct BoxCase { const char* id; const char* property; int height; float expected; };
    for (const auto& c : std::vector<BoxCase> { { "launch_mode", "compactFooterControl", 19, 9.5f },
                                                { "launch_mode", nullptr, 19, 14.0f },
                                                { "workspace_bars", "compactFooterControl", 19, 11.5f },
                                                { "matrix_slices", "compactMatrixControl", 17, 13.5f },
                                                { "file_portion", nullptr, 30, 16.0f } })
    {
        auto& box = *rig.findAs<juce::ComboBox> (c.id);
        box.setSize (100, c.height);
        // Both flags are written on every case because the launch_mode box is reused. The second
        // launch_mode case clears compactFooterControl, so it expects 14 where the first expected
        // 9.5.
        for (const char* property : { "compactMatrixControl", "compactFooterControl" })
            box.getProperties().set (property, c.property != nullptr && juce::String (c.property) == property);
        EXPECT_NEAR (theme.getComboBoxFont (box).getHeight(), c.expected, 1.0e-4f) << c.id;
    }
}

// The text area leaves room on the right for the chevron: 90 − 4 − 66 = 20 px on the compact box
// and 146 − 1 − 116 = 29 px on the wide one.
TEST (ThemeControls, ComboTextSitsInsideTheChevronByCompactness)
{
    Theme theme;
    juce::ComboBox compact, wide;
    compact.getProperties().set ("compactMatrixControl", true);
    compact.setSize (90, 17);
    wide.setSize (146, 19);
    juce::Label label;

    theme.positionComboBoxText (compact, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (4, 1, 66, 15));
    theme.positionComboBoxText (wide, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 116, 17));
}

TEST (ThemeControls, PlayTrianglesInTheirTextColourAndScale)
{
    Theme theme;
    theme.setWindowColours();
    WindowRig rig;
    rig.open();

    // Both passes use a 70 px wide button, so the triangle is placed around x = 35 on row 16, the
    // vertical centre of the 32 px height.
    for (const bool kick : { false, true })
    {
        auto& button = *rig.findAs<juce::TextButton> (kick ? "kick_play" : "transport_play");
        button.setLookAndFeel (&theme);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff000000));
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff657180));
        button.setEnabled (! kick);
        button.setSize (70, 32);

        const auto image = render (button);
        // The triangle reaches 8 × s to the right of x = 35 and 4 × s behind it. For the play
        // button that checks x = 45 and x = 29; for the disabled kick (s = 0.75) it checks x = 43
        // and x = 30.
        const float s = kick ? 0.75f : 1.0f;
        const auto fill = image.getPixelAt (4, 16);
        const auto inside = image.getPixelAt (35 + 2, 16);
        // The disabled kick draws its triangle at 40 % alpha, so the expected pixel blends the
        // text colour over the fill instead of replacing it.
        const auto expected = fill.overlaidWith (juce::Colour (0xff657180).withMultipliedAlpha (kick ? 0.4f : 1.0f));
        EXPECT_TRUE (coloursClose (inside, expected, 3)) << inside.toString() << (kick ? " kick" : " play");

        // Just beyond the triangle's tip and behind its back edge: the button's own fill.
        EXPECT_TRUE (coloursClose (image.getPixelAt (35 + (int) (8 * s) + 2, 16), fill, 3));
        EXPECT_TRUE (coloursClose (image.getPixelAt (35 - (int) (4 * s) - 2, 16), fill, 3));
        // The kick's smaller triangle ends before the play triangle's tip would.
        EXPECT_EQ (coloursClose (image.getPixelAt (35 + 7, 16), fill, 3), kick);
        button.setLookAndFeel (nullptr);
    }
}

TEST (ThemeControls, BipolarFillStartsAtZeroAndShowsOnlyTheTickAtZero)
{
    Theme theme;
    RightClickResetSlider slider (0.0);
    slider.setLookAndFeel (&theme);
    slider.getProperties().set ("bipolarPitch", true);
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // A range of −12..12 puts value 0 at the middle of the track. The bipolarPitch flag makes the
    // fill run from there instead of from the left end.
    slider.setRange (-12.0, 12.0, 1.0);
    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff000000));
    slider.setColour (juce::Slider::trackColourId, juce::Colour (0xff00ff00));
    slider.setSize (200, 20);

    // Counts pixels on the middle row (y = 10) that look like the green track colour and not the
    // black background.
    const auto greenIn = [] (const juce::Image& image, int x0, int x1)
    {
        int count = 0;
        for (int x = x0; x < x1; ++x)
            if (image.getPixelAt (x, 10).getGreen() > 200 && image.getPixelAt (x, 10).getRed() < 100)
                ++count;
        return count;
    };

    slider.setValue (0.0, juce::dontSendNotification);
    auto image = render (slider);
    // At zero the fill has no length, so no green pixel may appear anywhere.
    EXPECT_EQ (greenIn (image, 0, 200), 0);

    slider.setValue (6.0, juce::dontSendNotification);
    image = render (slider);
    const int zeroX = (int) slider.getPositionOfValue (0.0);
    const int sixX = (int) slider.getPositionOfValue (6.0);
    // Margins of 2 and 1 px skip the antialiased ends. Only about six pixels between zero and six
    // may then lack green.
    EXPECT_GT (greenIn (image, zeroX + 2, sixX - 1), sixX - zeroX - 6);
    EXPECT_EQ (greenIn (image, 0, zeroX - 2), 0);
    EXPECT_EQ (greenIn (image, sixX + 2, 200), 0);
    slider.setLookAndFeel (nullptr);
}

TEST (ThemeControls, OwnControlsPaintFromTheirColourIds)
{
    Theme theme;
    theme.setWindowColours();
    const juce::Colour green (0xff00ff00), black (0xff000000);

    // The metronome's icon: a stem from 1 px above the centre to 4 px below it, in the "on"
    // colour while the metronome is on, whatever the button's caption colours say.
    MetronomeButton metronome;
    metronome.setLookAndFeel (&theme);
    metronome.setSize (36, 32);
    metronome.setToggleState (true, juce::dontSendNotification);
    metronome.setColour (juce::TextButton::buttonOnColourId, black);
    metronome.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffff0000));
    metronome.setColour (MetronomeButton::iconOnColourId, green);
    // The point (18, 17) is the button's horizontal centre, 1 px below its vertical centre, so it
    // lies on the stem. Green there shows iconOnColourId wins over the red textColourOnId.
    const auto stem = render (metronome).getPixelAt (18, 17);
    EXPECT_GT (stem.getGreen(), 150) << stem.toString();
    EXPECT_LT (stem.getRed(), 60) << stem.toString();
    metronome.setLookAndFeel (nullptr);

    // A slot's drop marker: a 3 px bar on the side the dragged slot would land, white by default.
    LocalPresetButton slot;
    slot.setLookAndFeel (&theme);
    slot.setSize (60, 40);
    // A value of 1 puts the marker on the right. x = 58 falls inside the 3 px bar at the 60 px
    // wide slot's edge.
    slot.dropMarker = 1;
    EXPECT_EQ (render (slot).getPixelAt (58, 20), juce::Colours::white);
    slot.setColour (LocalPresetButton::dropMarkerColourId, green);
    EXPECT_EQ (render (slot).getPixelAt (58, 20), green);
    slot.setLookAndFeel (nullptr);
}

TEST (ThemeControls, ConnectedEdgesKeepTheirCornersSquare)
{
    Theme theme;
    juce::TextButton button ("List");
    button.setLookAndFeel (&theme);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffff0000));
    button.setConnectedEdges (juce::Button::ConnectedOnRight);
    button.setSize (83, 26);

    const auto image = render (button);
    // x = 81 is checked because column 82 stays empty. The square corner is fully opaque, while
    // the rounded left corner is mostly transparent at (0, 0).
    EXPECT_GT (image.getPixelAt (81, 0).getAlpha(), 200);     // top right: square
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 100);      // top left: rounded
    EXPECT_EQ (image.getPixelAt (82, 12).getAlpha(), 0);      // the last column stays empty
    button.setLookAndFeel (nullptr);
}

TEST (CustomControls, RightClickOnRandomRunsTheHandlerOnceSlowly)
{
    RandomButton button ("random");
    button.setSize (52, 18);
    std::vector<bool> calls;
    button.onClick = [&] { calls.push_back (button.slow); };

    // The right press alone runs the handler, with slow set while it runs and cleared afterwards.
    // The drag and release that follow add no call, and a disabled button runs none.
    button.mouseDown (pressOn (button, rightButton));
    EXPECT_EQ (calls, std::vector<bool> { true });
    EXPECT_FALSE (button.slow);
    // After the right press the button shows as normal rather than pressed, even though no release
    // has been sent yet.
    EXPECT_EQ (button.getState(), juce::Button::buttonNormal);
    button.mouseDrag (pressOn (button, rightButton, { 20.0f, 5.0f }));
    button.mouseUp (pressOn (button, {}));
    EXPECT_EQ (calls.size(), 1u);

    button.setEnabled (false);
    button.mouseDown (pressOn (button, rightButton));
    button.mouseUp (pressOn (button, {}));
    EXPECT_EQ (calls.size(), 1u);
}

TEST (CustomControls, RightClickOnTheMetronomeOpensItsPopupOnly)
{
    MetronomeButton button;
    button.setClickingTogglesState (true);
    int clicks = 0, rightClicks = 0;
    button.onClick = [&] { ++clicks; };
    button.onRightClick = [&] (const juce::MouseEvent&) { ++rightClicks; };

    // Although clicking toggles the state, a right press and release reach only onRightClick, so
    // onClick never runs and the toggle stays off.
    button.mouseDown (pressOn (button, rightButton));
    button.mouseUp (pressOn (button, {}));
    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (button.getToggleState());
}

TEST (CustomControls, RightClickResetsTheSliderAtOnceAndIgnoresTheRestOfThePress)
{
    RightClickResetSlider slider (100.0);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setRange (0.0, 200.0, 0.1);
    slider.setSize (76, 58);
    slider.setValue (150.0, juce::dontSendNotification);
    std::vector<double> changes;
    slider.onValueChange = [&] { changes.push_back (slider.getValue()); };

    // The reset to the default of 100 happens on the press itself and reports one change. The 200
    // px drag that follows leaves the value at 100.
    slider.mouseDown (pressOn (slider, rightButton));
    EXPECT_EQ (changes, std::vector<double> { 100.0 });

    slider.mouseDrag (pressOn (slider, rightButton, { 5.0f, -200.0f }));
    slider.mouseUp (pressOn (slider, {}));
    EXPECT_EQ (slider.getValue(), 100.0);
    EXPECT_EQ (changes.size(), 1u);
}

TEST (CustomControls, ProcessorComboBoxReportsOnlyUserPicks)
{
    ProcessorComboBox box;
    for (const int id : { 1, 2, 3 })
        box.addItem ("item " + juce::String (id), id);
    int userChanges = 0;
    box.onUserChange = [&] { ++userChanges; };

    // A programmatic selection moves both the shown id and lastId, but it does not count as a user
    // change.
    box.setSelection (2, false);
    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_EQ (box.lastId, 2);

    // The user's pick: lastId follows, then the handler runs.
    box.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (box.lastId, 3);
    EXPECT_EQ (userChanges, 1);

    // A refresh with the last id leaves the box alone even when it shows something else.
    box.setSelectedId (1, juce::dontSendNotification);
    // Id 3 equals lastId, so without the force flag the box keeps showing 1. With the flag it
    // moves to 3.
    box.setSelection (3, false);
    EXPECT_EQ (box.getSelectedId(), 1);
    box.setSelection (3, true);
    EXPECT_EQ (box.getSelectedId(), 3);
    // Id 1 differs from lastId, so the box follows even without forcing. None of the setSelection
    // calls ran onUserChange.
    box.setSelection (1, false);
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (userChanges, 1);
}
} // namespace kovra::test
