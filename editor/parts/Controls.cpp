/*
 * Bodies of the right-button controls. Each one turns the gate's right press into its own action
 * and clears its callbacks in its destructor. ProcessorComboBox remembers the last id it showed.
 * readTypedNumbers puts a parser built on typed::readNumber into a slider.
 */
#include "editor/parts/Controls.h"

namespace kovra
{
//==============================================================================
RandomButton::RandomButton (const juce::String& buttonText) : RightButtonGate (buttonText) {}

RandomButton::~RandomButton()
{
    onClick = nullptr;
}

void RandomButton::rightButtonPressed (const juce::MouseEvent&)
{
    // The handlers read `slow` to randomise at half speed.
    const bool previous = slow;
    // The flag goes back to its previous value rather than to false, so a nested press keeps the
    // outer one's setting.
    slow = true;

    // A disabled button does nothing on a right press.
    if (isEnabled() && onClick != nullptr)
        onClick();

    slow = previous;
}

//==============================================================================
MetronomeButton::MetronomeButton() = default;

MetronomeButton::~MetronomeButton()
{
    onRightClick = nullptr;
    onClick = nullptr;
}

void MetronomeButton::rightButtonPressed (const juce::MouseEvent& e)
{
    if (onRightClick != nullptr)
        onRightClick (e);
}

//==============================================================================
RightClickResetSlider::RightClickResetSlider (double resetValueToUse) : resetValue (resetValueToUse) {}

RightClickResetSlider::~RightClickResetSlider()
{
    onValueChange = nullptr;
    onDragStart = nullptr;
    onDragEnd = nullptr;
}

void RightClickResetSlider::rightButtonPressed (const juce::MouseEvent&)
{
    setValue (resetValue, juce::sendNotificationSync);
}

//==============================================================================
ProcessorComboBox::ProcessorComboBox()
{
    // setSelection selects without notification, so this handler runs for other selections, such
    // as the user's picks. lastId follows the pick, so a later setSelection with the same id
    // leaves the box as it is.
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
    // For example, with lastId 3, setSelection (3, false) returns at once; force reselects even
    // when the id matches.
    if (! force && id == lastId)
        return;

    lastId = id;
    setSelectedId (id, juce::dontSendNotification);
}

// A right-button press opens no item list: the box changes only by a deliberate left pick.
void ProcessorComboBox::rightButtonPressed (const juce::MouseEvent&) {}

//==============================================================================
void readTypedNumbers (juce::Slider& slider, typed::Box box, std::function<double (double)> toValue)
{
    // The slider is captured by reference; the function is stored in that same slider.
    slider.valueFromTextFunction = [&slider, box = std::move (box), toValue = std::move (toValue)] (const juce::String& text)
    {
        // The tempo box changes its suffix with the window's width, so it is asked for each text.
        const auto number = typed::readNumber (text, box.unit.isNotEmpty() ? box : typed::Box { slider.getTextValueSuffix(), box.silence });
        // Text that is no number returns the current value, so the slider keeps it.
        if (! number.has_value())
            return slider.getValue();
        return toValue != nullptr ? toValue (*number) : *number;
    };
}

} // namespace kovra
