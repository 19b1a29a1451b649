// Lists of the main window as a user's hand meets them in the shipped program: its own process,
// under a window manager, with the tool windows up or not and the transport stopped or playing.
#include "tests/desktop/RunningProgram.h"

#include <thread>

namespace
{
namespace desktop = kovra::test::desktop;
using desktop::layout;
using desktop::RunningProgram;
using desktop::Tools;
using desktop::Window;

struct ListBox
{
    const char* name;
    juce::Rectangle<int> area;
};

/** Every list box of the main window. */
const ListBox listBoxes[] = {
    { "slices per bar", layout.slicesPerBar }, { "slices", layout.matrixSlices },     { "quantise", layout.mouseQuantize },
    { "loop bars", layout.fileLoopBars },     { "workspace", layout.workspaceBars }, { "launch", layout.launchMode },
};

/** The list is on the screen as drawn, items and all, not a blank or stale window: a picture of
    the desktop around it goes to the build folder. */
void expectTheListShows (const RunningProgram& p, Window list, const juce::String& when)
{
    EXPECT_TRUE (p.display.showsContent (list)) << "the list shows no items: " << when;

    p.saveScreen ("list " + when);
}

const char* const toolNames[] = { "no tool window", "the pad recorder", "both recorders" };

struct Way
{
    const char* name;
    std::function<void (RunningProgram&, const ListBox&, Window list)> close;
};

const Way ways[] = {
    { "Escape", [] (RunningProgram& p, const ListBox&, Window) { p.display.pressKey ("Escape"); } },
    { "its own box", [] (RunningProgram& p, const ListBox& box, Window) { p.click (box.area.getCentre()); } },
    { "a pick",
      [] (RunningProgram& p, const ListBox&, Window list)
      {
          // The first item: a list's items start a few pixels under its top edge.
          const auto bounds = p.display.screenBoundsOf (list);
          p.display.click ({ bounds.getCentreX(), bounds.getY() + 12 });
      } },
    { "a click elsewhere", [] (RunningProgram& p, const ListBox&, Window) { p.click (layout.title.getCentre()); } },
};
} // namespace

TEST (UnderWindowManager, TheDisplayHasAWindowManager)
{
    ASSERT_TRUE (desktop::Display().hasWindowManager()) << "run through scripts/with-window-manager.sh";
}

// However the last list closed, the next opens at the first click of a hand and stays open,
// and the tool windows stand above the main window all the while.
TEST (UnderWindowManager, EveryListOpensAtTheFirstClickWhateverToolWindowsAreUp)
{
    struct Row
    {
        Tools tools;
        bool playing;
        int listsPerWay;
    };
    const Row rows[] = {
        { Tools::none, false, 6 }, { Tools::pads, false, 6 }, { Tools::both, false, 20 },
        { Tools::none, true, 6 },  { Tools::pads, true, 6 },  { Tools::both, true, 20 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (toolNames[(int) row.tools]) + (row.playing ? ", playing" : ", stopped"));
        RunningProgram p (row.tools, row.playing);
        ASSERT_TRUE (p.toolsAbove());
        // A window that has not painted for a few seconds lets go of its picture: the first
        // list comes after the user left the mouse alone that long.
        std::this_thread::sleep_for (std::chrono::milliseconds (3500));

        for (const auto& way : ways)
        {
            SCOPED_TRACE (juce::String ("closed by ") + way.name);
            for (int i = 0; i < row.listsPerWay; ++i)
            {
                const auto& box = listBoxes[i % std::size (listBoxes)];
                SCOPED_TRACE (juce::String (box.name) + ", list " + juce::String (i));
                p.click (box.area.getCentre());

                if (! p.display.waitUntil ([&p] { return p.openList() != 0; }))
                {
                    p.saveScreen ("list did not open " + juce::String (toolNames[(int) row.tools]) + " " + way.name + " " + juce::String (i));
                    FAIL() << "the list did not open";
                }
                // A list the program closes as it opens is gone within a few frames.
                std::this_thread::sleep_for (std::chrono::milliseconds (300));
                const auto list = p.openList();
                ASSERT_NE (list, 0u) << "the list closed as it opened";
                ASSERT_TRUE (p.toolsAbove()) << "while the list shows";
                if (i == 0)
                    expectTheListShows (p, list, juce::String (toolNames[(int) row.tools]) + (row.playing ? " playing " : " stopped ") + way.name);

                way.close (p, box, list);
                ASSERT_TRUE (p.display.waitUntil ([&p] { return p.openList() == 0; })) << "the list did not close";
                ASSERT_TRUE (p.display.waitUntil ([&p] { return bool (p.toolsAbove()); })) << p.toolsAbove();
            }
        }
    }
}
