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

} // namespace

TEST (UnderWindowManager, TheDisplayHasAWindowManager)
{
    ASSERT_TRUE (wm::isRunning()) << "run through scripts/with-window-manager.sh";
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
              // A user clicks where the window is seen, once the window manager has framed it.
              ASSERT_TRUE (wm::dispatchUntil ([&window] { return wm::knowsWhereItIs (window); }, 10000))
                  << "the window's place the program has is not the server's";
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
        ASSERT_TRUE (wm::dispatchUntil ([&dialog] { return dialog != nullptr; }, 10000)) << "the chooser did not open";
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

        // The window manager gives the chooser the keys once it has taken it in, late on a loaded machine.
        wm::dispatchUntil ([&inFront] { return static_cast<bool> (inFront (true)); }, 10000);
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

        // The chooser answers and goes: the tool windows are back above the main window at once,
        // and stay there when the main window is clicked.
        dialog.reset();
        answerNone();
        answerNone = nullptr;
        f.rig.tick();
        wm::settle();
        EXPECT_TRUE (f.toolsAbove()) << "once the chooser has gone";
        wm::click (f.rig.editor->localPointToGlobal (juce::Point<int> { 5, 450 }));
        f.rig.tick();
        wm::settle();
        EXPECT_TRUE (f.toolsAbove()) << "after a click in the main window";
        ASSERT_NE (Access::aboutWindow (*f.rig.editor), nullptr);
        EXPECT_TRUE (Access::aboutWindow (*f.rig.editor)->isVisible()) << "the tool window asked for meanwhile shows";
        EXPECT_TRUE (wm::isAbove (*Access::aboutWindow (*f.rig.editor), *f.rig.editor));
    }
}

// An editor inside a host's window, as the plug-in wrapper puts it there: after a click in the
// plug-in, the tool windows stand above the window that holds it, whether or not the host's
// windows name a window group; and they float above that window alone, not above the host's
// other windows.
TEST (UnderWindowManager, InAHostsWindowTheToolWindowsStayAboveThePluginsWindowAlone)
{
    ASSERT_TRUE (wm::isRunning());

    for (const bool grouped : { false, true })
    {
        SCOPED_TRACE (grouped ? "the host's windows name their group" : "the host's windows name no group");
        wm::ForeignWindow host ({ 100, 100, 1200, 830 }, 0, grouped ? wm::ForeignWindow::groupOfItsOwn : 0);
        wm::ForeignWindow mixer ({ 1250, 150, 600, 900 }, 0, grouped ? host.window() : 0);
        wm::settle();

        kovra::test::WindowRig rig;
        auto& editor = rig.open();
        editor.setBounds (0, 0, 1200, 830);
        editor.addToDesktop (0, reinterpret_cast<void*> (host.window()));
        editor.setVisible (true);
        wm::settle();
        rig.tick();

        rig.findAs<juce::Button> ("open_mpc")->triggerClick();
        rig.findAs<juce::Button> ("open_ringtracer")->triggerClick();
        wm::settle();
        auto& pads = *Access::mpcWindow (editor);
        auto& circle = *Access::ringtracerWindow (editor);
        pads.setTopLeftPosition (1200, 200);
        circle.setTopLeftPosition (1200, 250 + pads.getHeight());
        wm::settle();

        const auto toolsAbove = [&] (unsigned long window)
        {
            for (auto* tool : std::initializer_list<juce::DocumentWindow*> { &pads, &circle })
                if (! wm::isAbove (wm::windowOf (*tool), window))
                    return ::testing::AssertionFailure() << tool->getName() << " is not above";
            return ::testing::AssertionSuccess();
        };

        wm::click (editor.localPointToGlobal (juce::Point<int> { 5, 450 }));
        rig.tick();
        wm::settle();
        EXPECT_TRUE (toolsAbove (host.window())) << "after a click in the plug-in";

        wm::click ({ 1800, 1000 });
        wm::settle();
        for (auto* tool : std::initializer_list<juce::DocumentWindow*> { &pads, &circle })
            EXPECT_TRUE (wm::isAbove (mixer.window(), wm::windowOf (*tool))) << tool->getName() << " stays above the host's mixer";

        wm::click (editor.localPointToGlobal (juce::Point<int> { 5, 450 }));
        rig.tick();
        wm::settle();
        EXPECT_TRUE (toolsAbove (host.window())) << "after a click back in the plug-in";
    }
}
