#pragma once

#include "editor/parts/PopupContext.h"

/** The metronome click volume in decibels; not undoable. */
class VolumePopup : public juce::Component
{
public:
    explicit VolumePopup (PopupContext);
    ~VolumePopup() override;

private:
    juce::Label label;
    juce::Slider slider;
    PopupContext context;

    JUCE_DECLARE_NON_COPYABLE (VolumePopup)
};
