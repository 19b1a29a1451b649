#pragma once

#include "editor/parts/PopupControls.h"

/** The metronome click volume in decibels; not undoable. */
class VolumePopup : public juce::Component
{
public:
    explicit VolumePopup (KovraAudioProcessorEditor&);
    ~VolumePopup() override;

private:
    juce::Label label;
    juce::Slider slider;
    EditorPointer editor;

    JUCE_DECLARE_NON_COPYABLE (VolumePopup)
};
