// Stacking, lists, focus and dialogs as a desktop user meets them: these tests run on a display
// that a window manager manages (scripts/with-window-manager.sh), which raises the window a
// user clicks, activates and focuses windows, and keeps a dialog above the window it belongs
// to. Clicks and keys go through the X server, so the window manager sees them as a user's.
#include <gtest/gtest.h>

#include "tests/editor/PopupRig.h"
#include "tests/support/WindowManager.h"

namespace
{
using Access = EditorTestAccess;
namespace wm = kovra::test::wm;

/** The main window with the pad recorder and the circle recorder open beside it, overlapping
    its right edge, while the transport plays. */
struct ToolsBesideTheMainWindow
{
    ToolsBesideTheMainWindow()
    {
        rig.processor.playing.store (true);
        wm::settle();

        rig.findAs<juce::Button> ("open_mpc")->triggerClick();
        rig.findAs<juce::Button> ("open_ringtracer")->triggerClick();
        wm::settle();

        const auto main = rig.editor->getScreenBounds();
        pads().setTopLeftPosition (main.getRight() - 200, main.getY() + 60);
        circle().setTopLeftPosition (main.getRight() - 200, main.getY() + 60 + pads().getHeight() + 40);
        wm::settle();
    }

    juce::DocumentWindow& pads() const { return *Access::mpcWindow (*rig.editor); }
    juce::DocumentWindow& circle() const { return *Access::ringtracerWindow (*rig.editor); }

    juce::Point<int> screenCentreOf (const juce::String& id) const
    {
        return rig.find (id)->getScreenBounds().getCentre();
    }

    /** The shown tool windows stand above the main window. */
    ::testing::AssertionResult toolsAbove() const
    {
        for (auto* tool : Access::shownToolWindows (*rig.editor))
            if (! wm::isAbove (*tool, *rig.editor))
                return ::testing::AssertionFailure() << tool->getName() << " is not above the main window";
        return ::testing::AssertionSuccess();
    }

    kovra::test::EditorRig editorRig;
    kovra::test::WindowRig& rig = editorRig.rig;
    std::unique_ptr<kovra::test::RenderThread> audio = std::make_unique<kovra::test::RenderThread> (rig.processor);
};

/** The list that shows now: the modal window of the framework's lists, which is temporary. */
juce::Component* openList()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* c = modal.getModalComponent (i); c != nullptr && c->isOnDesktop())
            if ((c->getPeer()->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0)
                return c;
    return nullptr;
}

/** The centre of a list's first item, on the screen. */
juce::Point<int> firstItemOf (juce::Component& list)
{
    juce::Component* first = nullptr;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (child->getNumChildComponents() == 0 && child->getHeight() > 0
                && (first == nullptr || child->getScreenY() < first->getScreenY()))
                first = child;
            visit (*child);
        }
    };
    visit (list);
    return first != nullptr ? first->getScreenBounds().getCentre() : list.getScreenBounds().getCentre();
}
} // namespace

TEST (UnderWindowManager, TheDisplayHasAWindowManager)
{
    ASSERT_TRUE (wm::isRunning()) << "run through scripts/with-window-manager.sh";
}

// However a list of the main window closes (Escape, a click on its own box, a pick, a click
// elsewhere), the tool windows stay above the main window, and the next list opens on the first
// click, with both recorders open and the transport playing.
TEST (UnderWindowManager, ListsOpenAtTheFirstClickAndLeaveTheToolWindowsAboveTheMainWindow)
{
    ASSERT_TRUE (wm::isRunning());
    ToolsBesideTheMainWindow f;
    const auto elsewhere = f.rig.editor->localPointToGlobal (juce::Point<int> { 5, 450 });
    wm::click (elsewhere);
    ASSERT_TRUE (f.toolsAbove()) << "after a click in the main window";

    const char* boxes[] = { "launch_mode", "mouse_quantize", "matrix_slices" };
    for (const auto* box : boxes)
        for (auto* tool : std::initializer_list<juce::Component*> { &f.pads(), &f.circle() })
            ASSERT_FALSE (tool->getScreenBounds().contains (f.screenCentreOf (box))) << box << " is covered";

    const std::pair<const char*, std::function<void (juce::Point<int> box, juce::Component& list)>> ways[] = {
        { "Escape", [] (juce::Point<int>, juce::Component&) { wm::pressKey ("Escape"); } },
        { "its own box again", [] (juce::Point<int> box, juce::Component&) { wm::click (box); } },
        { "a pick", [] (juce::Point<int>, juce::Component& list) { wm::click (firstItemOf (list)); } },
        { "a click elsewhere", [elsewhere] (juce::Point<int>, juce::Component&) { wm::click (elsewhere); } },
    };

    constexpr int listsPerWay = 20;
    for (const auto& [way, close] : ways)
    {
        SCOPED_TRACE (way);
        for (int i = 0; i < listsPerWay; ++i)
        {
            const auto box = f.screenCentreOf (boxes[i % 3]);
            SCOPED_TRACE (boxes[i % 3]);
            wm::click (box);
            ASSERT_TRUE (wm::dispatchUntil ([] { return openList() != nullptr; }))
                << "the list did not open at the first click, list " << i;
            // A list that the framework closes as it opens is gone within a few frames; and the
            // framework takes no pick in a list's first 250 ms, which no user's hand is quick
            // enough to need.
            wm::dispatchFor (300);
            auto* list = openList();
            ASSERT_NE (list, nullptr) << "the list closed as it opened, list " << i;
            ASSERT_TRUE (f.toolsAbove()) << "while the list shows";

            close (box, *list);
            ASSERT_TRUE (wm::dispatchUntil ([] { return openList() == nullptr; })) << "the list did not close";
            ASSERT_TRUE (wm::dispatchUntil ([&f] { return bool (f.toolsAbove()); }))
                << f.toolsAbove() << " after the list closed, list " << i;
        }
    }
}

// The window manager keeps the tool windows above the main window as a group, yet each tool
// window minimises alone: the main window and the other tool stay on the desktop.
TEST (UnderWindowManager, EachToolWindowMinimisesAlone)
{
    ASSERT_TRUE (wm::isRunning());
    ToolsBesideTheMainWindow f;

    f.pads().setMinimised (true);
    wm::settle();
    ASSERT_TRUE (f.pads().isMinimised());
    EXPECT_FALSE (f.rig.editor->getPeer()->isMinimised()) << "the main window went with it";
    EXPECT_FALSE (f.circle().isMinimised()) << "the other tool window went with it";

    f.pads().setMinimised (false);
    wm::settle();
    EXPECT_TRUE (f.toolsAbove()) << "after the tool window came back";
}

namespace
{
/** The "Choose folder..." button of the missing-file search. */
juce::Button& chooseFolderButton (MissingFilesPanel& panel)
{
    for (auto* child : panel.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "Choose folder...")
            return *button;
    throw std::runtime_error ("no Choose folder button");
}
} // namespace

// Every chooser the program opens runs as the system's does: another program's window, a
// dialog of the window it was opened from. It comes up in front of every window of the
// program with the keys, tool windows opened meanwhile go under it, and nothing of the program
// drops behind another program's window; once it has gone, the tool windows stand above the
// main window again.
TEST (UnderWindowManager, EveryChooserIsInFrontWithTheKeysAndTheToolWindowsComeBackAfterIt)
{
    ASSERT_TRUE (wm::isRunning());

    /** What a chooser's seam calls: the window the chooser belongs to, and how it answers "none". */
    using Show = std::function<void (juce::Component& owner, std::function<void()> answerNone)>;
    struct Chooser
    {
        const char* what;
        /** Opens the chooser from its window. */
        std::function<void (ToolsBesideTheMainWindow&, Show)> open;
    };

    const auto sessionChooser = [] (const char* button)
    {
        return [button] (ToolsBesideTheMainWindow& f, Show show)
        {
            Access::setSessionDialogs (*f.rig.editor, { [&f, show] (kovra::session::Purpose, const juce::File&, std::function<void (const juce::File&)> done)
                                                        { show (*f.rig.editor, [done] { done ({}); }); },
                                                        [] (const juce::File&, std::function<void (bool)> done) { done (false); } });
            wm::click (f.screenCentreOf (button));
        };
    };
    const auto fileChooser = [] (std::function<void (ToolsBesideTheMainWindow&)> press)
    {
        return [press] (ToolsBesideTheMainWindow& f, Show show)
        {
            Access::setFileChooserLauncher (*f.rig.editor, [&f, show] (juce::FileChooser&, const juce::File&, int,
                                                                       std::function<void (const juce::Array<juce::File>&)> done)
                                            { show (*f.rig.editor, [done] { done ({}); }); });
            press (f);
        };
    };

    const Chooser choosers[] = {
        { "session load", sessionChooser ("global_preset_load") },
        { "session save", sessionChooser ("global_preset_save") },
        { "add", fileChooser ([] (ToolsBesideTheMainWindow& f) { wm::click (Access::addButton (*f.rig.editor).getScreenBounds().getCentre()); }) },
        { "replace", fileChooser ([] (ToolsBesideTheMainWindow& f)
          {
              auto& list = Access::fileList (*f.rig.editor);
              f.rig.click (f.rig.editor->getLocalArea (&list, list.getRowPosition (0, true)).getCentre());
              f.rig.click (f.editorRig.centreOf (Access::replaceButton (*f.rig.editor)));
          }) },
        { "kick", fileChooser ([] (ToolsBesideTheMainWindow& f)
          {
              Access::showKickPopup (*f.rig.editor);
              wm::settle();
              auto* popup = kovra::test::findInside<KickPopup> (*f.rig.editor);
              ASSERT_NE (popup, nullptr);
              kovra::test::findById<juce::Button> (*popup, "kick_load")->onClick();
          }) },
        { "demo folder", [] (ToolsBesideTheMainWindow& f, Show show)
          {
              Access::setDemoChooserLauncher (*f.rig.editor, [&f, show] (juce::FileChooser&, std::function<void (const juce::File&)> done)
                                              { show (*f.rig.editor, [done] { done ({}); }); });
              // The demo's samples are missing at a load the window did not make.
              f.rig.processor.demoFilesMissing.store (true);
              f.rig.processor.stateLoadCounter.fetch_add (1);
              f.rig.tick();
          } },
        { "search folder", [] (ToolsBesideTheMainWindow& f, Show show)
          {
              // The loop on disk has gone: the search has something to look for.
              ASSERT_TRUE (f.editorRig.folder.file ("loop.wav").deleteFile());
              f.rig.findAs<juce::Button> ("find_missing_files")->triggerClick();
              wm::settle();
              auto& window = *Access::missingFilesWindow (*f.rig.editor);
              window.getPanel().folderChooserLauncher = [&window, show] (juce::FileChooser&, const juce::File&, std::function<void (const juce::File&)> done)
              { show (window, [done] { done ({}); }); };
              wm::click (chooseFolderButton (window.getPanel()).getScreenBounds().getCentre());
          } },
    };

    for (const auto& chooser : choosers)
    {
        SCOPED_TRACE (chooser.what);
        ToolsBesideTheMainWindow f;
        const auto main = f.rig.editor->getScreenBounds();
        // Another program's window, under the main window.
        wm::ForeignWindow otherProgram ({ main.getRight() - 100, main.getY() + 20, 500, 500 });
        wm::click (f.rig.editor->localPointToGlobal (juce::Point<int> { 5, 450 }));
        ASSERT_TRUE (wm::isAbove (wm::windowOf (*f.rig.editor), otherProgram.window()));

        std::unique_ptr<wm::ForeignWindow> dialog;
        std::function<void()> answerNone;
        chooser.open (f, [&dialog, &answerNone, main] (juce::Component& owner, std::function<void()> answer)
        {
            answerNone = std::move (answer);
            dialog = std::make_unique<wm::ForeignWindow> (main.withSizeKeepingCentre (500, 400), wm::windowOf (owner));
        });
        ASSERT_NE (dialog, nullptr) << "the chooser did not open";
        wm::settle();
        f.rig.tick();
        wm::settle();

        const auto inFront = [&f, &dialog] (bool withKeys)
        {
            if (! wm::isAbove (dialog->window(), wm::windowOf (*f.rig.editor)))
                return ::testing::AssertionFailure() << "the chooser is behind the main window";
            for (auto* tool : Access::shownToolWindows (*f.rig.editor))
                if (! wm::isAbove (dialog->window(), wm::windowOf (*tool)))
                    return ::testing::AssertionFailure() << "the chooser is behind " << tool->getName();
            if (withKeys && wm::focusedWindow() != dialog->window())
                return ::testing::AssertionFailure() << "the chooser does not have the keys";
            return ::testing::AssertionSuccess();
        };
        const auto aboveOtherProgram = [&f, &otherProgram]
        {
            for (auto* tool : Access::shownToolWindows (*f.rig.editor))
                if (! wm::isAbove (wm::windowOf (*tool), otherProgram.window()))
                    return ::testing::AssertionFailure() << tool->getName() << " dropped behind another program";
            return ::testing::AssertionSuccess();
        };

        EXPECT_TRUE (inFront (true));
        EXPECT_TRUE (aboveOtherProgram());

        // A tool window asked for meanwhile (the click gives the main window the keys) does
        // not come over the chooser.
        wm::click (f.screenCentreOf ("about"));
        f.rig.tick();
        wm::settle();
        for (auto* tool : Access::shownToolWindows (*f.rig.editor))
            EXPECT_TRUE (wm::isAbove (dialog->window(), wm::windowOf (*tool))) << tool->getName() << " came over the chooser";
        EXPECT_TRUE (aboveOtherProgram());

        // The chooser answers and goes; the window it belonged to is active again.
        dialog.reset();
        answerNone();
        answerNone = nullptr;
        wm::click (f.rig.editor->localPointToGlobal (juce::Point<int> { 5, 450 }));
        f.rig.tick();
        wm::settle();
        EXPECT_TRUE (f.toolsAbove()) << "after the chooser has gone";
        ASSERT_NE (Access::aboutWindow (*f.rig.editor), nullptr);
        EXPECT_TRUE (Access::aboutWindow (*f.rig.editor)->isVisible()) << "the tool window asked for meanwhile shows";
        EXPECT_TRUE (wm::isAbove (*Access::aboutWindow (*f.rig.editor), *f.rig.editor));
    }
}
