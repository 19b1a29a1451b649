// The choosers of the main window in the shipped program, as the desktop runs them: another
// program's window, a dialog of the program's window. It comes up in front with the keys, no
// tool window comes over it or drops behind another program meanwhile, and once the user has
// closed it the tool windows stand above the main window at once.
#include "tests/desktop/RunningProgram.h"

#include <thread>

namespace
{
namespace desktop = kovra::test::desktop;
using desktop::chooser;
using desktop::layout;
using desktop::Window;
} // namespace

TEST (UnderWindowManager, EveryChooserOfTheMainWindowIsInFrontWithTheKeysAndTheToolWindowsComeBackAfterIt)
{
    const std::pair<const char*, juce::Rectangle<int>> buttons[] = {
        { "session load", layout.presetLoad },
        { "session save", layout.presetSave },
        { "add", layout.add },
    };

    for (const auto& [what, button] : buttons)
    {
        SCOPED_TRACE (what);
        desktop::RunningProgram p (desktop::Tools::both, false);
        auto& d = p.display;
        const auto main = p.program.mainWindow();
        const auto editor = p.program.editorBounds();
        desktop::OtherProgramWindow otherProgram ({ editor.getRight() - 100, editor.getY() + 20, 500, 500 });
        p.click (layout.title.getCentre());
        ASSERT_TRUE (d.waitUntil ([&] { return d.isAbove (main, otherProgram.window()); })) << "the main window did not come up";

        p.click (button.getCentre());
        Window dialog = 0;
        ASSERT_TRUE (d.waitUntil ([&] { return (dialog = chooser (d)) != 0; })) << "the chooser did not open";

        const auto inFront = [&]
        {
            if (! d.isAbove (dialog, main))
                return ::testing::AssertionFailure() << "the chooser is behind the main window";
            for (auto tool : p.toolWindows)
                if (! d.isAbove (dialog, tool))
                    return ::testing::AssertionFailure() << "the chooser is behind " << d.nameOf (tool);
            return ::testing::AssertionSuccess();
        };
        const auto aboveOtherProgram = [&]
        {
            for (auto tool : p.toolWindows)
                if (! d.isAbove (tool, otherProgram.window()))
                    return ::testing::AssertionFailure() << d.nameOf (tool) << " dropped behind another program";
            return ::testing::AssertionSuccess();
        };

        EXPECT_TRUE (d.waitUntil ([&] { return bool (inFront()); })) << inFront();
        EXPECT_TRUE (d.waitUntil ([&] { return d.focusedWindow() == dialog; })) << "the chooser does not have the keys";
        EXPECT_TRUE (aboveOtherProgram());

        // A tool window asked for meanwhile does not come over the chooser.
        p.click (layout.about.getCentre());
        std::this_thread::sleep_for (std::chrono::milliseconds (500));
        EXPECT_TRUE (inFront()) << "after the about window was asked for";
        EXPECT_EQ (p.program.windowNamed ("About Kovra") != 0 && d.isViewable (p.program.windowNamed ("About Kovra")), false)
            << "the about window showed over the chooser";
        EXPECT_TRUE (aboveOtherProgram());

        // The user closes the chooser: at once, with no click, the tool windows stand above the
        // main window, and the window asked for meanwhile shows above it too.
        d.close (dialog);
        ASSERT_TRUE (d.waitUntil ([&] { return chooser (d) == 0; })) << "the chooser did not close";
        const auto about = p.program.waitForWindow ("About Kovra");
        ASSERT_NE (about, 0u) << "the window asked for during the chooser did not show";
        EXPECT_TRUE (d.waitUntil ([&] { return bool (p.toolsAbove()) && d.isAbove (about, main); })) << p.toolsAbove();
    }
}
