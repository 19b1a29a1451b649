// The standalone program's Options menu as a hand meets it in the shipped program: a press on
// "Options" opens the menu at the pointer, its first item under it. Dragged onto an item and let
// go there, the press picks that item, as a menu does on any desktop; let go where it was made,
// however long it was held, it picks nothing and the menu stays open.
#include "tests/desktop/RunningProgram.h"

namespace
{
namespace desktop = kovra::test::desktop;

const std::string audioSettings = "Audio/MIDI Settings";

/** The centre of the framework's "Options" button, which its standalone window puts in its own
    title bar 8 pixels from the left, 6 from the top, 60 wide and 8 short of the bar's height. */
juce::Point<int> optionsButton (const desktop::RunningProgram& p)
{
    const auto client = p.display.screenBoundsOf (p.program.mainWindow());
    const auto editor = p.program.editorBounds();
    const int border = editor.getX() - client.getX();
    const int titleBar = editor.getY() - client.getY() - border;
    return { client.getX() + 8 + 30, client.getY() + 6 + (titleBar - 8) / 2 };
}

struct Gesture
{
    const char* what;
    /** How long the button is held. */
    int heldMilliseconds;
    /** Where the pointer goes while it is held: beside the spot where the press was made, or
        onto the first item of the menu (its items start a few pixels under the menu's top). */
    bool ontoTheFirstItem;
};
} // namespace

TEST (UnderWindowManager, TheOptionsMenuPicksTheItemAPressIsDraggedOntoAndNothingAClickLeaves)
{
    const Gesture gestures[] = {
        { "a click held 90 ms", 90, false },
        { "a click held 400 ms", 400, false },
        { "a press dragged onto \"Audio/MIDI Settings...\"", 600, true },
    };

    for (const auto& gesture : gestures)
    {
        SCOPED_TRACE (gesture.what);
        desktop::RunningProgram p (desktop::Tools::none, false);
        auto& d = p.display;
        const auto spot = optionsButton (p);

        d.press (spot);
        desktop::Window menu = 0;
        ASSERT_TRUE (d.waitUntil ([&] { return (menu = p.openList()) != 0; }, 5000)) << "the menu did not open";

        const auto bounds = d.screenBoundsOf (menu);
        const auto firstItem = juce::Point<int> (bounds.getCentreX(), bounds.getY() + 12);
        d.glide (gesture.ontoTheFirstItem ? firstItem : spot + juce::Point<int> (1, 0), gesture.heldMilliseconds);
        d.release();

        if (gesture.ontoTheFirstItem)
        {
            const auto settings = p.program.waitForWindow (audioSettings);
            ASSERT_NE (settings, 0u) << "the release over the item did not pick it";
            EXPECT_TRUE (d.waitUntil ([&] { return p.openList() == 0; })) << "the menu stayed open after the pick";

            d.close (settings);
            EXPECT_TRUE (d.waitUntil ([&] { return p.program.windowNamed (audioSettings) == 0; })) << "the settings did not close";
            continue;
        }

        // A key comes after the release: once Escape has closed the menu, the release has been
        // handled, and a pick would have opened the settings.
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        EXPECT_NE (p.openList(), 0u) << "the menu closed at the release";
        d.pressKey ("Escape");
        EXPECT_TRUE (d.waitUntil ([&] { return p.openList() == 0; })) << "Escape did not close the menu";
        EXPECT_EQ (p.program.waitForWindow (audioSettings, 1000), 0u) << "the release picked an item";
    }
}
