// The X headers come with the framework's own window-system declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/parts/MenuDismissal.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace kovra
{
namespace
{
const juce::String shieldId ("menu_shield");

bool anyButtonHeld()
{
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging())
            return true;
    return false;
}

/** Input the program has read from the display server but not handled yet. A round trip to the
    server reads all the server sent before its answer; the framework's event loop then handles
    it, or, after a round trip made outside that loop, leaves it for the next event to wake it. */
bool inputWaiting()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return false;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready) > 0;
}

/** A press at rest under a component that was shown or hidden meanwhile reaches what is there
    now only once the framework has looked for it again. */
void lookUnderThePointersAgain()
{
    for (auto source : juce::Desktop::getInstance().getMouseSources())
        if (! source.isDragging())
            source.triggerFakeMove();
}

/** What of a window wears a shield. A frame of the framework's (the standalone program's window,
    the tool windows, dialogs) keeps no child but its own parts and asserts so as it goes: each
    part wears one (its content, its title-bar buttons, its resizers). Any other window wears
    one over all it holds. */
juce::Array<juce::Component*> partsOf (juce::Component& window)
{
    if (dynamic_cast<juce::ResizableWindow*> (&window) != nullptr)
        return window.getChildren();
    return { &window };
}

bool wearsAShield (juce::Component& window)
{
    for (auto* part : partsOf (window))
        if (part->findChildWithID (shieldId) != nullptr)
            return true;
    return false;
}

/** A shield's pixels: there are none, so showing it and sizing it ask no window for a repaint. */
struct NoPixels final : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return false; }
    bool invalidate (const juce::Rectangle<int>&) override { return false; }
    void releaseResources() override {}
};

/** Clear, and on top of what it covers for as long as that lives; in the pointer's way only while
    raised, so going up and down changes nothing a window paints. A press outside an open menu
    lands here: the framework offers it to the menu first (a modal input attempt), which closes
    the menu, and then hands it to the shield, which does nothing with it. It never takes the
    keyboard focus: a menu closes itself once no window of the program has the focus. */
class Shield final : public juce::Component
{
public:
    explicit Shield (std::function<void()> onPointer) : pointerCame (std::move (onPointer))
    {
        setComponentID (shieldId);
        setAlwaysOnTop (true);
        setWantsKeyboardFocus (false);
        setMouseClickGrabsKeyboardFocus (false);
        setAccessible (false);
        setPaintingIsUnclipped (true);
        setCachedComponentImage (new NoPixels());
    }

    void raise()
    {
        up = true;
        toFront (false); // over what came into its component after it
    }

    void lower() { up = false; }

    /** A call-out shown in the window is modal, and a press on it must land on the call-out's
        own shields: one landing here instead would close the call-out as a click outside it. */
    bool hitTest (int x, int y) override
    {
        if (! up)
            return false;

        const auto onScreen = localPointToGlobal (juce::Point<int> (x, y));
        auto& modal = *juce::ModalComponentManager::getInstance();

        for (int i = 0; i < modal.getNumModalComponents(); ++i)
            if (auto* callOut = modal.getModalComponent (i); getParentComponent()->isParentOf (callOut) && wearsAShield (*callOut)
                                                            && callOut->getScreenBounds().contains (onScreen))
                return false;

        return true;
    }

    void parentSizeChanged() override { setBounds (getParentComponent()->getLocalBounds()); }
    void mouseDown (const juce::MouseEvent&) override { pointerCame(); }
    void mouseUp (const juce::MouseEvent&) override { pointerCame(); }

private:
    std::function<void()> pointerCame;
    bool up = false;
};

/** Clear, over the whole of a menu that opened under a press still held where it was made. The
    menu reads the pointer over it as over its border, over no item: it picks nothing when the
    press is let go there, however long it was held or however late the program reads the
    release. Once the press has moved on (as far as the framework counts a drag), or another
    press came, it stands aside for good, and the menu follows the pointer as it does anywhere:
    a release over an item picks that item. */
class OpeningPressGuard final : public juce::Component
{
public:
    explicit OpeningPressGuard (juce::MouseInputSource pressing)
        : source (pressing), press (pressing.getLastMouseDownTime())
    {
        setWantsKeyboardFocus (false);
        setMouseClickGrabsKeyboardFocus (false);
        setAccessible (false);
        setPaintingIsUnclipped (true);
        setCachedComponentImage (new NoPixels());
    }

    /** Asked as the menu looks at the pointer, so a drag counts from the event that made it. */
    bool hitTest (int, int) override
    {
        guarding = guarding && source.getLastMouseDownTime() == press && ! source.hasMovedSignificantlySincePressed();
        return guarding;
    }

    /** The program has handled the press's release (or the press moved on): the menu's own
        look at that release has passed, so the guard can go. */
    bool done() { return ! hitTest (0, 0) || ! source.isDragging(); }

    void parentSizeChanged() override { setBounds (getParentComponent()->getLocalBounds()); }

private:
    juce::MouseInputSource source;
    juce::Time press;
    bool guarding = true;
};

class Shields final : private juce::ComponentListener, private juce::Timer
{
public:
    ~Shields() override
    {
        for (auto* menu : menus)
            menu->removeComponentListener (this);
        for (auto& shield : shields)
            if (auto* part = shield->getParentComponent())
                part->removeComponentListener (this);
    }

    void watch (juce::Component& menuWindow)
    {
        menuWindow.addComponentListener (this);
        menus.add (&menuWindow);
        raise();
        guardAgainstTheOpeningPress (menuWindow);
    }

private:
    /** Covers every window of the program but the menus, and every call-out shown inside one.
        A submenu opens over its parent menu, whose window is already on the desktop then; the
        menu being made is not there yet. */
    void raise()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); ! menus.contains (window))
                for (auto* part : partsOf (*window))
                    shieldOn (*part).raise();

        auto& modal = *juce::ModalComponentManager::getInstance();
        for (int i = 0; i < modal.getNumModalComponents(); ++i)
            if (auto* callOut = modal.getModalComponent (i); ! callOut->isOnDesktop() && ! menus.contains (callOut))
                for (auto* part : partsOf (*callOut))
                    shieldOn (*part).raise();

        raised = true;
        lookUnderThePointersAgain();
    }

    Shield& shieldOn (juce::Component& part)
    {
        if (auto* shield = dynamic_cast<Shield*> (part.findChildWithID (shieldId)))
            return *shield;

        auto& shield = *shields.emplace_back (std::make_unique<Shield> ([this] { settle(); }));
        part.addChildComponent (shield);
        shield.setBounds (part.getLocalBounds());
        shield.setVisible (true);
        part.addComponentListener (this);
        return shield;
    }

    void lower()
    {
        for (auto& shield : shields)
            shield->lower();
        raised = false;
        lookUnderThePointersAgain();
    }

    /** A menu that opens under the pointer while the press that opened it is held (the
        standalone program's Options menu opens at the pointer, its first item under it) would
        pick the item under the pointer when that press is let go a quarter of a second later,
        or is read that late: a click would choose. */
    void guardAgainstTheOpeningPress (juce::Component& menuWindow)
    {
        for (auto source : juce::Desktop::getInstance().getMouseSources())
        {
            if (source.isDragging() && ! source.hasMovedSignificantlySincePressed()
                && menuWindow.getScreenBounds().toFloat().contains (source.getScreenPosition()))
            {
                auto& guard = *guards.emplace_back (std::make_unique<OpeningPressGuard> (source));
                menuWindow.addAndMakeVisible (guard);
                guard.setBounds (menuWindow.getLocalBounds());
                return startTimer (20);
            }
        }
    }

    void removeGuards (const std::function<bool (OpeningPressGuard&)>& which)
    {
        guards.erase (std::remove_if (guards.begin(), guards.end(), [&which] (const auto& g) { return which (*g); }), guards.end());
    }

    /** A window manager that raises a window at a click has the framework close the menus from
        that window's configure event, which the server sends ahead of the press itself. The
        button is down at the server then, or, let go already, the press and its release came
        with the answer to asking for the buttons and wait to be handled. */
    void notePressOnItsWay()
    {
        const auto pointer = juce::Desktop::getInstance().getMainMouseSource();
        buttonDownAtClose = juce::ComponentPeer::getCurrentModifiersRealtime().isAnyMouseButtonDown();
        pressOnItsWay = buttonDownAtClose || inputWaiting();
        lastPressBefore = pointer.getLastMouseDownTime();
        pointerBefore = pointer.getScreenPosition();
    }

    /** The press came (to whatever it reached), or the pointer moved on over the program's
        windows after it went elsewhere. With no button down at the close, a press could only be
        among the input waiting then: once that is handled, none is coming. */
    bool pressStillOnItsWay()
    {
        if (! pressOnItsWay)
            return false;

        const auto pointer = juce::Desktop::getInstance().getMainMouseSource();
        if (pointer.getLastMouseDownTime() != lastPressBefore || pointer.getScreenPosition() != pointerBefore
            || (! buttonDownAtClose && ! inputWaiting()))
            pressOnItsWay = false;
        return pressOnItsWay;
    }

    /** Once the menus have closed, and the press that closed them has come and been let go, the
        shields go down; presses and releases the shields never see (outside the program, another
        pointer's) are waited for as well. */
    void settle()
    {
        removeGuards ([] (OpeningPressGuard& g) { return g.done(); });

        if (raised && menus.isEmpty() && ! pressStillOnItsWay() && ! anyButtonHeld())
            lower();

        if (! guards.empty() || (raised && menus.isEmpty()))
            startTimer (20);
        else
            stopTimer();
    }

    void forget (juce::Component& menuWindow)
    {
        menuWindow.removeComponentListener (this);
        menus.removeFirstMatchingValue (&menuWindow);
        removeGuards ([&menuWindow] (OpeningPressGuard& g) { return g.getParentComponent() == &menuWindow; });

        pressOnItsWay = false;
        if (menus.isEmpty() && ! anyButtonHeld())
            notePressOnItsWay();
        settle();
    }

    void componentVisibilityChanged (juce::Component& c) override
    {
        if (menus.contains (&c) && ! c.isVisible())
            forget (c);
    }

    void componentBeingDeleted (juce::Component& c) override
    {
        if (menus.contains (&c))
            return forget (c);

        // A part goes, and its shield with it.
        c.removeComponentListener (this);
        shields.erase (std::remove_if (shields.begin(), shields.end(), [&c] (const auto& s) { return s->getParentComponent() == &c; }),
                       shields.end());
    }

    void timerCallback() override { settle(); }

    juce::Array<juce::Component*> menus;
    std::vector<std::unique_ptr<Shield>> shields;
    std::vector<std::unique_ptr<OpeningPressGuard>> guards;
    bool raised = false;
    bool pressOnItsWay = false, buttonDownAtClose = false;
    juce::Time lastPressBefore;
    juce::Point<float> pointerBefore;
};

Shields& shields()
{
    static Shields instance;
    return instance;
}
} // namespace

void watchMenuWindow (juce::Component& menuWindow)
{
    shields().watch (menuWindow);
}

MenuWatchingLook::MenuWatchingLook()
{
    juce::LookAndFeel::setDefaultLookAndFeel (this);
}

MenuWatchingLook::~MenuWatchingLook()
{
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void MenuWatchingLook::preparePopupMenuWindow (juce::Component& menuWindow)
{
    watchMenuWindow (menuWindow);
}
} // namespace kovra
