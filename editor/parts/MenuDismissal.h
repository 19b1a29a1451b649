#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The framework closes a popup menu (every combo box's list is one) on a press outside it, and
    then hands that same press on to whatever lies under the pointer: a click meant only to close
    a list would also edit a lane. The windows' own mouse handling asks whether the press it is
    handling is that one and ignores it then. */
namespace kovra
{
/** Watches a menu window from its creation on, to note the press during which it closes. */
void watchMenuWindow (juce::Component& menuWindow);

/** True while the press being handled is the one that closed a menu or list. */
bool pressClosedAMenu();
} // namespace kovra
