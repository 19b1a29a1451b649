#include "editor/parts/PopupControls.h"

#include <utility>

namespace kovra::popups
{
bool isBusy (const juce::Component& c, bool restored)
{
    return ! restored && (c.isMouseButtonDown (true) || c.hasKeyboardFocus (true));
}

bool takeRestore (juce::uint32& seen, juce::uint32 count)
{
    return std::exchange (seen, count) != count;
}

void place (juce::Component& parent, juce::Component& child, juce::Rectangle<int> bounds)
{
    child.setBounds (bounds);
    parent.addAndMakeVisible (child);
}

void setLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
}

void dismissCallOut (juce::Component& popup)
{
    if (auto* box = popup.findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}
} // namespace kovra::popups
