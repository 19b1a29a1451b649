/*
 * Shared helpers the popups call while building and refreshing controls. showValue writes a model
 * value into a slider only when the user is neither holding it nor typing in it, unless a restore
 * just happened. takeRestore turns the editor's ever-growing restore count into a one-shot flag.
 * placeSliderRow sets up a label and a horizontal slider from one SliderRow and adds both to the
 * popup.
 */
#include "editor/parts/PopupControls.h"

#include "editor/parts/Controls.h"

#include <utility>

namespace kovra::popups
{
void showValue (juce::Slider& slider, double value, bool restored)
{
    if (restored || ! (slider.isMouseButtonDown (true) || slider.hasKeyboardFocus (true)))
        slider.setValue (value, juce::dontSendNotification);
}

bool takeRestore (juce::uint32& seen, juce::uint32 count)
{
    // std::exchange stores count and returns the old value: seen 3 against count 4 gives true
    // once, then false until count moves again.
    return std::exchange (seen, count) != count;
}

void place (juce::Component& parent, juce::Component& child, juce::Rectangle<int> bounds)
{
    child.setBounds (bounds);
    parent.addAndMakeVisible (child);
}

void setLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
}

void dismissCallOut (juce::Component& popup)
{
    if (auto* box = popup.findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

void placeSliderRow (juce::Component& popup, const SliderRow& row, juce::Label& label, juce::Slider& slider,
                     juce::Rectangle<int> area, int labelWidth, juce::Slider::TextEntryBoxPosition textBox, int textBoxWidth)
{
    setLabel (label, row.label);
    label.setTooltip (row.tooltip);
    place (popup, label, area.removeFromLeft (labelWidth));

    // A row with a null id leaves the slider's component ID as it was.
    if (row.id != nullptr)
        slider.setComponentID (row.id);

    slider.setTooltip (row.tooltip);
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (textBox, false, textBoxWidth, 24);
    slider.setRange (row.min, row.max, row.step);
    slider.setTextValueSuffix (row.suffix);
    kovra::readTypedNumbers (slider);
    place (popup, slider, area);
}
} // namespace kovra::popups
