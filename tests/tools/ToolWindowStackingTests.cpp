// The test framework comes first: the X headers define macros (Bool, None) that it uses as names.
#include <gtest/gtest.h>

// The X headers come with the framework's window-system declarations: the test reads what the
// window manager would read, and the stacking order the server keeps.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/parts/WindowStacking.h"
#include "tests/support/WindowManager.h"
#include "tests/support/WindowRig.h"
#include "tests/tools/ToolTestSupport.h"

using Access = EditorTestAccess;

namespace
{
::Window windowOf (juce::Component& c)
{
    return (::Window) (juce::pointer_sized_uint) c.getPeer()->getNativeHandle();
}

/** The window that window is a transient for (iconified with it by a window manager), or 0. */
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

/** The window group a window names in its hints, or 0. */
::Window groupOf (::Window window)
{
    auto* x = juce::X11Symbols::getInstance();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    ::Window group = 0;

    if (auto* hints = x->xGetWMHints (display, window))
    {
        if ((hints->flags & WindowGroupHint) != 0)
            group = hints->window_group;
        x->xFree (hints);
    }

    return group;
}

::Window rootWindow()
{
    auto* x = juce::X11Symbols::getInstance();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    return x->xRootWindow (display, x->xDefaultScreen (display));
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

/** Where a window stands among the desktop's windows, counted from the bottom (the server's
    order: the root's children, bottom to top). */
int stackPosition (::Window window)
{
    auto* x = juce::X11Symbols::getInstance();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    x->xSync (display, False);

    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    int position = -1;

    if (x->xQueryTree (display, x->xRootWindow (display, x->xDefaultScreen (display)), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
            if (children[i] == window)
                position = (int) i;
        if (children != nullptr)
            x->xFree (children);
    }

    return position;
}

int stackPosition (juce::Component& c)
{
    return stackPosition (windowOf (c));
}

/** What a window manager does to a window the user clicks or activates. */
void raiseAsAWindowManagerWould (juce::Component& c)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    XRaiseWindow (display, windowOf (c));
    XFlush (display);
}
} // namespace

// A bare virtual display runs no window manager: the test sees the relation a window manager
// iconifies by and the stacking order the program asks the server for.
TEST (ToolWindowStacking, EachToolWindowStandsAloneAndComesBackAboveTheMainWindowAtAClickThere)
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

        // A transient of the main window's group and of no window: a window manager keeps it
        // above the main window, and minimising it minimises it alone.
        EXPECT_EQ (transientFor (windowOf (*tool)), rootWindow()) << "owned by a window";
        EXPECT_EQ (groupOf (windowOf (*tool)), windowOf (*rig.editor));
        EXPECT_EQ (groupOf (windowOf (*rig.editor)), windowOf (*rig.editor));
        EXPECT_FALSE (tool->isAlwaysOnTop()) << "above its main window only, not above every program";
        EXPECT_GT (stackPosition (*tool), stackPosition (*rig.editor));

        // A click in the main window, which has the focus already, raises it; the tool
        // windows come back above it.
        rig.editor->grabKeyboardFocus();
        kovra::test::pumpMessages (20);
        raiseAsAWindowManagerWould (*rig.editor);
        ASSERT_LT (stackPosition (*tool), stackPosition (*rig.editor));
        rig.click ({ 5, 450 });
        kovra::test::pumpMessages (20);
        EXPECT_GT (stackPosition (*tool), stackPosition (*rig.editor)) << "after a click";
        EXPECT_TRUE (tool->isVisible());

        // Open while the host docks the main window anew, it stays above the new window.
        redock (*rig.editor);
        EXPECT_GT (stackPosition (*tool), stackPosition (*rig.editor));

        // Closed meanwhile and opened again, it is shown above the window it is opened from.
        tool->closeButtonPressed();
        redock (*rig.editor);
        rig.findAs<juce::Button> (opener)->triggerClick();
        kovra::test::pumpMessages (20);
        tool = window();
        ASSERT_NE (tool, nullptr);
        EXPECT_GT (stackPosition (*tool), stackPosition (*rig.editor));
    }

    // The focus leaves for the pad window and comes back when the main window is activated,
    // which raises it: the tool windows come back above it.
    auto& pads = *Access::mpcWindow (*rig.editor);
    pads.getContentComponent()->grabKeyboardFocus();
    kovra::test::pumpMessages (20);
    ASSERT_FALSE (rig.editor->hasKeyboardFocus (true));
    raiseAsAWindowManagerWould (*rig.editor);
    rig.editor->grabKeyboardFocus();
    kovra::test::pumpMessages (20);
    EXPECT_GT (stackPosition (pads), stackPosition (*rig.editor)) << "after an activation";
}

// Whatever dialog the program opens stays above the tool windows until it closes: a file
// chooser (run by another program where the system has one, so only the program knows it is
// open) and a modal window of the program's own (an alert, the audio settings). An open list is
// modal too, but no dialog.
TEST (ToolWindowStacking, ADialogOfTheProgramIsNeverCoveredByAToolWindow)
{
    kovra::test::WindowRig rig;
    rig.show();
    rig.tick();
    rig.findAs<juce::Button> ("open_mpc")->triggerClick();
    kovra::test::pumpMessages (20);
    auto& tool = *Access::mpcWindow (*rig.editor);
    ASSERT_GT (stackPosition (tool), stackPosition (*rig.editor));

    // The "add" chooser, through the window's seam: the dialog is up until it answers.
    std::function<void (const juce::Array<juce::File>&)> answer;
    Access::setFileChooserLauncher (*rig.editor, [&] (juce::FileChooser&, const juce::File&, int,
                                                      std::function<void (const juce::Array<juce::File>&)> done)
    {
        answer = std::move (done);
    });
    rig.click (rig.editor->getLocalArea (&Access::addButton (*rig.editor), Access::addButton (*rig.editor).getLocalBounds()).getCentre());
    ASSERT_TRUE (answer != nullptr);
    EXPECT_TRUE (kovra::WindowStacking::isDialogUp());
    answer ({});
    answer = nullptr;
    EXPECT_FALSE (kovra::WindowStacking::isDialogUp());

    // An open list of the main window.
    auto* box = rig.findAs<juce::ComboBox> ("launch_mode");
    ASSERT_NE (box, nullptr);
    rig.editor->grabKeyboardFocus();
    kovra::test::pumpMessages (20);
    // Whether a list opens at the first click is the window-manager tests' business; here it
    // only has to be open, so a loaded machine may need a second click, as a user would give.
    const auto listOpen = [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; };
    for (int click = 0; click < 3 && ! listOpen(); ++click)
    {
        rig.click (rig.editor->getLocalArea (box, box->getLocalBounds()).getCentre());
        kovra::test::pumpMessagesUntil (listOpen, 1000);
    }
    ASSERT_TRUE (listOpen());
    EXPECT_FALSE (kovra::WindowStacking::isDialogUp()) << "an open list counted as a dialog";
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    kovra::test::pumpMessages (20);

    // A modal window of the program's own on the desktop, as its dialogs are.
    juce::Component dialog;
    dialog.setSize (300, 200);
    dialog.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    dialog.setVisible (true);
    dialog.enterModalState (false);
    kovra::test::pumpMessages (20);
    rig.tick();
    EXPECT_TRUE (kovra::WindowStacking::isDialogUp());
    EXPECT_LT (stackPosition (tool), stackPosition (dialog));

    // Presses on the tool window and on the main window are blocked by the dialog and leave it
    // on top, and so does opening the tool again.
    kovra::test::PeerMouse toolMouse (tool.getPanel());
    toolMouse.down ({ 20, 20 });
    toolMouse.up ({ 20, 20 });
    rig.click ({ 5, 450 });
    rig.findAs<juce::Button> ("open_mpc")->triggerClick();
    kovra::test::pumpMessages (20);
    rig.tick();
    EXPECT_LT (stackPosition (tool), stackPosition (dialog));

    // A host docks the main window anew meanwhile: its new window comes up on top, and the
    // tool windows do not come over the dialog with it.
    redock (*rig.editor);
    rig.tick();
    EXPECT_LT (stackPosition (tool), stackPosition (dialog)) << "after a re-dock";

    // The main window is raised over the tools while the dialog shows; once the dialog has gone
    // they are above it again at once, with no click in between. A tool window asked for during
    // the dialog shows then.
    rig.findAs<juce::Button> ("about")->triggerClick();
    kovra::test::pumpMessages (20);
    raiseAsAWindowManagerWould (*rig.editor);
    ASSERT_LT (stackPosition (tool), stackPosition (*rig.editor));
    dialog.exitModalState (0);
    dialog.removeFromDesktop();
    kovra::test::pumpMessages (20);
    rig.tick();
    EXPECT_GT (stackPosition (tool), stackPosition (*rig.editor)) << "once the dialog has gone";
    auto* about = Access::aboutWindow (*rig.editor);
    ASSERT_NE (about, nullptr);
    EXPECT_TRUE (about->isVisible()) << "the window asked for during the dialog";

    // The user closes it; a later dialog comes and goes, and it stays closed.
    about->closeButtonPressed();
    {
        const auto token = kovra::WindowStacking::dialogOpened();
        rig.tick();
    }
    rig.tick();
    kovra::test::pumpMessages (20);
    EXPECT_FALSE (about->isVisible()) << "a window the user closed came back after a later dialog";
}

// An editor inside a host's window, as the plug-in wrapper puts it there, with no window manager
// to keep the order: the host raises its window, and a click in the plug-in brings the tool
// windows back above it.
TEST (ToolWindowStacking, InAHostsWindowTheToolWindowsComeBackAboveItAtAClickInThePlugin)
{
    kovra::test::wm::ForeignWindow host ({ 50, 50, 1200, 830 });
    kovra::test::WindowRig rig;
    auto& editor = rig.open();
    editor.setBounds (0, 0, 1200, 830);
    editor.addToDesktop (0, reinterpret_cast<void*> (host.window()));
    editor.setVisible (true);
    kovra::test::pumpMessages (20);
    rig.tick();

    rig.findAs<juce::Button> ("open_mpc")->triggerClick();
    kovra::test::pumpMessages (20);
    auto& tool = *Access::mpcWindow (editor);
    EXPECT_EQ (transientFor (windowOf (tool)), host.window()) << "a transient of the window that holds the plug-in";
    EXPECT_EQ (groupOf (windowOf (tool)), 0u) << "in the host's group, above all its windows";
    EXPECT_GT (stackPosition (tool), stackPosition (host.window()));

    host.raise();
    ASSERT_LT (stackPosition (tool), stackPosition (host.window()));
    rig.click ({ 5, 450 });
    kovra::test::pumpMessages (20);
    EXPECT_GT (stackPosition (tool), stackPosition (host.window())) << "after a click in the plug-in";
}

// A restack lifts only what stands below the main window, and leaves the tool windows in the
// order the user (or a window manager) gave them: moving a window that was in place would close
// a list that the same click opens.
TEST (ToolWindowStacking, ARestackLiftsOnlyWhatStandsBelowTheMainWindowAndKeepsTheToolWindowsOrder)
{
    kovra::test::WindowRig rig;
    rig.show();
    rig.tick();
    rig.findAs<juce::Button> ("open_mpc")->triggerClick();
    rig.findAs<juce::Button> ("open_ringtracer")->triggerClick();
    kovra::test::pumpMessages (20);
    auto& pads = *Access::mpcWindow (*rig.editor);
    auto& circle = *Access::ringtracerWindow (*rig.editor);
    ASSERT_LT (stackPosition (pads), stackPosition (circle)) << "the circle recorder, opened last, is in front";

    const auto before = std::make_pair (stackPosition (pads), stackPosition (circle));
    rig.click ({ 5, 450 });
    kovra::test::pumpMessages (20);
    EXPECT_EQ (std::make_pair (stackPosition (pads), stackPosition (circle)), before) << "a window in place was moved";

    raiseAsAWindowManagerWould (*rig.editor);
    rig.click ({ 5, 450 });
    kovra::test::pumpMessages (20);
    EXPECT_GT (stackPosition (pads), stackPosition (*rig.editor));
    EXPECT_GT (stackPosition (circle), stackPosition (*rig.editor));
    EXPECT_LT (stackPosition (pads), stackPosition (circle)) << "the tool windows' order changed";
}
