#pragma once

#include "editor/logic/TypedNumber.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Kovra's own controls number their colour ids from 0x4b560000, a block of 0x100 a control,
    clear of the framework's ids. A control without an enum ColourIds paints nothing of its own:
    the theme draws it with its framework base's ids. */
namespace kovra
{
/** Gives a control a right-button press of its own: the press runs `rightButtonPressed`, and
    the rest of it (its drags and its release) never reaches the control, which therefore
    neither presses, clicks, toggles, drags nor opens anything. Left presses pass through. */
template <typename Control>
class RightButtonGate : public Control
{
public:
    using Control::Control;

    void mouseDown (const juce::MouseEvent& e) override
    {
        rightButtonDown = e.mods.isRightButtonDown();

        if (rightButtonDown)
            rightButtonPressed (e);
        else
            Control::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! rightButtonDown)
            Control::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! rightButtonDown)
            Control::mouseUp (e);

        rightButtonDown = false;
    }

protected:
    /** What a right-button press does in place of the control's own press. */
    virtual void rightButtonPressed (const juce::MouseEvent&) = 0;

private:
    bool rightButtonDown = false;
};

/** A "random" button: a right-button press runs the click handler once with `slow` set,
    without pressing, toggling or clicking the button. */
class RandomButton : public RightButtonGate<juce::TextButton>
{
public:
    explicit RandomButton (const juce::String& buttonText);
    ~RandomButton() override;

    bool slow = false;

private:
    void rightButtonPressed (const juce::MouseEvent&) override;

    JUCE_DECLARE_NON_COPYABLE (RandomButton)
};

/** The metronome button: the theme draws its icon; a right-button press runs `onRightClick`. */
class MetronomeButton : public RightButtonGate<juce::TextButton>
{
public:
    enum ColourIds
    {
        iconColourId = 0x4b560100,   /**< The icon while the metronome is off. */
        iconOnColourId = 0x4b560101, /**< The icon while it is on. */
    };

    MetronomeButton();
    ~MetronomeButton() override;

    std::function<void (const juce::MouseEvent&)> onRightClick;

private:
    void rightButtonPressed (const juce::MouseEvent&) override;

    JUCE_DECLARE_NON_COPYABLE (MetronomeButton)
};

/** A slider that a right-button press sets to its reset value, notifying at once. */
class RightClickResetSlider : public RightButtonGate<juce::Slider>
{
public:
    explicit RightClickResetSlider (double resetValueToUse);
    ~RightClickResetSlider() override;

    double resetValue;

private:
    void rightButtonPressed (const juce::MouseEvent&) override;

    JUCE_DECLARE_NON_COPYABLE (RightClickResetSlider)
};

/** A text button whose caption keeps one font height whatever the button's height, for the
    captions of buttons laid out smaller than their text would scale to. */
class FixedFontButton : public juce::TextButton
{
public:
    FixedFontButton (const juce::String& buttonText, float fontHeightToUse)
        : juce::TextButton (buttonText), fontHeight (fontHeightToUse) {}

    const float fontHeight;
};

/** A bank button of the local-preset strip: the theme draws its letter whole within a one-pixel
    inset, where the framework's caption would shrink it to fit the narrow button. */
class BankButton : public FixedFontButton
{
public:
    BankButton() : FixedFontButton ({}, 12.0f) {}
};

/** The transport's and the kick's play button: the theme draws a play triangle scaled by
    `triangleScale` in place of a caption. */
class PlayButton : public juce::TextButton
{
public:
    explicit PlayButton (float triangleScaleToUse) : triangleScale (triangleScaleToUse) {}

    const float triangleScale;
};

/** A combo box showing a processor setting: `onUserChange` runs for the user's picks only,
    and `setSelection` leaves a box alone while the setting keeps its last id. */
class ProcessorComboBox : public RightButtonGate<juce::ComboBox>
{
public:
    ProcessorComboBox();
    ~ProcessorComboBox() override;

    std::function<void()> onUserChange;
    int lastId = -1;
    /** How much smaller than the theme's height for the box its caption's font is. */
    float fontReduction = 0.0f;

    /** Selects id without notification when force is set or id differs from lastId. */
    void setSelection (int id, bool force);

private:
    void rightButtonPressed (const juce::MouseEvent&) override;

    JUCE_DECLARE_NON_COPYABLE (ProcessorComboBox)
};

/** slider reads the text typed into its box as box reads it (in the slider's own suffix when box
    names no unit), then passes the number through toValue; text that is no number keeps the
    slider's value, and the slider limits a number outside its range as it limits a drag. */
void readTypedNumbers (juce::Slider& slider, typed::Box box = {}, std::function<double (double)> toValue = {});

} // namespace kovra
