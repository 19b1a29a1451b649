#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kovra
{
/** Keeps the keyboard focus inside a window whose keys must always work. When a popup, a
    call-out, a list, a text box or a dialog closes, the framework leaves the focus on nothing or
    on the desktop window that holds ours (a standalone frame, a host's holder); keys then reach
    neither the window nor its children until the user clicks into it. So whenever the focus
    changes, and whenever a watched popup of the window goes, the window takes the focus back if
    it is then out of the window but not in another desktop window or program. */
class FocusKeeper final : private juce::FocusChangeListener, private juce::ComponentListener
{
public:
    explicit FocusKeeper (juce::Component& window);
    ~FocusKeeper() override;

    /** Takes the focus back when popup hides or goes. A popup that closes while nothing holds
        the focus (its text box closed first) changes no focus: its going is the only sign. */
    void watch (juce::Component& popup);

private:
    void globalFocusChanged (juce::Component* focused) override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;
    void takeBackFocus();

    juce::Component& window;
    juce::Array<juce::Component::SafePointer<juce::Component>> watched;

    JUCE_DECLARE_NON_COPYABLE (FocusKeeper)
};
} // namespace kovra
