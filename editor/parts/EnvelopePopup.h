/*
 * Popup that edits the five decay settings, kept current by its own timer; labels and sliders pair
 * up by index.
 */
#pragma once

#include "editor/parts/PopupContext.h"

#include <array>

/** The five decay-envelope times and levels. */
class EnvelopePopup : public juce::Component, private juce::Timer
{
public:
    explicit EnvelopePopup (PopupContext);
    ~EnvelopePopup() override;

    void timerCallback() override;

private:
    void sliderChanged (int row);

    PopupContext context;
    juce::uint32 seenRestores;
    std::array<juce::Label, 5> rowLabels;
    std::array<juce::Slider, 5> sliders;

    JUCE_DECLARE_NON_COPYABLE (EnvelopePopup)
};
