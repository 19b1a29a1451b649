#include "editor/KovraAudioProcessorEditor.h"

#include "editor/parts/EnvelopePopup.h"
#include "editor/parts/KickPopup.h"
#include "editor/parts/VolumePopup.h"
#include "engine/KovraAudioProcessor.h"

void KovraAudioProcessorEditor::launchPopup (std::unique_ptr<juce::Component> popup, juce::Rectangle<int> area)
{
    // The click that closes a popup only closes it: passed on, it would also edit whatever lies
    // under the pointer, and move the keyboard focus there.
    juce::CallOutBox::launchAsynchronously (std::move (popup), area, this).setDismissalMouseClicksAreAlwaysConsumed (true);
}

juce::Rectangle<int> KovraAudioProcessorEditor::areaOf (juce::Component& anchor)
{
    return getLocalArea (&anchor, anchor.getLocalBounds());
}

void KovraAudioProcessorEditor::showKickPopup()
{
    launchPopup (std::make_unique<KickPopup> (*this), areaOf (kickSettingsButton));
}

void KovraAudioProcessorEditor::showEnvelopePopup()
{
    launchPopup (std::make_unique<EnvelopePopup> (*this), areaOf (adsrButton));
}

void KovraAudioProcessorEditor::showMetronomePopup()
{
    launchPopup (std::make_unique<VolumePopup> (*this), areaOf (metronomeButton));
}

void KovraAudioProcessorEditor::loadChosenKick (const juce::File& file)
{
    processor.beginEditTransaction();
    const auto result = processor.loadKick (file);
    processor.endEditTransaction();

    statusText = result.failed() ? result.getErrorMessage() : "Kick : " + file.getFileName();
    timerCallback();
}
