/*
 * Builds a fixed 290 by 300 panel for renaming and recolouring one local preset, starting from the
 * given name and colour. Apply passes the trimmed name and the selected colour to the callback,
 * then closes the enclosing call-out.
 */
#include "editor/parts/LocalPresetSettings.h"

#include "editor/parts/PopupControls.h"

#include <utility>

using namespace kovra::popups;

LocalPresetSettings::LocalPresetSettings (int presetIndex, const juce::String& name, juce::Colour colour, Apply whenApplied)
    : onApply (std::move (whenApplied)), preset (presetIndex)
{
    setSize (290, 300);

    setLabel (headingLabel, "Local preset " + juce::String (preset));
    place (*this, headingLabel, { 10, 5, 270, 24 });

    nameEditor.setTooltip ("Name of this local preset slot.");
    nameEditor.setTextToShowWhenEmpty ("Slot name", juce::Colour (0xff808080));
    // A limit of 32 stops typing past 32 characters.
    nameEditor.setInputRestrictions (32);
    nameEditor.setText (name, false);
    // The field keeps Escape from the call-out box, which closes the other popups with it.
    nameEditor.onEscapeKey = [this] { dismissCallOut (*this); };
    place (*this, nameEditor, { 10, 32, 270, 26 });

    // Setting the starting colour sends no change message.
    colourSelector.setCurrentColour (colour, juce::dontSendNotification);
    place (*this, colourSelector, { 10, 65, 270, 195 });

    applyButton.setTooltip ("Apply this local preset name and colour.");
    applyButton.onClick = [this] { apply(); };
    place (*this, applyButton, { 200, 267, 80, 25 });
}

LocalPresetSettings::~LocalPresetSettings() = default;

void LocalPresetSettings::apply()
{
    // The callback runs before the call-out is dismissed.
    onApply (nameEditor.getText().trim(), colourSelector.getCurrentColour());
    dismissCallOut (*this);
}
