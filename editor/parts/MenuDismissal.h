#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The framework closes a popup menu (every combo box's list is one) on a press outside it, and
    then hands that same press on to whatever lies under the pointer: a click meant only to close
    a list would also press a button, move a slider or pick a row. So while a menu shows, a clear
    shield stands over the controls of every window of the program, and takes that press.

    The shields, all together, are in one of three states:

    - Down: no menu shows and no press that closed one is pending. The shields stand aside
      (out of the pointer's way); every press reaches the controls. A menu being watched
      (watchMenuWindow) raises them: -> Up.
    - Up: a menu shows. Each window of the program, each part of a framework frame and each
      call-out shown inside one wears a raised shield (made at the first raise, kept until its
      part goes); a press outside the menus lands on one, which closes the menu and does nothing
      else. A submenu raises them again over what came since; a menu closing while another
      still shows leaves them Up. The last menu hiding or being deleted notes whether a press is
      on its way: a button down at the server, or, with none down, input read from the server
      and not handled yet (a quick click whose press and release both wait in the queue)
      -> Waiting.
    - Waiting: the menus have closed; the shields stay raised until the press that closed them
      has come (the program saw a new press, or the pointer moved on) or, with no button down at
      the close, the queued input has been handled, and no button of any pointer is held: then
      -> Down. A menu opened meanwhile -> Up. Each press or release landing on a shield looks
      again at once, and a timer every 20 ms.

    A menu that opens under a press still held where it was made (the standalone program's
    Options menu opens at the pointer, its first item under it) carries a guard of its own,
    separate from the shields:

    - Guarded: the menu sees the pointer as over its border, over no item, so letting go there
      picks nothing, however long the press was held or however late it is read.
    - The press moves as far as the framework counts a drag, or another press comes -> the guard
      goes at once, within that event: the menu follows the pointer, and a release over an item
      picks it, as on any desktop.
    - The program has handled the release (seen at the next 20 ms look, after the menu's own look
      at that release) -> the guard goes: the menu stays open and takes clicks as usual. */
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
