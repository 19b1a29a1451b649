/*
 * Sizes the main window and paints the processor's name over a one-line notice on a dark fill;
 * nothing else is drawn or handled here.
 */
#include "editor/KovraAudioProcessorEditor.h"

#include "engine/KovraAudioProcessor.h"

KovraAudioProcessorEditor::KovraAudioProcessorEditor (KovraAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setSize (640, 360);
}

KovraAudioProcessorEditor::~KovraAudioProcessorEditor() = default;

void KovraAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff101a27));
    g.setColour (juce::Colour (0xffe0e9f2));
    g.setFont (juce::Font (22.0f, juce::Font::bold));
    // The name sits bottom-aligned in the top half and the notice top-aligned in the bottom half,
    // so both meet at the middle: y 180 at 360 high.
    g.drawText (processor.getName(), getLocalBounds().removeFromTop (getHeight() / 2), juce::Justification::centredBottom);
    g.setColour (juce::Colour (0xff8193a6));
    g.setFont (juce::Font (14.0f));
    g.drawText ("The main window is not built yet; the engine runs and keeps its state.",
                getLocalBounds().removeFromBottom (getHeight() / 2), juce::Justification::centredTop);
}
