#include "editor/KovraAudioProcessorEditor.h"

#include "editor/Popups.h"
#include "engine/KovraAudioProcessor.h"

namespace
{
void launchPopup (std::unique_ptr<juce::Component> popup, juce::Component& anchor, juce::Component& editor)
{
    juce::CallOutBox::launchAsynchronously (std::move (popup), editor.getLocalArea (&anchor, anchor.getLocalBounds()), &editor);
}
} // namespace

void KovraAudioProcessorEditor::showKickPopup()
{
    launchPopup (std::make_unique<KickPopup> (*this), kickSettingsButton, *this);
}

void KovraAudioProcessorEditor::showEnvelopePopup()
{
    launchPopup (std::make_unique<EnvelopePopup> (*this), adsrButton, *this);
}

void KovraAudioProcessorEditor::showMetronomePopup()
{
    launchPopup (std::make_unique<VolumePopup> (*this), metronomeButton, *this);
}

void KovraAudioProcessorEditor::loadChosenKick (const juce::File& file)
{
    processor.beginEditTransaction();
    const auto result = processor.loadKick (file);
    processor.endEditTransaction();

    statusText = result.failed() ? result.getErrorMessage() : "Kick : " + file.getFileName();
    timerCallback();
}
