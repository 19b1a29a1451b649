#pragma once

#include "editor/parts/PopupControls.h"

#include <juce_gui_extra/juce_gui_extra.h>

/** Name and colour of one local preset. */
class LocalPresetSettings : public juce::Component
{
public:
    LocalPresetSettings (KovraAudioProcessorEditor&, int preset, const juce::String& name, juce::Colour colour);
    ~LocalPresetSettings() override;

private:
    void apply();

    EditorPointer editor;
    const int preset;
    juce::Label headingLabel;
    juce::TextEditor nameEditor;
    juce::ColourSelector colourSelector { juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders
                                          | juce::ColourSelector::showColourspace };
    juce::TextButton applyButton { "Apply" };

    JUCE_DECLARE_NON_COPYABLE (LocalPresetSettings)
};
