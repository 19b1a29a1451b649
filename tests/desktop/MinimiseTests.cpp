// Minimising, as a user does it from the title bars, in the shipped program under a window
// manager: a tool window goes alone; the main window takes the tool windows with it and brings
// back those that were showing.
#include "tests/desktop/RunningProgram.h"

namespace
{
namespace desktop = kovra::test::desktop;
using desktop::layout;
using desktop::Window;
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
    EXPECT_TRUE (d.waitUntil ([&] { return bool (p.toolsAbove()); })) << p.toolsAbove();

    d.minimise (main);
    ASSERT_TRUE (d.waitUntil ([&] { return d.isMinimised (main); })) << "the main window did not minimise";
    for (auto tool : { pads, circle })
        EXPECT_TRUE (d.waitUntil ([&] { return ! d.isViewable (tool); })) << d.nameOf (tool) << " stayed on the screen";

    d.activate (main);
    ASSERT_TRUE (d.waitUntil ([&] { return ! d.isMinimised (main); }));
    for (auto tool : { pads, circle })
        EXPECT_TRUE (d.waitUntil ([&] { return d.isViewable (tool); })) << d.nameOf (tool) << " did not come back";
    EXPECT_TRUE (d.waitUntil ([&] { return bool (p.toolsAbove()); })) << p.toolsAbove();
}

// While a chooser is up the tool windows are no transients of the main window, so the window
// manager leaves them alone when the main window is minimised and restored: the program takes
// them along and brings them back itself.
TEST (UnderWindowManager, WhileAChooserIsUpTheProgramItselfTakesTheToolWindowsAlongAndBringsThemBack)
{
    desktop::RunningProgram p (desktop::Tools::both, false);
    auto& d = p.display;
    const auto main = p.program.mainWindow();
    p.click (layout.presetLoad.getCentre());
    Window dialog = 0;
    ASSERT_TRUE (d.waitUntil ([&] { return (dialog = desktop::chooser (d)) != 0; })) << "the chooser did not open";

    d.minimise (main);
    ASSERT_TRUE (d.waitUntil ([&] { return d.isMinimised (main); })) << "the main window did not minimise";
    for (auto tool : p.toolWindows)
        EXPECT_TRUE (d.waitUntil ([&] { return ! d.isViewable (tool); })) << d.nameOf (tool) << " stayed on the screen";

    d.activate (main);
    ASSERT_TRUE (d.waitUntil ([&] { return ! d.isMinimised (main); }));
    for (auto tool : p.toolWindows)
        EXPECT_TRUE (d.waitUntil ([&] { return d.isViewable (tool); })) << d.nameOf (tool) << " did not come back";
    EXPECT_TRUE (d.waitUntil ([&] { return bool (p.toolsAbove()); })) << p.toolsAbove();

    d.close (dialog);
    ASSERT_TRUE (d.waitUntil ([&] { return desktop::chooser (d) == 0; })) << "the chooser did not close";
}

// A tool window that the user closes while the main window is minimised (from a task bar or a
// pager) leaves the task bar and stays closed when the main window comes back; the other comes
// back, and each close button still closes its window.
TEST (UnderWindowManager, TheMainWindowBringsBackOnlyTheToolWindowsNotClosedMeanwhile)
{
    desktop::RunningProgram p (desktop::Tools::both, false);
    auto& d = p.display;
    const auto main = p.program.mainWindow();
    const auto pads = p.toolWindows[0], circle = p.toolWindows[1];

    d.minimise (main);
    ASSERT_TRUE (d.waitUntil ([&] { return d.isMinimised (main); })) << "the main window did not minimise";
    for (auto tool : { pads, circle })
        ASSERT_TRUE (d.waitUntil ([&] { return ! d.isViewable (tool); })) << d.nameOf (tool) << " stayed on the screen";

    d.close (pads);
    EXPECT_TRUE (d.waitUntil ([&] { return d.positionOf (pads) < 0; })) << "the closed pad recorder is still in the task bar";

    d.activate (main);
    ASSERT_TRUE (d.waitUntil ([&] { return ! d.isMinimised (main); }));
    ASSERT_TRUE (d.waitUntil ([&] { return d.isViewable (circle); })) << "the ring tracer did not come back";

    // Once the window manager has let go of the closed ring tracer, it has handled whatever the
    // main window's return asked for the pad recorder before.
    d.close (circle);
    EXPECT_TRUE (d.waitUntil ([&] { return ! d.isViewable (circle) && d.positionOf (circle) < 0; }))
        << "the ring tracer's close button did not close it";
    EXPECT_FALSE (d.isViewable (pads)) << "the closed pad recorder came back";

    p.click (layout.openMpc.getCentre());
    ASSERT_TRUE (d.waitUntil ([&] { return d.isViewable (pads); })) << "the pad recorder did not open again";
    d.close (pads);
    EXPECT_TRUE (d.waitUntil ([&] { return ! d.isViewable (pads); })) << "the pad recorder's close button did not close it";
}
