#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kovra
{
/** A "random" button: a right-button press runs the click handler once with `slow` set,
    without pressing, toggling or clicking the button. */
class RandomButton : public juce::TextButton
{
public:
    explicit RandomButton (const juce::String& buttonText);
    ~RandomButton() override;

    bool slow = false;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    bool rightButtonDown = false;

    JUCE_DECLARE_NON_COPYABLE (RandomButton)
};

/** The metronome button: the theme draws its icon; a right-button press runs `onRightClick`. */
class MetronomeButton : public juce::TextButton
{
public:
    MetronomeButton();
    ~MetronomeButton() override;

    std::function<void (const juce::MouseEvent&)> onRightClick;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    bool rightButtonDown = false;

    JUCE_DECLARE_NON_COPYABLE (MetronomeButton)
};

/** A slider that a right-button press sets to its reset value, notifying at once. */
class RightClickResetSlider : public juce::Slider
{
public:
    explicit RightClickResetSlider (double resetValueToUse);
    ~RightClickResetSlider() override;

    double resetValue;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    bool rightButtonDown = false;

    JUCE_DECLARE_NON_COPYABLE (RightClickResetSlider)
};

/** A combo box showing a processor setting: `onUserChange` runs for the user's picks only,
    and `setSelection` leaves a box alone while the setting keeps its last id. */
class ProcessorComboBox : public juce::ComboBox
{
public:
    ProcessorComboBox();
    ~ProcessorComboBox() override;

    std::function<void()> onUserChange;
    int lastId = -1;

    /** Selects id without notification when force is set or id differs from lastId. */
    void setSelection (int id, bool force);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    bool rightButtonDown = false;

    JUCE_DECLARE_NON_COPYABLE (ProcessorComboBox)
};

} // namespace kovra
