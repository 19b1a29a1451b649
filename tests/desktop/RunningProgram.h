#pragma once

#include "editor/logic/Layout.h"
#include "tests/desktop/Desktop.h"

#include <gtest/gtest.h>

namespace kovra::test::desktop
{
inline const auto layout = kovra::layout::computeMainLayout (kovra::layout::initialWidth, kovra::layout::initialHeight);

enum class Tools
{
    none,
    pads,
    both
};

/** The program with the tool windows asked for open beside the main window, overlapping its
    right edge, and the transport as asked. */
struct RunningProgram
{
    RunningProgram (Tools tools, bool playing)
    {
        if (program.mainWindow() == 0)
            throw std::runtime_error ("the program's window did not show");

        if (playing)
            click (layout.transportPlay.getCentre());

        const auto editor = program.editorBounds();
        auto top = editor.getY() + 40;
        const auto open = [&] (juce::Rectangle<int> button, const char* name)
        {
            click (button.getCentre());
            const auto window = program.waitForWindow (name);
            if (window == 0)
            {
                saveScreen (juce::String (name).replace ("/", "-") + " did not open");
                throw std::runtime_error (std::string (name) + " did not open");
            }
            // As a user drags it aside: once it has painted and the window manager has dealt
            // with all that the program asked of it.
            const juce::Point<int> aside { editor.getRight() - 30, top };
            if (! display.waitUntil ([&] { return display.showsContent (window); }) || ! display.waitForWindowManager())
                throw std::runtime_error (std::string (name) + " did not paint");
            display.move (window, aside);
            if (! display.waitUntil ([&] { return display.screenBoundsOf (window).getPosition() == aside; }))
            {
                saveScreen (juce::String (name).replace ("/", "-") + " did not go aside");
                throw std::runtime_error (std::string (name) + " did not go where it was moved");
            }
            top += display.screenBoundsOf (window).getHeight() + 40;
            toolWindows.push_back (window);
        };

        if (tools != Tools::none)
            open (layout.openMpc, "Kovra / MPC");
        if (tools == Tools::both)
            open (layout.openRingtracer, "Kovra / Ringtracer");
    }

    void click (juce::Point<int> inEditor) const { display.click (program.onScreen (inEditor)); }

    /** A picture of the program's windows as they show now, in the build folder. */
    void saveScreen (const juce::String& name) const
    {
        const auto around = program.editorBounds().expanded (450, 0).getIntersection ({ 0, 0, 2560, 1600 });
        juce::PNGImageFormat png;
        juce::FileOutputStream out (screenshotFolder().getChildFile (name + ".png"));
        out.setPosition (0);
        out.truncate();
        png.writeImageToStream (display.screenshot (around), out);
    }

    /** Every tool window stands above the main window in the window manager's list. */
    ::testing::AssertionResult toolsAbove() const
    {
        for (auto window : toolWindows)
            if (! display.isAbove (window, program.mainWindow()))
                return ::testing::AssertionFailure() << display.nameOf (window) << " is not above the main window";
        return ::testing::AssertionSuccess();
    }

    Window openList() const
    {
        const auto lists = program.lists();
        return lists.empty() ? 0 : lists.front();
    }

    Display display;
    Program program { display, juce::File::createTempFile ("home") };
    std::vector<Window> toolWindows;
};

/** The desktop's file chooser that shows now (the stand-in's window, named after the chooser's
    title), or 0. */
inline Window chooser (const Display& d)
{
    for (auto window : d.stacking())
        if (d.nameOf (window).rfind ("chooser", 0) == 0 && d.isViewable (window))
            return window;
    return 0;
}

} // namespace kovra::test::desktop
