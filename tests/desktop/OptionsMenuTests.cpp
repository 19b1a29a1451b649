// The standalone program's Options menu, each item picked by a hand's click in the shipped
// program under a window manager: whatever the item opens, the user closes again, and the
// program still runs with its main window; a reset shows the program as it first came up.
#include "tests/desktop/RunningProgram.h"

#include <thread>

namespace
{
namespace desktop = kovra::test::desktop;
using desktop::layout;
using desktop::RunningProgram;
using desktop::Window;

/** The middle of the framework's Options button of the standalone window: 60 by 18 pixels, 8
    from the left and 6 from the top of the window's own 26-pixel title bar. */
juce::Point<int> optionsButton (const RunningProgram& p)
{
    return p.display.screenBoundsOf (p.program.mainWindow()).getPosition() + juce::Point<int> { 8 + 30, 6 + 9 };
}

/** The framework's own menu look: a 2-pixel border, items 22 pixels high (its 17-pixel font
    times 1.3) and separators 10; the menu holds an item, a separator, two items, a separator
    and an item. Each item's middle from the menu's top, in the order of the menu. */
constexpr int menuHeight = 2 + 22 + 10 + 22 + 22 + 10 + 22 + 2;
constexpr int itemMiddles[] = { 2 + 11, 2 + 22 + 10 + 11, 2 + 22 + 10 + 22 + 11, 2 + 22 + 10 + 22 + 22 + 10 + 11 };

/** A hand reads a menu before it picks from it; the framework takes no release in the first
    quarter second of a menu as a pick, so that the release of the press that opened it picks
    nothing. */
void readTheMenu()
{
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
}

/** Opens the Options menu and picks the item at index, as a hand does: a click on the button,
    then a click on the item. */
::testing::AssertionResult pick (RunningProgram& p, int index)
{
    auto& d = p.display;
    d.click (optionsButton (p));
    Window menu = 0;
    if (! d.waitUntil ([&] { return (menu = p.openList()) != 0; }))
        return ::testing::AssertionFailure() << "the Options menu did not open";

    const auto bounds = d.screenBoundsOf (menu);
    if (bounds.getHeight() != menuHeight)
        return ::testing::AssertionFailure() << "the Options menu is " << bounds.getHeight() << " pixels high, not " << menuHeight;

    readTheMenu();
    d.click ({ bounds.getX() + 40, bounds.getY() + itemMiddles[index] });
    if (! d.waitUntil ([&] { return p.openList() == 0; }))
        return ::testing::AssertionFailure() << "the Options menu did not close";
    return ::testing::AssertionSuccess();
}

/** The program runs with its main window, and answers a hand: the Options menu opens at a
    click and closes at the Escape key. */
::testing::AssertionResult stillRuns (RunningProgram& p)
{
    auto& d = p.display;
    const auto failure = [&p] (const char* what)
    {
        return ::testing::AssertionFailure() << what << (p.program.isRunning() ? "" : ": the program " + p.program.ending());
    };
    const auto main = p.program.mainWindow();
    if (! d.isViewable (main) || d.nameOf (main) != "Kovra")
        return failure ("the main window has gone");

    d.click (optionsButton (p));
    if (! d.waitUntil ([&] { return p.openList() != 0; }))
        return failure ("the Options menu did not open");
    d.pressKey ("Escape");
    if (! d.waitUntil ([&] { return p.openList() == 0; }))
        return failure ("the Options menu did not close");
    return p.program.isRunning() ? ::testing::AssertionSuccess() : failure ("after the Options menu closed");
}

/** A managed window of the desktop, another program's or ours, whose name is name, or 0. */
Window shownWindowNamed (const desktop::Display& d, const std::string& name)
{
    for (auto window : d.stacking())
        if (d.nameOf (window) == name && d.isViewable (window))
            return window;
    return 0;
}
} // namespace

// Each item that opens a window: the window comes up, the user closes it with its title bar's
// close button, and the program goes on with its main window.
TEST (UnderWindowManager, EachWindowOfTheOptionsMenuOpensAndClosesWithTheProgramStillRunning)
{
    struct Row
    {
        int item;
        const char* window;
    };
    const Row rows[] = {
        { 0, "Audio/MIDI Settings" },
        { 1, "chooser: Save current state" },
        { 2, "chooser: Load a saved state" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.window);
        RunningProgram p (desktop::Tools::none, false);
        auto& d = p.display;
        ASSERT_TRUE (pick (p, row.item));

        Window opened = 0;
        ASSERT_TRUE (d.waitUntil ([&] { return (opened = shownWindowNamed (d, row.window)) != 0; })) << "it did not open";
        d.close (opened);
        ASSERT_TRUE (d.waitUntil ([&] { return shownWindowNamed (d, row.window) == 0; })) << "it did not close";
        EXPECT_TRUE (stillRuns (p));
    }
}

// A reset puts the program back as it first came up, with its main window: the box the user
// changed shows what it showed then.
TEST (UnderWindowManager, ResetToDefaultStateShowsTheProgramAsItFirstCameUp)
{
    RunningProgram p (desktop::Tools::both, false);
    auto& d = p.display;
    const auto box = layout.slicesPerBar.translated (p.program.editorBounds().getX(), p.program.editorBounds().getY());
    const auto looksAsAtFirst = [&, first = d.screenshot (box)]
    {
        const auto now = d.screenshot (box);
        for (int y = 0; y < box.getHeight(); ++y)
            for (int x = 0; x < box.getWidth(); ++x)
                if (now.getPixelAt (x, y) != first.getPixelAt (x, y))
                    return false;
        return true;
    };

    // The user picks the other number of slices per bar, the first in the list.
    p.click (layout.slicesPerBar.getCentre());
    Window list = 0;
    ASSERT_TRUE (d.waitUntil ([&] { return (list = p.openList()) != 0; })) << "the list did not open";
    const auto items = d.screenBoundsOf (list);
    readTheMenu();
    d.click ({ items.getCentreX(), items.getY() + 12 });
    ASSERT_TRUE (d.waitUntil ([&] { return ! looksAsAtFirst(); })) << "the box does not show the pick";

    ASSERT_TRUE (pick (p, 3));
    EXPECT_TRUE (d.waitUntil (looksAsAtFirst)) << "the box does not show what it showed at first";
    EXPECT_TRUE (stillRuns (p));
}
