// The X headers come with the framework's own window-system declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/parts/WindowStacking.h"

#include <dlfcn.h>

namespace kovra
{
namespace
{
int openDialogs = 0;

/** XReconfigureWMWindow from the X library the framework has loaded (its own table of X calls
    lacks it); null when no X library is loaded. It asks the window manager, when there is one,
    to restack a window relative to another, as the desktop standards say a program must. */
using Reconfigure = int (*) (::Display*, ::Window, int, unsigned int, XWindowChanges*);

Reconfigure reconfigureCall()
{
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    return x11 != nullptr ? reinterpret_cast<Reconfigure> (dlsym (x11, "XReconfigureWMWindow")) : nullptr;
}

::Window nativeWindowOf (juce::Component& c)
{
    auto* peer = c.getPeer();
    return peer != nullptr ? (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

/** Puts window directly above sibling, without giving it the focus. */
void place (juce::Component& window, juce::Component& sibling)
{
    static const auto reconfigure = reconfigureCall();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto handle = nativeWindowOf (window), siblingHandle = nativeWindowOf (sibling);

    if (reconfigure == nullptr || display == nullptr || handle == 0 || siblingHandle == 0 || handle == siblingHandle)
        return;

    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    XWindowChanges changes {};
    changes.sibling = siblingHandle;
    changes.stack_mode = Above;
    reconfigure (display, handle, x->xDefaultScreen (display), CWSibling | CWStackMode, &changes);
    x->xFlush (display);
}

/** The topmost modal window of the program's own on the desktop that is a dialog, or null. */
juce::Component* ownDialog()
{
    // An open list or menu is modal on the desktop too, but it is no dialog: it lives in a
    // temporary window, which the window manager does not stack.
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* c = modal.getModalComponent (i); c != nullptr && c->isOnDesktop())
            if (auto* peer = c->getPeer(); peer != nullptr && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0)
                return c;

    return nullptr;
}
} // namespace

WindowStacking::WindowStacking (juce::Component& mainWindow, std::function<std::vector<juce::Component*>()> shownTools)
    : main (mainWindow), tools (std::move (shownTools))
{
    juce::Desktop::getInstance().addGlobalMouseListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    watchMainWindow();
}

WindowStacking::~WindowStacking()
{
    if (watchedWindow != nullptr)
        watchedWindow->removeComponentListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

WindowStacking::DialogToken WindowStacking::dialogOpened()
{
    ++openDialogs;
    return { nullptr, [] (const void*) { --openDialogs; } };
}

bool WindowStacking::isDialogUp()
{
    return openDialogs > 0 || ownDialog() != nullptr;
}

void WindowStacking::update()
{
    const bool up = isDialogUp();

    // A dialog comes up in front of everything by itself; once it has gone, the tools asked
    // for meanwhile show and all stand above the main window again.
    if (dialogWasUp && ! up)
    {
        for (auto& tool : waiting)
            if (tool != nullptr)
                tool->setVisible (true);
        waiting.clear();
        restack();
    }

    dialogWasUp = up;
}

void WindowStacking::restackNow()
{
    watchMainWindow();
    dialogWasUp = isDialogUp();
    restack();

    // The main window's new native window came up above the dialog.
    if (auto* dialog = ownDialog())
        dialog->toFront (true);
}

void WindowStacking::present (juce::Component& tool)
{
    // Showing a window activates it, which would take the front and the keys from the dialog.
    if (isDialogUp())
        return waiting.push_back (&tool);

    tool.setVisible (true);
    restack();
    tool.toFront (true);
}

void WindowStacking::watchMainWindow()
{
    auto* window = main.getTopLevelComponent();
    if (window == watchedWindow.getComponent())
        return;

    if (watchedWindow != nullptr)
        watchedWindow->removeComponentListener (this);
    watchedWindow = window;
    window->addComponentListener (this);
}

bool WindowStacking::isInMainWindow (const juce::Component* c) const
{
    return c != nullptr && c->getTopLevelComponent() == main.getTopLevelComponent();
}

void WindowStacking::mouseDown (const juce::MouseEvent& e)
{
    // A press that a modal dialog blocks still reaches this listener: the dialog stays above.
    if (isInMainWindow (e.eventComponent) && ! isDialogUp())
        restack();
}

void WindowStacking::globalFocusChanged (juce::Component* focused)
{
    const bool inMain = isInMainWindow (focused);

    if (inMain && ! focusWasInMain && ! isDialogUp())
        restack();

    focusWasInMain = inMain;
}

void WindowStacking::componentBroughtToFront (juce::Component&)
{
    if (! isDialogUp())
        restack();
}

void WindowStacking::restack()
{
    // Each stands above the one before, the first above the main window, and a dialog of the
    // program's own above them all. Only ever "above": a window manager may take "below" as
    // "to the bottom of the desktop".
    auto* below = main.getTopLevelComponent();
    for (auto* window : tools())
    {
        place (*window, *below);
        below = window;
    }

    if (auto* dialog = ownDialog())
        place (*dialog, *below);
}

std::unique_ptr<juce::FileChooser> makeChooser (const juce::String& title, const juce::File& start, const juce::String& pattern)
{
    return std::make_unique<juce::FileChooser> (title, start, pattern, true, false, nullptr);
}
} // namespace kovra
