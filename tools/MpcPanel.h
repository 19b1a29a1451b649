#pragma once

#include "engine/Sample.h"
#include "engine/WindowState.h"
#include "tools/MpcGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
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

    /** How often the panel has painted, for the tests that watch what a frame costs. */
    int getPaintCount() const noexcept { return paintCount; }

private:
    void timerCallback() override;

    bool isAvailable() const noexcept;
    bool shouldStopCapture() const;
    void beginCapture (juce::Point<int> p);
    void setRepeatForAllSteps (int level);

    /** What a frame shows that changes without the panel being told: what the pads show, and
        which pad and row the audio thread lights and where the playhead is. */
    struct Shown
    {
        std::shared_ptr<const WindowState> state;
        kovra::mpc::Frame frame;
    };
    Shown readShown();
    /** Each frame: the pads and rows whose lighting or playhead moved, or the whole panel when
        what the pads show changed; nothing when nothing did. */
    void repaintChangedParts();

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
    Shown shown;
    int paintCount = 0;
    std::unique_ptr<juce::VBlankAttachment> frameCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MpcPanel)
};
