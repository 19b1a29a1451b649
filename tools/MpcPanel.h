#pragma once

#include "engine/Sample.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class KovraAudioProcessor;

/** Pads and a repeat strip that record the matrix lane live: the panel publishes a capture
    command and the audio thread writes it into the cells at the play position. One press
    to release is one capture and at most one undo step. */
class MpcPanel : public juce::Component,
                 public juce::SettableTooltipClient,
                 private juce::Timer
{
public:
    explicit MpcPanel (KovraAudioProcessor&);
    ~MpcPanel() override;

    /** Ends a running capture, idles the capture words and closes its edit transaction. */
    void stopCapture();
    /** Maps a point of the running capture to the command it publishes. */
    void recordAt (juce::Point<int> p);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    bool keyPressed (const juce::KeyPress&) override;

    /** Run by the Close button and by Escape. */
    std::function<void()> onClose;
    /** Keys other than Escape. */
    std::function<bool (const juce::KeyPress&)> onKeyPress;

private:
    void timerCallback() override;

    bool isAvailable() const noexcept;
    bool shouldStopCapture() const;
    void beginCapture (juce::Point<int> p);
    void setRepeatForAllSteps (int level);

    void paintHeader (juce::Graphics&) const;
    void paintPads (juce::Graphics&, const std::pair<SamplePtr, FileSettings>& active) const;
    void paintPadWaveform (juce::Graphics&, juce::Rectangle<int> pad, int index, juce::Colour hue,
                           const Sample&, const FileSettings&) const;
    void paintStrip (juce::Graphics&) const;
    void paintUnavailableOverlay (juce::Graphics&) const;
    void paintFooter (juce::Graphics&) const;

    KovraAudioProcessor& processor;
    juce::TextButton closeButton { "Close" };
    juce::Rectangle<int> padArea;
    juce::Rectangle<int> stripArea;
    int captureMode = 0;
    int captureHighlight = -1;
    bool outsideTarget = false;
    std::unique_ptr<juce::VBlankAttachment> frameCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MpcPanel)
};
