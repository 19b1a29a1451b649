#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** Small steps every popup takes in building and refreshing its controls. */
namespace kovra::popups
{
/** Shows value in slider unless the user holds it or types into it, which a refresh leaves
    alone; except the first refresh after an undo, a redo or a load (restored), which replaced
    what the user was editing. */
void showValue (juce::Slider& slider, double value, bool restored);

/** showValue for each slider of a popup's rows. */
template <size_t rows, typename Value>
void showValues (std::array<juce::Slider, rows>& sliders, const std::array<Value, rows>& values, bool restored)
{
    for (size_t i = 0; i < rows; ++i)
        showValue (sliders[i], (double) values[i], restored);
}

/** True once for each restore the editor made since the popup last looked. */
bool takeRestore (juce::uint32& seen, juce::uint32 count);

void place (juce::Component& parent, juce::Component& child, juce::Rectangle<int> bounds);
void setLabel (juce::Label& label, const juce::String& text);
/** Closes the call-out box that shows popup. */
void dismissCallOut (juce::Component& popup);

/** One labelled slider of a popup. */
struct SliderRow
{
    const char* label;
    const char* id;
    double min, max, step;
    const char* suffix;
    double resetValue;
    const char* tooltip;
};

/** Builds and places one row: its label in the first labelWidth pixels of area, a horizontal
    slider with its text box at textBox in the rest. */
void placeSliderRow (juce::Component& popup, const SliderRow& row, juce::Label& label, juce::Slider& slider,
                     juce::Rectangle<int> area, int labelWidth, juce::Slider::TextEntryBoxPosition textBox, int textBoxWidth);
} // namespace kovra::popups
