// Minimising, as a user does it from the title bars, in the shipped program under a window
// manager: a tool window goes alone; the main window takes the tool windows with it and brings
// them back above it.
#include "tests/desktop/RunningProgram.h"

namespace
{
namespace desktop = kovra::test::desktop;
} // namespace

TEST (UnderWindowManager, EachToolWindowMinimisesAloneAndTheMainWindowTakesThemAlong)
{
    desktop::RunningProgram p (desktop::Tools::both, false);
    auto& d = p.display;
    const auto main = p.program.mainWindow();
    const auto pads = p.toolWindows[0], circle = p.toolWindows[1];

    d.minimise (pads);
    ASSERT_TRUE (d.waitUntil ([&] { return d.isMinimised (pads); })) << "the pad recorder did not minimise";
    EXPECT_FALSE (d.isMinimised (main)) << "the main window went with it";
    EXPECT_FALSE (d.isMinimised (circle)) << "the other tool window went with it";

    d.activate (pads);
    ASSERT_TRUE (d.waitUntil ([&] { return ! d.isMinimised (pads); }));
    EXPECT_TRUE (d.waitUntil ([&] { return bool (p.toolsAbove()); }, 1000)) << p.toolsAbove();

    d.minimise (main);
    ASSERT_TRUE (d.waitUntil ([&] { return d.isMinimised (main); })) << "the main window did not minimise";
    for (auto tool : { pads, circle })
        EXPECT_TRUE (d.waitUntil ([&] { return ! d.isViewable (tool); }, 1000)) << d.nameOf (tool) << " stayed on the screen";

    d.activate (main);
    ASSERT_TRUE (d.waitUntil ([&] { return ! d.isMinimised (main); }));
    for (auto tool : { pads, circle })
        EXPECT_TRUE (d.waitUntil ([&] { return d.isViewable (tool); }, 1000)) << d.nameOf (tool) << " did not come back";
    EXPECT_TRUE (d.waitUntil ([&] { return bool (p.toolsAbove()); }, 1000)) << p.toolsAbove();
}
