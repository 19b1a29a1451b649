/*
 * A look-and-feel that paints the window's buttons, combo boxes, sliders and call-out boxes in the
 * palette's colours. It picks each drawing by a control's concrete type (PlayButton, BankButton,
 * MetronomeButton, FixedFontButton, ProcessorComboBox) or by boolean component properties read
 * through hasTrueProperty, and hands anything unmatched to LookAndFeel_V4. setWindowColours fills
 * the colour-table entries that the draw methods read back through findColour; until it runs,
 * those entries keep the base class's colours. Popup menu windows go to watchMenuWindow as they
 * are prepared.
 */
#include "editor/parts/Theme.h"

#include "editor/parts/Controls.h"
#include "editor/parts/LocalPresetButton.h"
#include "editor/parts/MenuDismissal.h"
#include "editor/parts/Palette.h"

namespace kovra
{
namespace
{
// A property that is missing reads as false, as does any value whose conversion to bool is false.
bool hasTrueProperty (const juce::Component& c, const char* name)
{
    return (bool) c.getProperties().getWithDefault (name, false);
}

// Either compact property gives the narrower chevron in drawComboBox and the wider-left,
// less-inset text area in positionComboBoxText.
bool isCompactBox (const juce::ComboBox& box)
{
    return hasTrueProperty (box, "compactMatrixControl") || hasTrueProperty (box, "compactFooterControl");
}

// Styles whose track runs left to right; drawLinearSlider draws every other style it receives as
// vertical.
bool isHorizontal (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
        || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
}

// setWindowColours gives both entries the same colour, so the toggle state changes the text only
// where a control sets its own colours.
juce::Colour buttonTextColour (const juce::Button& button)
{
    return button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                      : juce::TextButton::textColourOffId);
}

// Draws an upper half circle of radius 8 around a point 4 px below (cx, cy), from its left end
// over the top to its right end, and a 5 px stroke rising from that point.
void drawMetronomeIcon (juce::Graphics& g, float cx, float cy)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy + 4.0f, 8.0f, 8.0f, 0.0f,
                       -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
    g.strokePath (arc, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.drawLine (cx, cy + 4.0f, cx, cy - 1.0f, 1.5f);
}

// Butt ends stop the 3 px stroke exactly at the from and to angles, so the value arc does not poke
// past the track arc.
void strokeArc (juce::Graphics& g, float cx, float cy, float r, float from, float to, juce::Colour colour)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, r, r, 0.0f, from, to, true);
    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace

// The points give a centroid of exactly (cx, cy), since (-4 + 8 - 4) / 3 = 0. With s = 1 the
// triangle is 12 px wide and 14 px tall.
juce::Path playTriangle (float cx, float cy, float s)
{
    juce::Path p;
    p.addTriangle (cx - 4.0f * s, cy - 7.0f * s, cx + 8.0f * s, cy, cx - 4.0f * s, cy + 7.0f * s);
    return p;
}

juce::Colour Theme::sliderTrackColour()
{
    return juce::Colour (palette::window::panel).brighter (0.2f);
}

juce::Colour Theme::sliderFillColour()
{
    return juce::Colour (palette::window::accent).withAlpha (0.7f);
}

void Theme::setWindowColours()
{
    const juce::Colour panel (palette::window::panel);
    const juce::Colour text (palette::text::light);

    setColour (juce::TextButton::buttonColourId, panel.brighter (0.1f));
    setColour (juce::TextButton::textColourOffId, text.withAlpha (0.6f));
    setColour (juce::TextButton::textColourOnId, text.withAlpha (0.6f));
    setColour (juce::ComboBox::backgroundColourId, panel);
    setColour (juce::ComboBox::textColourId, text.withAlpha (0.6f));
    setColour (juce::ComboBox::arrowColourId, text.withAlpha (0.45f));
    setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::PopupMenu::backgroundColourId, panel);
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::ListBox::backgroundColourId, panel);
    setColour (juce::Slider::backgroundColourId, sliderTrackColour());
    setColour (juce::Slider::trackColourId, sliderFillColour());
    setColour (MetronomeButton::iconColourId, text.withAlpha (0.6f));
    setColour (MetronomeButton::iconOnColourId, juce::Colour (palette::controls::laneOnText));
    setColour (LocalPresetButton::dropMarkerColourId, juce::Colours::white);
}

void Theme::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                  bool highlighted, bool down)
{
    // Saturation is multiplied by 1.3 while the button or a child of it has keyboard focus, and by
    // 0.9 otherwise. A disabled button is then halved in alpha, and a press (contrast 0.2) wins
    // over hover (0.05) when both hold.
    auto colour = background.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f);

    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);

    if (down)
        colour = colour.contrasting (0.2f);
    else if (highlighted)
        colour = colour.contrasting (0.05f);

    // A corner stays rounded only when neither of its two edges joins a neighbour. A button
    // connected on the left therefore gets square top-left and bottom-left corners.
    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();

    juce::Path shape;
    // The shape is 1 px smaller than the button, and the clamp to 0 keeps a zero-sized button from
    // giving a negative size: a 40×20 button gets a 39×19 shape.
    shape.addRoundedRectangle (0.0f, 0.0f, (float) juce::jmax (0, button.getWidth() - 1),
                               (float) juce::jmax (0, button.getHeight() - 1), 3.0f, 3.0f,
                               ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));
    g.setColour (colour);
    g.fillPath (shape);
}

juce::Font Theme::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // A FixedFontButton's own height wins. Other buttons get 60% of their height, capped at 16: a
    // 20 px button gets 12 px type, and a 30 px one gets 16 rather than 18.
    if (const auto* fixed = dynamic_cast<const FixedFontButton*> (&button))
        return juce::Font (fixed->fontHeight);

    return juce::Font (juce::jmin ((float) buttonHeight * 0.6f, 16.0f));
}

void Theme::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    const auto centre = button.getLocalBounds().toFloat().getCentre();

    // A play button shows the triangle instead of its text, at 40% alpha when disabled.
    if (const auto* play = dynamic_cast<const PlayButton*> (&button))
    {
        g.setColour (buttonTextColour (button).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.4f));
        g.fillPath (playTriangle (centre.x, centre.y, play->triangleScale));
        return;
    }

    // A bank button's text gets the whole button less 1 px on each side; text too wide for that
    // ends in an ellipsis.
    if (dynamic_cast<const BankButton*> (&button) != nullptr)
    {
        g.setColour (buttonTextColour (button));
        g.setFont (getTextButtonFont (button, button.getHeight()));
        g.drawText (button.getButtonText(),
                    juce::Rectangle<int> (1, 1, juce::jmax (0, button.getWidth() - 2), juce::jmax (0, button.getHeight() - 2)),
                    juce::Justification::centred, true);
        return;
    }

    // A metronome button draws its icon in its own two colour entries, chosen by toggle state.
    if (dynamic_cast<const MetronomeButton*> (&button) != nullptr)
    {
        g.setColour (button.findColour (button.getToggleState() ? MetronomeButton::iconOnColourId : MetronomeButton::iconColourId));
        drawMetronomeIcon (g, centre.x, centre.y);
        return;
    }

    LookAndFeel_V4::drawButtonText (g, button, highlighted, down);
}

void Theme::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    // The fill covers the whole box and ignores the button-area arguments. The chevron is placed
    // from the right edge: in a 100 px box, a compact one runs x 82→87→92 and a normal one x
    // 73→80→87, each 5 px tall around the middle.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 3.0f);

    const bool compact = isCompactBox (box);
    const float w = (float) width, midY = (float) height / 2.0f;
    const float left = compact ? w - 18.0f : w - 27.0f;
    const float tip = compact ? w - 13.0f : w - 20.0f;
    const float right = compact ? w - 8.0f : w - 13.0f;

    juce::Path chevron;
    chevron.startNewSubPath (left, midY - 2.0f);
    chevron.lineTo (tip, midY + 3.0f);
    chevron.lineTo (right, midY - 2.0f);

    // The alpha is multiplied into the arrow colour's own 0.45 from setWindowColours, giving about
    // 0.32 when enabled.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withMultipliedAlpha (box.isEnabled() ? 0.7f : 0.25f));
    g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Font Theme::getComboBoxFont (juce::ComboBox& box)
{
    // A compact size replaces the height rule entirely, and the footer property is checked first,
    // so a box with both gets 11.5. The processor box's reduction comes off afterwards: a compact
    // matrix box with a reduction of 2 ends at 11.5.
    float height = juce::jmin ((float) box.getHeight() * 0.85f, 16.0f);

    if (hasTrueProperty (box, "compactFooterControl"))
        height = 11.5f;
    else if (hasTrueProperty (box, "compactMatrixControl"))
        height = 13.5f;

    if (const auto* processorBox = dynamic_cast<const ProcessorComboBox*> (&box))
        height -= processorBox->fontReduction;

    return juce::Font (height);
}

void Theme::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label ends 20 px before the right edge for a compact box (4 + width − 24) and 29 px
    // before it otherwise. Either way, it stops short of the chevron's left end at 18 or 27 px.
    if (isCompactBox (box))
        label.setBounds (4, 1, box.getWidth() - 24, box.getHeight() - 2);
    else
        label.setBounds (1, 1, box.getWidth() - 30, box.getHeight() - 2);

    // The label takes the same font that getComboBoxFont gives, so the text matches whatever size
    // the property or type chose.
    label.setFont (getComboBoxFont (box));
}

void Theme::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                              float sliderPos, float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const bool horizontal = isHorizontal (style);
    // A 4 px track is centred across the slider's thickness by integer division: a height of 21
    // gives a track from y + 8 to y + 12.
    const auto track = horizontal ? juce::Rectangle<float> ((float) x, (float) (y + height / 2 - 2), (float) width, 4.0f)
                                  : juce::Rectangle<float> ((float) (x + width / 2 - 2), (float) y, 4.0f, (float) height);

    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.fillRoundedRectangle (track, 2.0f);

    const float start = horizontal ? track.getX() : track.getY();
    const float end = horizontal ? track.getRight() : track.getBottom();
    // The position is clamped into the track, so the fill never leaves it.
    const float pos = juce::jlimit (start, end, sliderPos);
    const bool bipolar = hasTrueProperty (slider, "bipolarPitch");

    // Without a zero point, a horizontal fill grows from the left end and a vertical one from the
    // bottom.
    float from = horizontal ? start : end;
    float zero = 0.0f;

    if (bipolar)
    {
        // On a bipolar slider the fill starts where value 0 sits; a linear range of −12..12 puts
        // it at the track's middle. A negative value fills from its position up to zero through
        // the lo/hi swap below.
        const auto proportion = (float) slider.valueToProportionOfLength (0.0);
        zero = horizontal ? start + (end - start) * proportion : end - (end - start) * proportion;
        from = zero;
    }

    const float lo = juce::jmin (from, pos), hi = juce::jmax (from, pos);
    g.setColour (slider.findColour (juce::Slider::trackColourId));

    // An empty span draws nothing; for example, a bipolar slider at exactly zero shows only the
    // marker.
    if (hi > lo)
        g.fillRoundedRectangle (horizontal ? track.withX (lo).withWidth (hi - lo) : track.withY (lo).withHeight (hi - lo), 2.0f);

    if (bipolar)
    {
        // The zero marker is 1 px thick and reaches 2 px beyond the track on each side.
        g.setColour (juce::Colour (palette::text::light).withAlpha ((juce::uint8) 0x99));

        if (horizontal)
            g.fillRect (juce::Rectangle<float> (zero, track.getY() - 2.0f, 1.0f, track.getHeight() + 4.0f));
        else
            g.fillRect (juce::Rectangle<float> (track.getX() - 2.0f, zero, track.getWidth() + 4.0f, 1.0f));
    }
}

void Theme::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                              float proportion, float startAngle, float endAngle, juce::Slider& slider)
{
    const auto area = juce::Rectangle<int> (x, y, width, height).reduced (3).toFloat();
    // The radius is half the smaller side after 3 px of margin, and never negative: a 50×40 slider
    // gets 17.
    const float r = juce::jmax (0.0f, (float) juce::jmin (width - 6, height - 6) / 2.0f);
    const auto centre = area.getCentre();

    strokeArc (g, centre.x, centre.y, r, startAngle, endAngle, juce::Colour (palette::controls::knobTrack));

    const bool bipolar = hasTrueProperty (slider, "bipolarPitch");
    const float valueAngle = startAngle + (endAngle - startAngle) * proportion;
    const float zeroAngle = startAngle + (endAngle - startAngle) * (float) slider.valueToProportionOfLength (0.0);
    const float from = bipolar ? zeroAngle : startAngle;

    // Ordering the two angles lets one call draw the arc whichever side of the start or zero point
    // the value lies on.
    strokeArc (g, centre.x, centre.y, r, juce::jmin (from, valueAngle), juce::jmax (from, valueAngle),
               juce::Colour (palette::window::accent).withAlpha ((juce::uint8) 0xbf));

    if (bipolar)
    {
        // Angles run clockwise from twelve o'clock, so x follows the sine and y subtracts the
        // cosine. The tick runs from 4 px inside the arc to 2 px outside it.
        const float s = std::sin (zeroAngle), c = std::cos (zeroAngle);
        g.setColour (juce::Colour (palette::text::light).withAlpha ((juce::uint8) 0x99));
        g.drawLine (centre.x + (r - 4.0f) * s, centre.y - (r - 4.0f) * c,
                    centre.x + (r + 2.0f) * s, centre.y - (r + 2.0f) * c, 1.0f);
    }
}

void Theme::preparePopupMenuWindow (juce::Component& menuWindow)
{
    watchMenuWindow (menuWindow);
}

void Theme::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path, juce::Image& cachedShadow)
{
    // The shadow is drawn once, at the box's size at first paint, and reused for as long as the
    // image stays non-null.
    if (cachedShadow.isNull())
    {
        cachedShadow = { juce::Image::ARGB, box.getWidth(), box.getHeight(), true };
        juce::Graphics shadow (cachedShadow);
        juce::DropShadow (juce::Colours::black.withAlpha (0.7f), 8, { 0, 2 }).drawForPath (shadow, path);
    }

    g.setColour (juce::Colours::black);
    g.drawImageAt (cachedShadow, 0, 0);

    // Opaque: the framework's translucent fill lets the window's lines show through the controls.
    g.setColour (juce::Colour (palette::window::panel));
    g.fillPath (path);
    g.setColour (juce::Colour (palette::text::muted));
    g.strokePath (path, juce::PathStrokeType (2.0f));
}

juce::Slider::SliderLayout Theme::getSliderLayout (juce::Slider& slider)
{
    auto layout = LookAndFeel_V4::getSliderLayout (slider);

    // The framework keeps 30 px for the buttons and squeezes the box; a compact box is sized
    // for its number, and the buttons take what is left.
    if (hasTrueProperty (slider, "compactText") && slider.getSliderStyle() == juce::Slider::IncDecButtons
        && slider.getTextBoxPosition() == juce::Slider::TextBoxLeft)
    {
        auto bounds = slider.getLocalBounds();
        // The text box gets its set width, or the whole slider if that is narrower, and its height
        // is clamped and centred. The buttons get the rest: in an 80 px slider with a 40 px box,
        // the box spans 0–40 and the buttons 40–80.
        const auto box = bounds.removeFromLeft (juce::jmin (slider.getTextBoxWidth(), bounds.getWidth()));
        layout.textBoxBounds = box.withSizeKeepingCentre (box.getWidth(), juce::jmin (slider.getTextBoxHeight(), box.getHeight()));
        layout.sliderBounds = bounds;
    }

    return layout;
}

juce::Label* Theme::createSliderTextBox (juce::Slider& slider)
{
    auto* label = LookAndFeel_V4::createSliderTextBox (slider);

    if (hasTrueProperty (slider, "compactText"))
    {
        // Compact text uses 12 px type and a 1 px border, so the number fits the narrower box that
        // getSliderLayout gives.
        label->setFont (juce::Font (12.0f));
        label->setBorderSize ({ 1, 1, 1, 1 });
    }

    return label;
}

} // namespace kovra
