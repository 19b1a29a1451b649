// Where a tool window of the shipped program shows again under a window manager: closed from
// its title bar and opened again with its button, it comes back where the user left it.
#include "tests/desktop/RunningProgram.h"

namespace
{
namespace desktop = kovra::test::desktop;
using desktop::layout;
} // namespace

TEST (UnderWindowManager, AToolWindowClosedAndOpenedAgainComesBackWhereTheUserLeftIt)
{
    struct Row
    {
        const char* name;
        juce::Rectangle<int> button;
        juce::Point<int> leftAt;
    };
    desktop::RunningProgram p (desktop::Tools::none, false);
    auto& d = p.display;
    // Places far from the middle of the editor, where the framework first puts them, and clear
    // of its buttons.
    const auto editor = p.program.editorBounds();
    const Row rows[] = {
        { "Kovra / MPC", layout.openMpc, { editor.getRight() + 20, editor.getY() - 300 } },
        { "Kovra / Ringtracer", layout.openRingtracer, { editor.getX() - 350, editor.getBottom() - 200 } },
        { "About Kovra", layout.about, { editor.getRight() + 20, editor.getBottom() - 300 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto at = [&] (desktop::Window window) { return d.screenBoundsOf (window).getPosition() == row.leftAt; };

        p.click (row.button.getCentre());
        const auto window = p.program.waitForWindow (row.name);
        ASSERT_NE (window, 0u) << "it did not open";
        ASSERT_TRUE (d.waitUntil ([&] { return d.showsContent (window); })) << "it did not paint";
        ASSERT_TRUE (d.waitForWindowManager());
        d.move (window, row.leftAt);
        ASSERT_TRUE (d.waitUntil ([&] { return at (window); })) << "it did not go where it was moved";

        d.close (window);
        ASSERT_TRUE (d.waitUntil ([&] { return ! d.isViewable (window) && d.positionOf (window) < 0; })) << "it did not close";

        p.click (row.button.getCentre());
        ASSERT_EQ (p.program.waitForWindow (row.name), window) << "it did not open again";
        // Where it shows, and where it still stands once it has painted and the window manager
        // has dealt with all that the program asked of it.
        EXPECT_TRUE (at (window)) << "it shows at " << d.screenBoundsOf (window).getPosition().toString();
        ASSERT_TRUE (d.waitUntil ([&] { return d.showsContent (window); })) << "it did not paint";
        ASSERT_TRUE (d.waitForWindowManager());
        EXPECT_TRUE (at (window)) << "it went to " << d.screenBoundsOf (window).getPosition().toString();
    }
}
