#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class KovraAudioProcessor;

/** The main window. */
class KovraAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit KovraAudioProcessorEditor (KovraAudioProcessor&);
    ~KovraAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

private:
    KovraAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KovraAudioProcessorEditor)
};
