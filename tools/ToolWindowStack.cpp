// The X headers come with the framework's own window-system declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "tools/ToolWindowStack.h"

#include <dlfcn.h>

namespace kovra
{
namespace
{
int openDialogs = 0;

/** XRaiseWindow or XLowerWindow from the X library the framework has loaded (its own table of
    X calls has neither); null when no X library is loaded. */
using StackCall = int (*) (::Display*, ::Window);

StackCall stackCall (const char* name)
{
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    return x11 != nullptr ? reinterpret_cast<StackCall> (dlsym (x11, name)) : nullptr;
}

void stack (juce::Component& window, bool raise)
{
    static const auto raiseCall = stackCall ("XRaiseWindow");
    static const auto lowerCall = stackCall ("XLowerWindow");
    const auto call = raise ? raiseCall : lowerCall;
    auto* peer = window.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (call == nullptr || peer == nullptr || display == nullptr)
        return;

    // A request on the window itself: a window manager restacks its frame, and without one
    // the server restacks the window.
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    call (display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle());
    juce::X11Symbols::getInstance()->xFlush (display);
}
} // namespace

void raiseWindow (juce::Component& window)
{
    stack (window, true);
}

void lowerWindow (juce::Component& window)
{
    stack (window, false);
}

ToolWindowStack::ToolWindowStack (juce::Component& mainWindow, std::function<std::vector<juce::Component*>()> shownTools)
    : main (mainWindow), tools (std::move (shownTools))
{
    juce::Desktop::getInstance().addGlobalMouseListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

ToolWindowStack::~ToolWindowStack()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

ToolWindowStack::DialogToken ToolWindowStack::dialogOpened()
{
    ++openDialogs;
    return { nullptr, [] (const void*) { --openDialogs; } };
}

bool ToolWindowStack::isDialogUp()
{
    if (openDialogs > 0)
        return true;

    // An open list or menu is modal on the desktop too, but it is no dialog: it lives in a
    // temporary window, and restacking the tool windows under it would take the focus from it.
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* c = modal.getModalComponent (i); c != nullptr && c->isOnDesktop())
            if (auto* peer = c->getPeer(); peer != nullptr && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0)
                return true;

    return false;
}

void ToolWindowStack::update()
{
    const bool up = isDialogUp();

    if (up != dialogWasUp)
        restack (! up);

    dialogWasUp = up;
}

void ToolWindowStack::restackNow()
{
    dialogWasUp = isDialogUp();
    restack (! dialogWasUp);
}

bool ToolWindowStack::isInMainWindow (const juce::Component* c) const
{
    return c != nullptr && c->getTopLevelComponent() == main.getTopLevelComponent();
}

void ToolWindowStack::mouseDown (const juce::MouseEvent& e)
{
    // A press that a modal dialog blocks still reaches this listener: the dialog stays above.
    if (isInMainWindow (e.eventComponent) && ! isDialogUp())
        restack (true);
}

void ToolWindowStack::globalFocusChanged (juce::Component* focused)
{
    const bool inMain = isInMainWindow (focused);

    if (inMain && ! focusWasInMain && ! isDialogUp())
        restack (true);

    focusWasInMain = inMain;
}

void ToolWindowStack::restack (bool above)
{
    for (auto* window : tools())
        if (above)
            raiseWindow (*window);
        else
            lowerWindow (*window);
}
} // namespace kovra
