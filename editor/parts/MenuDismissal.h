#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The framework closes a popup menu (every combo box's list is one) on a press outside it, and
    then hands that same press on to whatever lies under the pointer: a click meant only to close
    a list would also press a button, move a slider or pick a row. So while a menu shows, every
    window of the program wears a clear shield on top of its controls. The shield takes the press
    that closes the menu, and its release; it goes once the menu has closed and no button is
    held. The shields stay hung and only take the clicks while a menu shows. */
namespace kovra
{
/** Watches a menu window from its creation on: the windows are shielded while it shows. */
void watchMenuWindow (juce::Component& menuWindow);

/** Gives a window of the program its shield now rather than at the first menu: a window that
    may sit idle while a menu opens (a tool window) must not be repainted then. */
void hangMenuShield (juce::Component& window);

/** The look of the windows that are not ours to style (the standalone program's own window, its
    Options menu and settings): the framework's own, except that its menus are watched too.
    While any instance is held through a juce::SharedResourcePointer, it is the default look. */
class MenuWatchingLook final : public juce::LookAndFeel_V4
{
public:
    MenuWatchingLook();
    ~MenuWatchingLook() override;

    void preparePopupMenuWindow (juce::Component& menuWindow) override;

private:
    JUCE_DECLARE_NON_COPYABLE (MenuWatchingLook)
};
} // namespace kovra
