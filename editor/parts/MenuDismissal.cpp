#include "editor/parts/MenuDismissal.h"

#include <memory>
#include <vector>

namespace kovra
{
namespace
{
bool anyButtonHeld()
{
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging())
            return true;
    return false;
}

/** Clear and on top of a window's controls, and raised only while a menu shows. A press
    outside an open menu lands here then: the framework offers it to the menu first (a modal
    input attempt), which closes the menu, and then hands it to the shield, which does nothing
    with it. It never takes the keyboard focus: a menu closes itself once no window of the
    program has the focus.

    It stays hung once it is, and raising or lowering it only changes what takes the clicks:
    nothing repaints. That matters: a window that has not painted for a few seconds lets go of
    its picture, and the framework answers the next paint by setting the window's bounds anew,
    which a window manager answers with a configure event, which closes the open menu. */
class Shield final : public juce::Component
{
public:
    explicit Shield (std::function<void()> onRelease) : released (std::move (onRelease))
    {
        setComponentID ("menu_shield");
        setAlwaysOnTop (true);
        setWantsKeyboardFocus (false);
        setMouseClickGrabsKeyboardFocus (false);
        setAccessible (false);
        lower();
    }

    void raise() { setInterceptsMouseClicks (true, false); }
    void lower() { setInterceptsMouseClicks (false, false); }

    void parentSizeChanged() override { setBounds (getParentComponent()->getLocalBounds()); }
    void mouseUp (const juce::MouseEvent&) override { released(); }

private:
    std::function<void()> released;
};

/** Where a window's shield hangs: over a window's content, which holds all its controls (a
    window that frames its content keeps no children of its own besides), or over the window
    itself. */
juce::Component& shieldHostOf (juce::Component& window)
{
    if (auto* framed = dynamic_cast<juce::ResizableWindow*> (&window))
        if (auto* content = framed->getContentComponent())
            return *content;
    return window;
}

class Shields final : private juce::ComponentListener, private juce::Timer
{
public:
    ~Shields() override
    {
        for (auto* menu : menus)
            menu->removeComponentListener (this);
        for (auto& [host, shield] : hung)
            host->removeComponentListener (this);
    }

    void watch (juce::Component& menuWindow)
    {
        menuWindow.addComponentListener (this);
        menus.add (&menuWindow);
        raise();
    }

    /** Hangs a window's shield ahead of the first menu, so that a menu never has to add a
        child to it (which repaints it) while it shows. */
    void hang (juce::Component& window) { shieldOf (shieldHostOf (window)); }

private:
    Shield& shieldOf (juce::Component& host)
    {
        for (auto& [owner, shield] : hung)
            if (owner == &host)
                return *shield;

        auto& shield = *hung.emplace_back (&host, std::make_unique<Shield> ([this] { settle(); })).second;
        host.addAndMakeVisible (shield);
        shield.setBounds (host.getLocalBounds());
        host.addComponentListener (this);
        if (! menus.isEmpty())
            shield.raise();
        return shield;
    }

    /** Covers every window of the program but the menus. A submenu opens over its parent menu,
        whose window is already on the desktop then; the menu being made is not there yet. */
    void raise()
    {
        stopTimer();
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); ! menus.contains (window))
                shieldOf (shieldHostOf (*window)).raise();
    }

    /** Once the menus have closed and no button is held, the shields go down; a press that
        closed a menu keeps them up until its release, which they take too. */
    void settle()
    {
        if (! menus.isEmpty())
            return;

        if (anyButtonHeld())
            return startTimer (20); // a release the shields never see (outside the program) ends the wait as well

        stopTimer();
        for (auto& [host, shield] : hung)
            shield->lower();
    }

    void forget (juce::Component& menuWindow)
    {
        menuWindow.removeComponentListener (this);
        menus.removeFirstMatchingValue (&menuWindow);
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

        // A window going away takes its shield with it.
        c.removeComponentListener (this);
        hung.erase (std::remove_if (hung.begin(), hung.end(), [&c] (const auto& entry) { return entry.first == &c; }), hung.end());
    }

    void timerCallback() override { settle(); }

    juce::Array<juce::Component*> menus;
    std::vector<std::pair<juce::Component*, std::unique_ptr<Shield>>> hung;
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

void hangMenuShield (juce::Component& window)
{
    shields().hang (window);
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
