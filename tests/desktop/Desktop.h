#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <string>
#include <vector>

/** The desktop as a user meets it, for tests that drive the shipped program from outside: the
    program runs as its own process on a display that a window manager manages
    (scripts/with-window-manager.sh); input goes through the X server at a hand's pace; what
    shows is read from the server, the window manager's stacking list and the screen. Nothing
    here reaches into the program. */
namespace kovra::test::desktop
{
using Window = unsigned long;
class Program;

/** The test's own connection to the display. */
class Display
{
public:
    Display();
    ~Display();

    /** A window manager that follows the desktop standards manages the display. */
    bool hasWindowManager() const;

    /** The managed windows, bottom to top (the window manager's own list). */
    std::vector<Window> stacking() const;

    /** Where a window stands in stacking(), or -1 when the window manager does not list it. */
    int positionOf (Window) const;

    /** upper stands above lower in stacking(). */
    bool isAbove (Window upper, Window lower) const;

    /** The window's name, or "" once it has gone. */
    std::string nameOf (Window) const;

    /** The process that made the window (its _NET_WM_PID), or 0. */
    int processOf (Window) const;

    /** The window's client area on the screen; empty once it has gone. */
    juce::Rectangle<int> screenBoundsOf (Window) const;

    /** The window is mapped and viewable. */
    bool isViewable (Window) const;

    /** The window shows something drawn: more than a few colours, not a blank or one fill. */
    bool showsContent (Window) const;

    /** The window manager says the window is minimised. */
    bool isMinimised (Window) const;

    /** The windows of a process that the window manager manages, bottom to top. */
    std::vector<Window> managedWindowsOf (int pid) const;

    /** The lists and menus that show now: a process's viewable windows that the window manager
        does not manage (temporary, override-redirect), larger than a few pixels. */
    std::vector<Window> listsOf (int pid) const;

    /** The window that holds the keyboard focus. */
    Window focusedWindow() const;

    /** A hand's click: the pointer goes there, the button is held about 90 ms, the pointer
        drifts a pixel and the button is let go. */
    void click (juce::Point<int> screenPosition) const;

    /** A hand's press: the pointer goes there and the left button goes down. */
    void press (juce::Point<int> screenPosition) const;

    /** While a button is held, the pointer glides to a point at a hand's pace, taking about
        milliseconds to get there. */
    void glide (juce::Point<int> screenPosition, int milliseconds) const;

    /** The left button is let go where the pointer is. */
    void release() const;

    /** A hand's key: held about 90 ms. keyName is the X key name ("Escape"). */
    void pressKey (const char* keyName) const;

    /** Moves a managed window's client area to a point, as a user's drag of its title bar would. */
    void move (Window, juce::Point<int> topLeft) const;

    /** Asks the window manager to minimise a window, as its title bar's button does. */
    void minimise (Window) const;

    /** Asks the window manager to bring a window back and activate it, as a task bar does. */
    void activate (Window) const;

    /** Asks the window manager to close a window, as its title bar's close button does. */
    void close (Window) const;

    /** Waits until the window manager has handled every request that reached the server
        before this call, those of the program among them; false when it did not answer. */
    bool waitForWindowManager() const;

    /** The screen as it shows now. */
    juce::Image screenshot (juce::Rectangle<int> area) const;

    /** Waits until done() holds, or for at most timeoutMilliseconds; done()'s last answer. A
        program started on this display that has ended stops the wait at once: nothing it was
        to do can come any more. The deadline only bounds a wait that fails: a loaded machine
        stretches every answer of the server, the window manager and the program. */
    bool waitUntil (const std::function<bool()>& done, int timeoutMilliseconds = 20000) const;

    /** The raw connection, for tests that make windows of their own. */
    void* native() const { return connection; }

private:
    friend class Program;

    unsigned long atom (const char* name) const;
    /** Sends the window manager a request about a window, as a pager or a task bar does. */
    void askWindowManager (Window, const char* request, std::initializer_list<long> data) const;
    std::vector<unsigned long> property (Window, const char* name, unsigned long type) const;

    void* connection = nullptr;
    mutable std::vector<const Program*> programs;
};

/** A window of another program on the desktop, on a connection of its own. */
class OtherProgramWindow
{
public:
    explicit OtherProgramWindow (juce::Rectangle<int> bounds);
    ~OtherProgramWindow();

    Window window() const { return handle; }

private:
    void* connection = nullptr;
    Window handle = 0;
};

/** The shipped standalone program, started as its own process with a home folder of its own
    (so the user's settings stay out of it) and the demo session. The desktop's file chooser it
    runs is a stand-in that answers as a cancelled chooser once the user closes it. A program
    that ends before the test is done with it fails the test, saying how it ended. */
class Program
{
public:
    Program (const Display&, const juce::File& home);
    ~Program();

    int pid() const { return processId; }

    /** The program's main window, once it shows and has painted; 0 if it did not come up. */
    Window mainWindow() const { return main; }

    /** The program's managed window named name, or 0. */
    Window windowNamed (const std::string& name) const;

    /** Waits for the program's managed window named name to show; 0 when it did not. */
    Window waitForWindow (const std::string& name) const;

    /** The lists and menus of the program that show now. */
    std::vector<Window> lists() const { return display.listsOf (processId); }

    /** The editor's area on the screen: the client area of the main window below the
        program's own title bar. */
    juce::Rectangle<int> editorBounds() const;

    /** A point of the editor, in the editor's coordinates, on the screen. */
    juce::Point<int> onScreen (juce::Point<int> inEditor) const;

    /** The program has not ended; once it has, ending() says how. */
    bool isRunning() const;

    /** How the program ended ("exited with status 1", "was killed by signal 11 (Segmentation
        fault)"), or "" while it runs. */
    std::string ending() const;

private:
    const Display& display;
    int processId = 0;
    Window main = 0;
    mutable std::string ended;
};

/** The standalone program built with the tests. */
juce::File standaloneProgram();

/** Where screenshots go (a folder in the build tree). */
juce::File screenshotFolder();
} // namespace kovra::test::desktop
