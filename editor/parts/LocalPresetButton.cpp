/*
 * Handles a preset slot's mouse input itself and paints the slot. mouseDown arms a press,
 * mouseDrag turns an armed press into a drag once it has moved more than 5 pixels, and mouseUp
 * reports either the end of that drag or a click. The flags pressArmed and dragging carry this
 * state across the three handlers and are cleared on every press.
 */
#include "editor/parts/LocalPresetButton.h"

namespace kovra
{
void LocalPresetButton::mouseDown (const juce::MouseEvent& e)
{
    pressArmed = false;
    dragging = false;

    // A right-click leaves the press unarmed, so its later movement and release neither drag nor
    // click.
    if (e.mods.isPopupMenu())
    {
        if (onRightClick != nullptr)
            onRightClick (e);
        return;
    }

    if (! e.mods.isLeftButtonDown())
        return;

    pressArmed = true;
    setState (juce::Button::buttonDown);
}

void LocalPresetButton::mouseDrag (const juce::MouseEvent& e)
{
    // Once set, dragging stays true until mouseUp, even if the pointer comes back within 5 pixels
    // of the start.
    if (pressArmed && dragEnabled && e.getDistanceFromDragStart() > 5)
        dragging = true;

    if (dragging && onDrag != nullptr)
        onDrag (e, false);
}

void LocalPresetButton::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // A release outside the button cancels the click. For example, p = (-1, 4) fails p.x >= 0.
    const bool click = pressArmed && ! dragging && p.x >= 0 && p.y >= 0 && p.x < getWidth() && p.y < getHeight();
    pressArmed = false;
    setState (juce::Button::buttonNormal);

    if (dragging && onDrag != nullptr)
        onDrag (e, true);

    dragging = false;

    if (click && onClick != nullptr)
        onClick();
}

void LocalPresetButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool on = getToggleState();
    auto& lf = getLookAndFeel();
    lf.drawButtonBackground (g, *this, findColour (on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId),
                             highlighted, down);

    const int w = getWidth(), h = getHeight();
    g.setColour (findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    g.setFont (juce::Font (13.0f));
    g.drawText (getButtonText(), juce::Rectangle<int> (3, 1, w - 6, 20), juce::Justification::centred, true);

    if (secondLine.isNotEmpty())
    {
        g.setFont (juce::Font (11.0f));
        g.drawText (secondLine, juce::Rectangle<int> (3, 21, w - 6, 17), juce::Justification::centred, true);
    }

    if (hasColourBar)
    {
        g.setColour (barColour);
        g.fillRect (3, h - 3, w - 6, 2);
    }

    if (dropMarker != 0)
    {
        g.setColour (findColour (dropMarkerColourId));
        // A negative dropMarker draws a 3-pixel bar at the left edge (x = 0). A positive one draws
        // it at the right edge (x = w - 3).
        g.fillRect (dropMarker < 0 ? 0 : w - 3, 0, 3, h);
    }
}
} // namespace kovra
