#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Small steps every popup takes in building and refreshing its controls. */
namespace kovra::popups
{
/** Whether a refresh leaves c alone: while the user holds it or types into it, except for the
    first refresh after an undo, a redo or a load, which replaced what the user was editing. */
bool isBusy (const juce::Component& c, bool restored);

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
} // namespace kovra::popups
