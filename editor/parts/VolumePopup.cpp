/*
 * A popup with one slider that edits the processor's metronome volume in decibels, from −60 to +12
 * in steps of 0.1. Each change is converted to a gain and written straight to the processor.
 */
#include "editor/parts/VolumePopup.h"

#include "editor/logic/PopupValues.h"
#include "editor/parts/Controls.h"
#include "editor/parts/PopupControls.h"
#include "engine/KovraAudioProcessor.h"

#include <utility>

using namespace kovra::popups;

VolumePopup::VolumePopup (PopupContext c) : context (std::move (c))
{
    setComponentID ("metronome_popup");
    setSize (290, 78);

    setLabel (label, "Metronome volume");
    place (*this, label, { 10, 6, 270, 22 });

    slider.setComponentID ("metronome_volume");
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 82, 24);
    slider.setRange (-60.0, 12.0, 0.1);
    slider.setDoubleClickReturnValue (true, 0.0);
    slider.textFromValueFunction = [] (double v) { return metronomeText (v); };
    kovra::readTypedNumbers (slider, { "dB", -60.0 });
    // The stored gain is shown in decibels without notification, so opening the popup writes
    // nothing back.
    slider.setValue (gainToDecibels (context.processor()->metronomeVolume.load()), juce::dontSendNotification);
    slider.updateText();
    // The processor is looked up again on every change, and a null one makes the change do
    // nothing.
    slider.onValueChange = [this]
    {
        if (auto* p = context.processor())
            p->setMetronomeVolume (decibelsToGain (slider.getValue()));
    };
    place (*this, slider, { 10, 34, 270, 32 });
}

VolumePopup::~VolumePopup() = default;
