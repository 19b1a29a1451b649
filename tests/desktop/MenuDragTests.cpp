// The standalone program's Options menu as a hand meets it in the shipped program: a press on
// "Options" opens the menu at the pointer, its first item under it. Dragged onto an item and let
// go there, the press picks that item, as a menu does on any desktop; let go where it was made,
// however long it was held and however late the program reads it, it picks nothing and the menu
// stays open.
#include "tests/desktop/RunningProgram.h"

#include <set>

namespace
{
namespace desktop = kovra::test::desktop;

const std::string audioSettings = "Audio/MIDI Settings";

/** The framework's "Options" button, which its standalone window puts in its own title bar 8
    pixels from the left, 6 from the top, 60 wide and 8 short of the bar's height. */
juce::Rectangle<int> optionsButton (const desktop::RunningProgram& p)
{
    const auto client = p.display.screenBoundsOf (p.program.mainWindow());
    const auto editor = p.program.editorBounds();
    const int border = editor.getX() - client.getX();
    const int titleBar = editor.getY() - client.getY() - border;
    return { client.getX() + 8, client.getY() + 6, 60, titleBar - 8 };
}

/** The button shows on the screen (its label drawn over its face). */
bool optionsButtonShows (const desktop::RunningProgram& p)
{
    const auto shot = p.display.screenshot (optionsButton (p));
    std::set<juce::uint32> colours;
    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
            colours.insert (shot.getPixelAt (x, y).getARGB());
    return colours.size() > 4;
}

/** Where the Options button shows once the program's window has painted and stays where it is:
    on a loaded machine the window has been seen to move once more after it showed. */
juce::Point<int> settledOptionsButton (const desktop::RunningProgram& p)
{
    auto seen = optionsButton (p);
    auto since = std::chrono::steady_clock::now();
    p.display.waitUntil ([&]
                         {
                             const auto now = optionsButton (p);
                             if (now != seen || ! optionsButtonShows (p))
                             {
                                 seen = now;
                                 since = std::chrono::steady_clock::now();
                             }
                             return std::chrono::steady_clock::now() - since > std::chrono::milliseconds (1000);
                         },
                         20000);
    return seen.getCentre();
}

struct Gesture
{
    const char* what;
    /** How long the button is held. */
    int heldMilliseconds;
    /** The press goes onto the first item of the menu once it shows; else it is let go a pixel
        beside where it was made. */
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

    desktop::RunningProgram p (desktop::Tools::none, false);
    auto& d = p.display;
    const auto spot = settledOptionsButton (p);
    ASSERT_TRUE (optionsButtonShows (p)) << "the Options button did not show";
    const auto menuShows = [&] { return p.openList() != 0; };

    for (const auto& gesture : gestures)
    {
        SCOPED_TRACE (gesture.what);
        d.press (spot);

        if (! gesture.ontoTheFirstItem)
        {
            // A click as a hand makes it, whenever the program gets to it.
            d.glide (spot + juce::Point<int> (1, 0), gesture.heldMilliseconds);
            d.release();
            ASSERT_TRUE (d.waitUntil (menuShows, 20000)) << "the menu did not open";

            // A key comes after the release: once Escape has closed the menu, the release has
            // been handled, and a pick would have opened the settings.
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
            EXPECT_TRUE (menuShows()) << "the menu closed at the release";
            d.pressKey ("Escape");
            ASSERT_TRUE (d.waitUntil ([&] { return ! menuShows(); }, 20000)) << "Escape did not close the menu";
            EXPECT_FALSE (d.waitUntil ([&] { return p.program.windowNamed (audioSettings) != 0; }, 1000)) << "the release picked an item";
            continue;
        }

        ASSERT_TRUE (d.waitUntil (menuShows, 20000)) << "the menu did not open";
        // Its items start a few pixels under its top.
        const auto menu = d.screenBoundsOf (p.openList());
        d.glide ({ menu.getCentreX(), menu.getY() + 12 }, gesture.heldMilliseconds);
        d.release();

        const auto settings = p.program.waitForWindow (audioSettings);
        ASSERT_NE (settings, 0u) << "the release over the item did not pick it";
        EXPECT_TRUE (d.waitUntil ([&] { return ! menuShows(); })) << "the menu stayed open after the pick";
        d.close (settings);
        EXPECT_TRUE (d.waitUntil ([&] { return p.program.windowNamed (audioSettings) == 0; }, 20000)) << "the settings did not close";
    }
}
