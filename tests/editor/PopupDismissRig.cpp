// The X headers come with the framework's window-system declarations: input sent through the
// server goes on the framework's own connection, in order with its own requests. The test
// framework comes first: the X headers' macros would break its declarations.
#include <gtest/gtest.h>

// Setting this has effect only before the framework's headers are first read, so it must come
// before the rig header, which pulls them in.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "tests/editor/PopupDismissRig.h"

#include "editor/logic/SessionFiles.h"
#include "tests/support/WindowManager.h"

#include <X11/extensions/XTest.h>

namespace kovra::test::dismiss
{
namespace
{
/** A shield inside c stands in the pointer's way. */
bool shieldUpIn (juce::Component& c)
{
    // Searches depth-first through every descendant; testing the hit at the shield's own origin
    // counts only a shield that would take a click there, so one that lets clicks through does not
    // count.
    for (auto* child : c.getChildren())
        if ((child->getComponentID() == "menu_shield" && child->hitTest (0, 0)) || shieldUpIn (*child))
            return true;
    return false;
}

::Display* xDisplay()
{
    return juce::XWindowSystem::getInstance()->getDisplay();
}

unsigned int xButtonFor (juce::ModifierKeys button)
{
    // Only the right button gets the third X button; left, middle or no button all press the
    // first.
    return button.isRightButtonDown() ? Button3 : Button1;
}
} // namespace

void settleShownWindow (juce::Component& window)
{
    // Painting now sends the window's bounds at once; the pause then covers the call-out box's 200
    // ms grace before the server's answers are read.
    window.getPeer()->performAnyPendingRepaintsNow();
    pumpMessages (settleMilliseconds);
    kovra::test::wm::handleWhatTheServerSent();
    // And the answers to what the program asked while it handled those.
    kovra::test::wm::handleWhatTheServerSent();
}

void secondPointerClick (KovraAudioProcessorEditor& editor, juce::Point<int> position)
{
    const auto send = [&] (juce::ModifierKeys mods)
    {
        // The pen source makes the framework treat these events as a pointer apart from the mouse,
        // whose press stays held.
        editor.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::pen, position.toFloat(), mods,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };
    // A move with no button first, so the pen is over the point before it presses.
    send ({});
    send (juce::ModifierKeys::leftButtonModifier);
    // The press is dispatched before the release is sent, so the two reach the window as separate
    // events.
    pumpMessages();
    send ({});
}

juce::String sessionDocument (BankRig& r)
{
    return kovra::session::sessionDocumentText (r.processor());
}

juce::String everything (BankRig& r)
{
    // Cells are joined with a trailing space each, so cells 0 and 1 add "0 1 "; the whole string
    // is compared for equality by the tests.
    juce::String cells;
    for (const auto cell : r.cells())
        cells << cell << " ";
    return sessionDocument (r) + cells;
}

std::unique_ptr<BankRig> standaloneBank()
{
    // The processor reads the wrapper type as it is built; resetting it afterwards keeps
    // processors created later from taking it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto r = std::make_unique<BankRig> (2);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return r;
}

juce::Slider& nthSlider (juce::Component& popup, int n)
{
    for (auto* child : popup.getChildren())
        if (auto* s = dynamic_cast<juce::Slider*> (child); s != nullptr && n-- == 0)
            return *s;
    ADD_FAILURE() << "no slider " << n;
    // A static fallback keeps the returned reference valid after the failure is recorded.
    static juce::Slider none;
    return none;
}

juce::Button& buttonCalled (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return *button;
    ADD_FAILURE() << "no button " << text;
    static juce::TextButton none;
    return none;
}

bool listOpen()
{
    // Any modal component counts, not only a menu.
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
}

void openMainList (BankRig& r)
{
    r.rig.click (r.centreOf ("workspace_bars"));
}

bool shieldsUp()
{
    auto& desktop = juce::Desktop::getInstance();
    // Walks every top-level component on the desktop, which includes the tool windows.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (shieldUpIn (*desktop.getComponent (i)))
            return true;
    return false;
}

void expectBesideTheList (juce::Component& target, juce::Point<int> p)
{
    // Index 0 is the topmost modal component; both rectangles are compared in screen coordinates.
    auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (menu, nullptr);
    EXPECT_FALSE (menu->getScreenBounds().contains (target.localPointToGlobal (p))) << "the list covers the target";
}

void movePointerTo (juce::Point<int> screenPosition)
{
    juce::Desktop::setMousePosition (screenPosition);
    kovra::test::wm::handleWhatTheServerSent();
}

void parkThePointer()
{
    // One pixel in from the corner keeps the point on the display.
    movePointerTo (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea.getBottomRight() - juce::Point<int> (1, 1));
}

void clickThroughTheServer (juce::ModifierKeys button, int holdMilliseconds,
                            const std::function<void()>& pressSent, const std::function<void()>& whileHeld)
{
    const auto xButton = xButtonFor (button);
    {
        // The lock orders these requests with the framework's own use of the same connection; the
        // flush sends the press before pressSent runs.
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        XTestFakeButtonEvent (xDisplay(), xButton, True, CurrentTime);
        XFlush (xDisplay());
    }
    pressSent();
    kovra::test::wm::handleWhatTheServerSent();
    kovra::test::wm::dispatchFor (holdMilliseconds);
    whileHeld();
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        // The one-pixel drift goes before the release, as a real hand's would, while the button is
        // still down.
        XTestFakeRelativeMotionEvent (xDisplay(), 1, 0, CurrentTime);
        XTestFakeButtonEvent (xDisplay(), xButton, False, CurrentTime);
        XFlush (xDisplay());
    }
    kovra::test::wm::handleWhatTheServerSent();
}

void quickClickThroughTheServer (juce::ModifierKeys button, const std::function<void()>& sent)
{
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        // All three events are queued under one lock and flushed together, so none is handled
        // before the release is on its way.
        XTestFakeButtonEvent (xDisplay(), xButtonFor (button), True, CurrentTime);
        XTestFakeRelativeMotionEvent (xDisplay(), 1, 0, CurrentTime);
        XTestFakeButtonEvent (xDisplay(), xButtonFor (button), False, CurrentTime);
        XFlush (xDisplay());
    }
    sent();
    // One round trip reads everything into the queue before the program handles any of it.
    kovra::test::wm::handleWhatTheServerSent();
}
} // namespace kovra::test::dismiss
