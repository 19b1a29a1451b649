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

/** Clear and on top of a window's controls. A press outside an open menu lands here: the
    framework offers it to the menu first (a modal input attempt), which closes the menu, and
    then hands it to the shield, which does nothing with it. It never takes the keyboard focus:
    a menu closes itself once no window of the program has the focus. */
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
    }

    void parentSizeChanged() override { setBounds (getParentComponent()->getLocalBounds()); }
    void mouseUp (const juce::MouseEvent&) override { released(); }

private:
    std::function<void()> released;
};

class Shields final : private juce::ComponentListener, private juce::Timer, private juce::AsyncUpdater
{
public:
    ~Shields() override
    {
        for (auto* menu : menus)
            menu->removeComponentListener (this);
    }

    void watch (juce::Component& menuWindow)
    {
        menuWindow.addComponentListener (this);
        menus.add (&menuWindow);
        raise();
    }

private:
    /** Covers every window of the program but the menus. A submenu opens over its parent menu,
        whose window is already on the desktop then; the menu being made is not there yet. */
    void raise()
    {
        stopTimer();
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* window = desktop.getComponent (i);
            if (menus.contains (window) || window->findChildWithID ("menu_shield") != nullptr)
                continue;

            auto& shield = *shields.emplace_back (std::make_unique<Shield> ([this] { settle(); }));
            window->addAndMakeVisible (shield);
            shield.setBounds (window->getLocalBounds());
        }
    }

    /** Once the menus have closed and no button is held, the shields go; a press that closed a
        menu keeps them up until its release, which they take too. */
    void settle()
    {
        if (! menus.isEmpty())
            return;

        if (anyButtonHeld())
            return startTimer (20); // a release the shields never see (outside the program) ends the wait as well

        stopTimer();
        for (auto& shield : shields)
            if (auto* window = shield->getParentComponent())
                window->removeChildComponent (shield.get());

        // A shield may be in the middle of handling its release: it is deleted afterwards.
        std::move (shields.begin(), shields.end(), std::back_inserter (retired));
        shields.clear();
        triggerAsyncUpdate();
    }

    void forget (juce::Component& menuWindow)
    {
        menuWindow.removeComponentListener (this);
        menus.removeFirstMatchingValue (&menuWindow);
        settle();
    }

    void componentVisibilityChanged (juce::Component& menuWindow) override
    {
        if (! menuWindow.isVisible())
            forget (menuWindow);
    }

    void componentBeingDeleted (juce::Component& menuWindow) override { forget (menuWindow); }
    void timerCallback() override { settle(); }
    void handleAsyncUpdate() override { retired.clear(); }

    juce::Array<juce::Component*> menus;
    std::vector<std::unique_ptr<Shield>> shields, retired;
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
