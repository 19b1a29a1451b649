#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/Trajectory.h"
#include "engine/WindowState.h"
#include "tools/OrbitGeometry.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class KovraAudioProcessor;

/** The Ringtracer: a file-step grid in which the file timeline is drawn, and a circle on
    which the bank slots sit like the hours of a clock and the file timeline is recorded
    with a ball while the transport plays. Each gesture is one edit transaction. */
class OrbitPanel : public juce::Component,
                   public juce::SettableTooltipClient,
                   private juce::Timer
{
public:
    explicit OrbitPanel (KovraAudioProcessor&);
    ~OrbitPanel() override;

    /** Ends a circle recording or a grid drawing; does nothing when idle. */
    void stopRecording();
    /** The catch radius for the number of files on the circle now. */
    float fileCatchRadius() const noexcept;
    /** One step of a grid drawing. */
    void drawGridAt (juce::Point<float> p);
    /** One step of a circle recording. */
    void trackCircleAt (juce::Point<float> p);
    /** The per-frame update of the ball and its trail; repaints what they and the processor's
        published state changed, nothing while nothing did. */
    void updateTrail();
    /** "Clear": empties the file lane and the trajectory as one undo step. */
    void clearPattern();
    /** "Setup": the popup for file count, ball radius and trail duration. */
    void showSetup();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

    /** Every key press. */
    std::function<bool (const juce::KeyPress&)> onKeyPress;

    /** How often the panel has painted, for the tests that watch what a frame costs. */
    int getPaintCount() const noexcept { return paintCount; }

private:
    struct TrailPoint
    {
        float x = 0.0f;
        float y = 0.0f;
        double timeMs = 0.0;
        bool recording = false;
    };

    /** The slot colours of every file on the circle, read once per paint. */
    using SlotColours = std::array<juce::Colour, kovra::circle::maxFiles>;

    void timerCallback() override;

    /** What a frame shows that changes without the panel being told: the slot colours, and what
        the grid, the markers, the ball and its trail show. */
    struct Shown
    {
        std::shared_ptr<const WindowState> state;
        kovra::orbit::Frame frame;
    };
    Shown readShown() const;
    /** Each frame: the parts whose content moved, or the whole panel when the colours did. */
    void repaintChangedParts();

    void fillWholeLane (juce::Point<float> p);
    void beginGridDrawing (juce::Point<float> p);
    void beginCircleRecording (juce::Point<float> p);

    void paintStatus (juce::Graphics&) const;
    void paintGrid (juce::Graphics&, const SlotColours&, int fileCount) const;
    void paintCircle (juce::Graphics&) const;
    void paintMarkers (juce::Graphics&, const SlotColours&, int fileCount) const;
    void paintTrail (juce::Graphics&, double now) const;
    void paintBall (juce::Graphics&) const;
    void paintFooter (juce::Graphics&) const;

    KovraAudioProcessor& processor;
    juce::TextButton clearButton { "Clear" };
    juce::TextButton setupButton { "Setup" };
    juce::Rectangle<float> gridArea;
    juce::Rectangle<float> circleArea;
    juce::Point<float> ballPosition;
    std::vector<TrailPoint> trail;
    bool recording = false;
    int currentFile = 0;
    bool drawing = false;
    int lastDrawnStep = -1;
    int lastDrawnRow = 0;
    LaneSnapshot snapshot;
    Shown shown;
    int paintCount = 0;
    std::unique_ptr<juce::VBlankAttachment> frameCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbitPanel)
};
