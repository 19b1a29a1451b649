#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kovra
{
/** The main window's look-and-feel, shared with the tool windows. It recognises controls by
    their type (see Controls.h) and by the properties "compactMatrixControl",
    "compactFooterControl", "compactText" (a slider's text box in smaller type) and "bipolarPitch". */
class Theme : public juce::LookAndFeel_V4
{
public:
    Theme() = default;

    /** Fills the colour table entries the window relies on. */
    void setWindowColours();

    /** A linear slider's track, and its fill in the accent: the popups' sliders take them from
        the colour table, the main window's from their own. */
    static juce::Colour sliderTrackColour();
    static juce::Colour sliderFillColour();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image& cachedShadow) override;
    /** Every menu and list of the windows is watched: the windows are shielded while it shows (MenuDismissal.h). */
    void preparePopupMenuWindow (juce::Component& menuWindow) override;

private:
    JUCE_DECLARE_NON_COPYABLE (Theme)
};

/** The play triangle of the transport and kick buttons, centred at (cx, cy) and scaled by s. */
juce::Path playTriangle (float cx, float cy, float s);

} // namespace kovra
