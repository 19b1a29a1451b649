/*
 * Keeps keyboard focus in a window by registering with the desktop for focus changes and with each
 * watched popup for hide and delete events. Each of these events calls takeBackFocus, which grabs
 * focus for the window only when the window is showing, no modal blocks it, its peer holds the
 * system focus, and focus sits on nothing or on another component in the same top-level window.
 */
#include "editor/parts/FocusKeeper.h"

namespace kovra
{
FocusKeeper::FocusKeeper (juce::Component& w) : window (w)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FocusKeeper::~FocusKeeper()
{
    for (auto& popup : watched)
        if (popup != nullptr)
            popup->removeComponentListener (this);

    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void FocusKeeper::watch (juce::Component& popup)
{
    // Pruning deleted popups on each watch keeps the list from growing with every popup ever
    // shown.
    watched.removeIf ([] (auto& p) { return p == nullptr; });
    watched.add (&popup);
    popup.addComponentListener (this);
}

void FocusKeeper::globalFocusChanged (juce::Component*)
{
    takeBackFocus();
}

void FocusKeeper::componentVisibilityChanged (juce::Component& popup)
{
    if (! popup.isVisible())
        takeBackFocus();
}

void FocusKeeper::componentBeingDeleted (juce::Component& popup)
{
    popup.removeComponentListener (this);
    takeBackFocus();
}

void FocusKeeper::takeBackFocus()
{
    if (! window.isShowing() || window.isCurrentlyBlockedByAnotherModalComponent())
        return;

    // Focus in another program or in another of our desktop windows stays where the user put it.
    const auto* peer = window.getPeer();
    if (peer == nullptr || ! peer->isFocused())
        return;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Focus inside the window or in another top-level window counts as where it belongs.
    const bool fellOut = focused == nullptr
                      || (focused != &window && ! window.isParentOf (focused)
                          && focused->getTopLevelComponent() == window.getTopLevelComponent());

    if (fellOut)
        window.grabKeyboardFocus();
}
} // namespace kovra
