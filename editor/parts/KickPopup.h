#pragma once

#include "editor/parts/PopupContext.h"

#include <array>
#include <functional>

/** Kick WAV, trigger interval and the four kick sliders. */
class KickPopup : public juce::Component, private juce::Timer
{
public:
    /** chooseFile asks for a kick WAV and loads it. */
    KickPopup (PopupContext, std::function<void()> chooseFile);
    ~KickPopup() override;

    void timerCallback() override;

private:
    void sliderChanged (int row);

    PopupContext context;
    juce::uint32 seenRestores;
    juce::TextButton chooseButton { "Choose WAV..." };
    juce::Label titleLabel;
    juce::Label fileLabel;
    juce::ComboBox speedBox;
    std::array<juce::Label, 4> rowLabels;
    std::array<juce::Slider, 4> sliders;

    JUCE_DECLARE_NON_COPYABLE (KickPopup)
};
