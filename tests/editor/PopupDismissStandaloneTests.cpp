// The standalone program's own window, a frame of the framework's, and its Options menu: the
// click that closes a list or that menu presses nothing of the frame or the editor, and the click
// that opens the menu picks nothing.
#include "tests/editor/PopupDismissRig.h"
#include "tests/support/WindowManager.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <gtest/gtest.h>

using namespace kovra::test;
using namespace kovra::test::dismiss;
using Access = EditorTestAccess;

namespace
{
/** A frame of the framework's on the desktop (the standalone program's window, a tool window),
    with what it holds. */
struct Frame
{
    juce::ResizableWindow* window;
    juce::Array<juce::Component*> children;
};

std::vector<Frame> framesOnTheDesktop()
{
    std::vector<Frame> frames;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* frame = dynamic_cast<juce::ResizableWindow*> (desktop.getComponent (i)))
            frames.push_back ({ frame, frame->getChildren() });
    return frames;
}

/** The standalone program's own window, its editor answering no demo question. */
std::unique_ptr<juce::StandaloneFilterWindow> standaloneWindow()
{
    auto window = std::make_unique<juce::StandaloneFilterWindow> ("Kovra", juce::Colours::black, nullptr, false);
    if (auto* editor = findInside<KovraAudioProcessorEditor> (*window))
        Access::setDemoChooserLauncher (*editor, [] (juce::FileChooser&, std::function<void (const juce::File&)>) {});
    window->setVisible (true);
    pumpMessages (20);
    kovra::test::wm::handleWhatTheServerSent();
    return window;
}

void openListOf (KovraAudioProcessorEditor& editor)
{
    auto* box = findById<juce::ComboBox> (editor, "workspace_bars");
    ASSERT_NE (box, nullptr);
    clickThroughPeer (*box, box->getLocalBounds().getCentre());
    ASSERT_TRUE (pumpMessagesUntil (listOpen)) << "the list opened";
}

bool aDialogShows()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)) != nullptr)
            return true;
    return false;
}
} // namespace

// The standalone program's own window is the framework's, and so is its Options menu: the click
// that closed that menu toggled a step of the main window under it.
TEST (PopupDismiss, TheClickThatClosesTheStandalonesOptionsMenuEditsNothing)
{
    juce::StandaloneFilterWindow window ("Kovra", juce::Colours::black, nullptr, false);
    auto* editor = findInside<KovraAudioProcessorEditor> (window);
    ASSERT_NE (editor, nullptr);
    // The program's first instance asks for its demo folder; nobody answers here.
    Access::setDemoChooserLauncher (*editor, [] (juce::FileChooser&, std::function<void (const juce::File&)>) {});
    window.setVisible (true);
    pumpMessages (20);
    auto& processor = dynamic_cast<KovraAudioProcessor&> (*window.getAudioProcessor());
    const auto document = [&processor] { return kovra::session::sessionDocumentText (processor); };

    auto& options = buttonCalled (window, "Options");
    clickThroughPeer (options, options.getLocalBounds().getCentre());
    ASSERT_TRUE (pumpMessagesUntil (listOpen)) << "the Options menu opened";

    const auto lane = Access::gestureAreas (*editor).reverseLane;
    const auto point = lane.getRelativePoint (0.9f, 0.5f);
    expectBesideTheList (*editor, point);
    const auto before = document();
    movePointerTo (editor->localPointToGlobal (point));

    clickThroughPeer (*editor, point, 60);
    ASSERT_TRUE (pumpMessagesUntil ([] { return ! listOpen(); })) << "the click closed the menu";
    ASSERT_TRUE (pumpMessagesUntil ([] { return ! shieldsUp(); })) << "the shields went";
    EXPECT_TRUE (document() == before) << "the click that closed the menu toggled a step";

    pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 50);
    clickThroughPeer (*editor, point, 60);
    EXPECT_FALSE (document() == before) << "the next click toggles it";
    parkThePointer();
}

// A frame of the framework's deletes its content and then asserts that nothing else hangs on it:
// closing the program's window while a list showed deleted tool windows that carried a shield
// of their own. The frame's own buttons are covered all the same: the click that closes a list
// on "Options" opens no menu.
TEST (PopupDismiss, AListHangsNothingOnAFrameAndTheFramesPartsPressNothing)
{
    auto window = standaloneWindow();
    auto* editor = findInside<KovraAudioProcessorEditor> (*window);
    ASSERT_NE (editor, nullptr);
    for (const char* opener : { "open_ringtracer", "open_mpc", "about" })
        findById<juce::Button> (*editor, opener)->triggerClick();
    pumpMessages (settleMilliseconds);
    kovra::test::wm::handleWhatTheServerSent();
    const auto frames = framesOnTheDesktop();
    ASSERT_EQ (frames.size(), 4u) << "the program's window and three tool windows";

    openListOf (*editor);
    for (const auto& frame : frames)
    {
        SCOPED_TRACE (frame.window->getName());
        EXPECT_TRUE (frame.window->getChildren() == frame.children)
            << "the list hung something on the frame: it holds " << frame.window->getNumChildComponents() << " components, "
            << frame.children.size() << " before";
        auto* content = frame.window->getContentComponent();
        const auto* atCentre = frame.window->getComponentAt (content->getBounds().getCentre());
        EXPECT_TRUE (atCentre != nullptr && atCentre->getComponentID() == "menu_shield") << "a shield covers the frame's content";
    }

    auto& options = buttonCalled (*window, "Options");
    clickThroughPeer (options, options.getLocalBounds().getCentre(), 60);
    EXPECT_TRUE (pumpMessagesUntil ([] { return ! listOpen(); })) << "the click on Options closed the list and opened no menu";

    openListOf (*editor);
    window.reset();
    pumpMessages (20);
    EXPECT_TRUE (framesOnTheDesktop().empty()) << "the program's window and its tool windows closed";
    EXPECT_FALSE (shieldsUp());
}

// The standalone program's Options menu opens at the pointer, the top left corner of its first
// item under it. The framework picks that item at a release there a quarter of a second after
// the menu opened, held that long or read that late: one click opened the audio settings.
TEST (PopupDismiss, TheReleaseOfTheClickThatOpensTheOptionsMenuPicksNothing)
{
    for (const int holdMilliseconds : { 90, 400 })
    {
        SCOPED_TRACE (juce::String ("the button held ") + juce::String (holdMilliseconds) + " ms");
        auto window = standaloneWindow();
        auto& options = buttonCalled (*window, "Options");

        movePointerTo (options.getScreenBounds().getCentre());
        clickThroughTheServer (juce::ModifierKeys::leftButtonModifier, holdMilliseconds, [] {}, [] {});
        kovra::test::wm::dispatchFor (300);

        EXPECT_FALSE (aDialogShows()) << "the release picked an item";
        EXPECT_TRUE (listOpen()) << "the menu shows after the click";
        closePopups();
        parkThePointer();
        EXPECT_TRUE (pumpMessagesUntil ([] { return ! aDialogShows(); }));
    }
}

// A press on Options dragged onto an item and let go there picks it, as a menu does on any
// desktop: the menu took no notice of the pointer until the press was let go, and so picked
// nothing.
TEST (PopupDismiss, APressOnOptionsDraggedOntoAnItemPicksIt)
{
    auto window = standaloneWindow();
    auto& options = buttonCalled (*window, "Options");
    movePointerTo (options.getScreenBounds().getCentre());

    const auto dragOntoTheFirstItem = []
    {
        auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        ASSERT_NE (menu, nullptr) << "the menu opened at the press";
        // The menu's items start a few pixels under its top.
        const auto from = juce::Desktop::getMousePosition();
        const juce::Point<int> item (menu->getScreenBounds().getCentreX(), menu->getScreenY() + 12);
        for (int step = 1; step <= 10; ++step)
        {
            juce::Desktop::setMousePosition (from + (item - from) * step / 10);
            kovra::test::wm::dispatchFor (30);
        }
    };
    clickThroughTheServer (juce::ModifierKeys::leftButtonModifier, 60, [] {}, dragOntoTheFirstItem);

    EXPECT_TRUE (pumpMessagesUntil (aDialogShows)) << "the release over the item did not pick it";
    closePopups();
    parkThePointer();
    EXPECT_TRUE (pumpMessagesUntil ([] { return ! aDialogShows(); }));
}
