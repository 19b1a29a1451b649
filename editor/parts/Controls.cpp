#include "editor/parts/Controls.h"

namespace kovra
{
//==============================================================================
RandomButton::RandomButton (const juce::String& buttonText) : juce::TextButton (buttonText) {}

RandomButton::~RandomButton()
{
    onClick = nullptr;
}

void RandomButton::mouseDown (const juce::MouseEvent& e)
{
    rightButtonDown = e.mods.isRightButtonDown();

    if (! rightButtonDown)
    {
        juce::TextButton::mouseDown (e);
        return;
    }

    // The handlers read `slow` to randomise at half speed.
    const bool previous = slow;
    slow = true;

    if (isEnabled() && onClick != nullptr)
        onClick();

    slow = previous;
}

void RandomButton::mouseDrag (const juce::MouseEvent& e)
{
    if (! rightButtonDown)
        juce::TextButton::mouseDrag (e);
}

void RandomButton::mouseUp (const juce::MouseEvent& e)
{
    if (! rightButtonDown)
        juce::TextButton::mouseUp (e);

    rightButtonDown = false;
}

//==============================================================================
MetronomeButton::MetronomeButton() = default;

MetronomeButton::~MetronomeButton()
{
    onRightClick = nullptr;
    onClick = nullptr;
}

void MetronomeButton::mouseDown (const juce::MouseEvent& e)
{
    rightButtonDown = e.mods.isRightButtonDown();

    if (! rightButtonDown)
        juce::TextButton::mouseDown (e);
    else if (onRightClick != nullptr)
        onRightClick (e);
}

void MetronomeButton::mouseDrag (const juce::MouseEvent& e)
{
    if (! rightButtonDown)
        juce::TextButton::mouseDrag (e);
}

void MetronomeButton::mouseUp (const juce::MouseEvent& e)
{
    if (! rightButtonDown)
        juce::TextButton::mouseUp (e);

    rightButtonDown = false;
}

//==============================================================================
RightClickResetSlider::RightClickResetSlider (double resetValueToUse) : resetValue (resetValueToUse) {}

RightClickResetSlider::~RightClickResetSlider()
{
    onValueChange = nullptr;
    onDragStart = nullptr;
    onDragEnd = nullptr;
}

void RightClickResetSlider::mouseDown (const juce::MouseEvent& e)
{
    rightButtonDown = e.mods.isRightButtonDown();

    if (rightButtonDown)
        setValue (resetValue, juce::sendNotificationSync);
    else
        juce::Slider::mouseDown (e);
}

void RightClickResetSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! rightButtonDown)
        juce::Slider::mouseDrag (e);
}

void RightClickResetSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! rightButtonDown)
        juce::Slider::mouseUp (e);

    rightButtonDown = false;
}

//==============================================================================
ProcessorComboBox::ProcessorComboBox()
{
    onChange = [this]
    {
        lastId = getSelectedId();

        if (onUserChange != nullptr)
            onUserChange();
    };
}

ProcessorComboBox::~ProcessorComboBox()
{
    onUserChange = nullptr;
    onChange = nullptr;
}

void ProcessorComboBox::setSelection (int id, bool force)
{
    if (! force && id == lastId)
        return;

    lastId = id;
    setSelectedId (id, juce::dontSendNotification);
}

// A right-button press opens no item list: the box changes only by a deliberate left pick.
void ProcessorComboBox::mouseDown (const juce::MouseEvent& e)
{
    rightButtonDown = e.mods.isRightButtonDown();

    if (! rightButtonDown)
        juce::ComboBox::mouseDown (e);
}

void ProcessorComboBox::mouseDrag (const juce::MouseEvent& e)
{
    if (! rightButtonDown)
        juce::ComboBox::mouseDrag (e);
}

void ProcessorComboBox::mouseUp (const juce::MouseEvent& e)
{
    if (! rightButtonDown)
        juce::ComboBox::mouseUp (e);

    rightButtonDown = false;
}

} // namespace kovra
