#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The framework closes a popup menu (every combo box's list is one) on a press outside it, and
    then hands that same press on to whatever lies under the pointer: a click meant only to close
    a list would also press a button, move a slider or pick a row. So while a menu shows, a clear
    shield stands over the controls of every window of the program. The shield takes the press
    that closes the menu, and its release; the shields step aside once the menu has closed and
    that press, which may still be on its way to the program, has been let go. A menu that opens
    under the pointer while the press that opened it is held takes no notice of the pointer until
    that press is let go, so the release picks nothing. */
namespace kovra
{
/** Watches a menu window from its creation on: the windows are shielded while it shows. */
void watchMenuWindow (juce::Component& menuWindow);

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
