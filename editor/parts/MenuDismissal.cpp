#include "editor/parts/MenuDismissal.h"

namespace kovra
{
namespace
{
/** The count of mouse presses when a menu last closed. A press outside closes the menu within
    its own dispatch, before any component sees it; no later press has the same count. */
int pressAtLastClose = -1;

struct MenuWatch final : juce::ComponentListener
{
    void componentVisibilityChanged (juce::Component& menuWindow) override
    {
        if (! menuWindow.isVisible())
            noteClose();
    }

    void componentBeingDeleted (juce::Component& menuWindow) override
    {
        menuWindow.removeComponentListener (this);
        noteClose();
    }

    static void noteClose() { pressAtLastClose = juce::Desktop::getInstance().getMouseButtonClickCounter(); }
};

MenuWatch& menuWatch()
{
    static MenuWatch watch;
    return watch;
}
} // namespace

void watchMenuWindow (juce::Component& menuWindow)
{
    menuWindow.addComponentListener (&menuWatch());
}

bool pressClosedAMenu()
{
    return juce::Desktop::getInstance().getMouseButtonClickCounter() == pressAtLastClose;
}
} // namespace kovra
