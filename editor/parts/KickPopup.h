#pragma once

#include "editor/parts/PopupControls.h"

#include <array>

/** Kick WAV, trigger interval and the four kick sliders. */
class KickPopup : public juce::Component, private juce::Timer
{
public:
    explicit KickPopup (KovraAudioProcessorEditor&);
    ~KickPopup() override;

    void timerCallback() override;

private:
    void sliderChanged (int row);
    void chooseFile();

    EditorPointer editor;
    juce::uint32 seenRestores;
    juce::TextButton chooseButton { "Choose WAV..." };
    juce::Label titleLabel;
    juce::Label fileLabel;
    juce::ComboBox speedBox;
    std::array<juce::Label, 4> rowLabels;
    std::array<juce::Slider, 4> sliders;

    JUCE_DECLARE_NON_COPYABLE (KickPopup)
};
