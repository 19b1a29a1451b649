#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

/** Name and colour of one local preset. */
class LocalPresetSettings : public juce::Component
{
public:
    /** What Apply hands on: the name, trimmed, and the colour. */
    using Apply = std::function<void (const juce::String& name, juce::Colour colour)>;

    LocalPresetSettings (int preset, const juce::String& name, juce::Colour colour, Apply whenApplied);
    ~LocalPresetSettings() override;

private:
    void apply();

    const Apply onApply;
    const int preset;
    juce::Label headingLabel;
    juce::TextEditor nameEditor;
    juce::ColourSelector colourSelector { juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders
                                          | juce::ColourSelector::showColourspace };
    juce::TextButton applyButton { "Apply" };

    JUCE_DECLARE_NON_COPYABLE (LocalPresetSettings)
};
