// The test framework comes first: the X headers define macros (Bool, None) that it uses as names.
#include <gtest/gtest.h>

// The X headers come with the framework's window-system declarations: the test reads what the
// window manager would read.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "tests/support/WindowRig.h"

using Access = EditorTestAccess;

namespace
{
::Window windowOf (juce::Component& c)
{
    return (::Window) (juce::pointer_sized_uint) c.getPeer()->getNativeHandle();
}

/** The window that window is a transient for (kept above by the window manager), or 0. */
::Window transientFor (::Window window)
{
    auto* x = juce::X11Symbols::getInstance();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;

    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window owner = 0;

    if (x->xGetWindowProperty (display, window, XA_WM_TRANSIENT_FOR, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data)
            == Success
        && data != nullptr)
    {
        if (type == XA_WINDOW && format == 32 && count == 1)
            owner = (::Window) *reinterpret_cast<long*> (data);
        x->xFree (data);
    }

    return owner;
}

/** What a host does when it docks the plug-in anew: the main window gets a new native window. */
void redock (juce::Component& editor)
{
    const auto style = editor.getPeer()->getStyleFlags();
    const auto before = windowOf (editor);
    editor.removeFromDesktop();
    editor.addToDesktop (style);
    kovra::test::pumpMessages (20);
    EXPECT_NE (windowOf (editor), before);
}
} // namespace

// A bare virtual display runs no window manager, so nothing here restacks windows on a click:
// what the test can see is the relation every window manager keeps a tool palette above by.
TEST (ToolWindowStacking, EachToolWindowIsATransientOfTheMainWindowAndStaysOneAfterAClickThere)
{
    kovra::test::WindowRig rig;
    rig.show();
    rig.tick();

    const std::pair<const char*, std::function<juce::DocumentWindow*()>> tools[] = {
        { "open_mpc", [&rig] { return Access::mpcWindow (*rig.editor); } },
        { "open_ringtracer", [&rig] { return Access::ringtracerWindow (*rig.editor); } },
        { "about", [&rig] { return Access::aboutWindow (*rig.editor); } },
        { "find_missing_files", [&rig] { return Access::missingFilesWindow (*rig.editor); } },
    };

    for (const auto& [opener, window] : tools)
    {
        SCOPED_TRACE (opener);
        rig.findAs<juce::Button> (opener)->triggerClick();
        kovra::test::pumpMessages (20);
        auto* tool = window();
        ASSERT_NE (tool, nullptr);
        ASSERT_TRUE (tool->isOnDesktop());

        EXPECT_EQ (transientFor (windowOf (*tool)), windowOf (*rig.editor));

        // A click in the main window (on its background, left of the lanes) changes nothing of it.
        rig.click ({ 5, 450 });
        kovra::test::pumpMessages (20);
        EXPECT_EQ (transientFor (windowOf (*tool)), windowOf (*rig.editor));
        EXPECT_TRUE (tool->isVisible());
        EXPECT_FALSE (tool->isAlwaysOnTop()) << "above its main window only, not above every program";

        // Open while the host docks the main window anew, it stays above the new window.
        redock (*rig.editor);
        EXPECT_EQ (transientFor (windowOf (*tool)), windowOf (*rig.editor));

        // Closed meanwhile and opened again, it is shown above the window it is opened from.
        tool->closeButtonPressed();
        redock (*rig.editor);
        rig.findAs<juce::Button> (opener)->triggerClick();
        kovra::test::pumpMessages (20);
        tool = window();
        ASSERT_NE (tool, nullptr);
        EXPECT_EQ (transientFor (windowOf (*tool)), windowOf (*rig.editor));
    }
}
