#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kovra
{
/** One slot of the local-preset strip: a release recalls, a drag reorders, a right-click
    opens the name and colour settings. */
class LocalPresetButton : public juce::TextButton
{
public:
    /** In the block of Kovra's own colour ids (see Controls.h). */
    enum ColourIds
    {
        dropMarkerColourId = 0x4b560200, /**< The bar at the edge a dragged slot would land on. */
    };

    LocalPresetButton() = default;

    bool hasColourBar = false;
    juce::Colour barColour;
    juce::String secondLine;
    bool pressArmed = false;
    bool dragging = false;
    bool dragEnabled = true;
    int dropMarker = 0;
    std::function<void (const juce::MouseEvent&)> onRightClick;
    std::function<void (const juce::MouseEvent&, bool finished)> onDrag;

    // The button's own press, repeat and toggle behaviour is bypassed: a press that moved
    // more than 5 pixels is a drag, never a click.
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE (LocalPresetButton)
};

} // namespace kovra
