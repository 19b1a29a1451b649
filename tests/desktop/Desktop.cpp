/*
 * Drives and reads an X display under a window manager so that tests can use the shipped program
 * from outside. Display wraps one Xlib connection. It reads window properties and the window
 * manager's stacking list, fakes pointer and key input through XTest with pauses between steps,
 * and sends requests to the window manager as client messages to the root window. Program spawns
 * the standalone program with its own HOME and a PATH with an extra folder in front, and registers
 * itself with the Display so that waitUntil stops once it ends. OtherProgramWindow opens a second
 * connection, so its window belongs to another client. Queries keep no cache: each call asks the
 * server again.
 */
#include "tests/desktop/Desktop.h"

// Before the X headers, whose macros (Bool) clash with its names.
#include <gtest/gtest.h>

#include "editor/logic/Layout.h"
#include "tests/support/UserPlacement.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// Declared so the child can be given the test's own environment, with HOME and PATH replaced.
extern char** environ;

namespace kovra::test::desktop
{
namespace
{
::Display* x (void* connection)
{
    // The connection is kept as void* in the class, and every call casts it back here.
    return static_cast<::Display*> (connection);
}

void pause (int milliseconds)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
}

/** A hand holds a button or a key about this long. */
constexpr int heldMilliseconds = 90;
} // namespace

// With a null name, XOpenDisplay connects to the display named by the DISPLAY environment
// variable.
Display::Display() : connection (XOpenDisplay (nullptr))
{
    // Without a display nothing here can work, so construction fails at once.
    if (connection == nullptr)
        throw std::runtime_error ("no X display");

    // Windows come and go between a look at the tree and a look at one of them: a window that
    // has gone reads as empty, not as a fault of the test.
    XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
}

Display::~Display()
{
    XCloseDisplay (x (connection));
}

unsigned long Display::atom (const char* name) const
{
    return XInternAtom (x (connection), name, False);
}

// Reads at most 4096 items of the named property, of the given type. The result is empty when the
// property is missing, has another type or format, or the window has gone.
std::vector<unsigned long> Display::property (Window window, const char* name, unsigned long type) const
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;

    if (XGetWindowProperty (x (connection), window, atom (name), 0, 4096, False, type, &actualType, &format, &count, &after, &data) == Success
        && data != nullptr)
    {
        // For format 32, Xlib hands back each item in a long, so the buffer reads directly as
        // unsigned long.
        if (format == 32)
            items.assign (reinterpret_cast<unsigned long*> (data), reinterpret_cast<unsigned long*> (data) + count);
        XFree (data);
    }

    return items;
}

bool Display::hasWindowManager() const
{
    // A window manager that follows the desktop standard sets this property on the root window;
    // without it the list is empty.
    return ! property (DefaultRootWindow (x (connection)), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

std::vector<Window> Display::stacking() const
{
    return property (DefaultRootWindow (x (connection)), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

int Display::positionOf (Window window) const
{
    const auto order = stacking();
    const auto found = std::find (order.begin(), order.end(), window);
    // With stacking {A, B, C}, C gives 2, A gives 0, and a window that is not listed gives -1.
    return found != order.end() ? (int) (found - order.begin()) : -1;
}

bool Display::isAbove (Window upper, Window lower) const
{
    // A window missing from the list makes the answer false in either order, so a gone window is
    // never above or below anything.
    const auto up = positionOf (upper), low = positionOf (lower);
    return up >= 0 && low >= 0 && up > low;
}

std::string Display::nameOf (Window window) const
{
    // The framework writes the name in UTF-8, which XFetchName does not return.
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;

    // Any type is accepted, so a name stored as UTF8_STRING comes back as its raw bytes.
    if (XGetWindowProperty (x (connection), window, XA_WM_NAME, 0, 1024, False, AnyPropertyType, &actualType, &format, &count, &after, &data) == Success
        && data != nullptr)
    {
        if (format == 8)
            name.assign (reinterpret_cast<const char*> (data), count);
        XFree (data);
    }

    return name;
}

int Display::processOf (Window window) const
{
    const auto pid = property (window, "_NET_WM_PID", XA_CARDINAL);
    // The first cardinal of _NET_WM_PID, or 0 when the window never set it.
    return pid.empty() ? 0 : (int) pid.front();
}

juce::Rectangle<int> Display::screenBoundsOf (Window window) const
{
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (x (connection), window, &attributes) == 0)
        return {};

    int left = 0, top = 0;
    ::Window child = 0;
    // Translating the window's own origin to root coordinates gives the client area's place on the
    // screen. The attributes give its size without the frame.
    XTranslateCoordinates (x (connection), window, DefaultRootWindow (x (connection)), 0, 0, &left, &top, &child);
    return { left, top, attributes.width, attributes.height };
}

bool Display::isViewable (Window window) const
{
    XWindowAttributes attributes {};
    // IsViewable holds only when the window and all its ancestors are mapped.
    return XGetWindowAttributes (x (connection), window, &attributes) != 0 && attributes.map_state == IsViewable;
}

bool Display::showsContent (Window window) const
{
    // Grabs the screen at the window's place, so whatever stands on top there is what gets
    // counted.
    const auto shot = screenshot (screenBoundsOf (window));
    std::set<juce::uint32> colours;
    for (int py = 0; py < shot.getHeight(); ++py)
        for (int px = 0; px < shot.getWidth(); ++px)
            colours.insert (shot.getPixelAt (px, py).getARGB());
    // A blank window or a single fill gives one colour. The check asks for more than 8 distinct
    // ARGB values.
    return colours.size() > 8;
}

bool Display::isMinimised (Window window) const
{
    const auto state = property (window, "_NET_WM_STATE", XA_ATOM);
    return std::find (state.begin(), state.end(), atom ("_NET_WM_STATE_HIDDEN")) != state.end();
}

std::vector<Window> Display::managedWindowsOf (int pid) const
{
    std::vector<Window> windows;
    // Keeps the stacking order, bottom to top; each processOf costs a round trip to the server.
    for (auto window : stacking())
        if (processOf (window) == pid)
            windows.push_back (window);
    return windows;
}

std::vector<Window> Display::listsOf (int pid) const
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::vector<Window> lists;

    // Only the root's direct children are walked. A window manager does not reparent
    // override-redirect windows, so they sit there.
    if (XQueryTree (x (connection), DefaultRootWindow (x (connection)), &root, &parent, &children, &count) == 0)
        return lists;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        // Windows of 8 pixels or less on a side are left out. A list counts only if it carries the
        // process's _NET_WM_PID.
        if (XGetWindowAttributes (x (connection), children[i], &attributes) != 0 && attributes.override_redirect
            && attributes.map_state == IsViewable && attributes.width > 8 && attributes.height > 8
            && processOf (children[i]) == pid)
            lists.push_back (children[i]);
    }

    if (children != nullptr)
        XFree (children);
    return lists;
}

Window Display::focusedWindow() const
{
    ::Window focused = 0;
    int revert = 0;
    // The revert mode is read but not used.
    XGetInputFocus (x (connection), &focused, &revert);
    return focused;
}

void Display::click (juce::Point<int> screenPosition) const
{
    press (screenPosition);
    pause (heldMilliseconds);
    auto* d = x (connection);
    // A screen number of -1 means the pointer's current screen. The one-pixel drift happens while
    // the button is still held.
    XTestFakeMotionEvent (d, -1, screenPosition.x + 1, screenPosition.y, CurrentTime);
    // Flushing sends the events to the server before each pause; otherwise buffered events would
    // arrive together and the hand's timing would be lost.
    XFlush (d);
    release();
}

void Display::press (juce::Point<int> screenPosition) const
{
    auto* d = x (connection);
    XTestFakeMotionEvent (d, -1, screenPosition.x, screenPosition.y, CurrentTime);
    XFlush (d);
    // The motion gets 40 ms to be handled before the button goes down on that spot.
    pause (40);
    XTestFakeButtonEvent (d, Button1, True, CurrentTime);
    XFlush (d);
}

void Display::glide (juce::Point<int> screenPosition, int milliseconds) const
{
    auto* d = x (connection);
    ::Window root = 0, child = 0;
    int fromX = 0, fromY = 0, inWindowX = 0, inWindowY = 0;
    unsigned int buttons = 0;
    // The glide starts from wherever the server says the pointer is now.
    XQueryPointer (d, DefaultRootWindow (d), &root, &child, &fromX, &fromY, &inWindowX, &inWindowY, &buttons);

    // A motion about every 15 ms, as a hand's mouse reports.
    const int steps = std::max (1, milliseconds / 15);
    for (int step = 1; step <= steps; ++step)
    {
        pause (milliseconds / steps);
        // Multiplying before dividing keeps integer steps even. From x 100 to 200 in 20 steps,
        // step 1 lands on 105.
        XTestFakeMotionEvent (d, -1, fromX + (screenPosition.x - fromX) * step / steps, fromY + (screenPosition.y - fromY) * step / steps,
                              CurrentTime);
        XFlush (d);
    }
}

void Display::release() const
{
    auto* d = x (connection);
    pause (10);
    XTestFakeButtonEvent (d, Button1, False, CurrentTime);
    XFlush (d);
}

void Display::pressKey (const char* keyName) const
{
    auto* d = x (connection);
    const auto code = XKeysymToKeycode (d, XStringToKeysym (keyName));
    XTestFakeKeyEvent (d, code, True, CurrentTime);
    XFlush (d);
    pause (heldMilliseconds);
    XTestFakeKeyEvent (d, code, False, CurrentTime);
    XFlush (d);
}

void Display::askWindowManager (Window window, const char* request, std::initializer_list<long> data) const
{
    // Zero-initialised, so data items that are not given stay 0. Format 32 puts the items in
    // data.l in the order passed.
    XEvent message {};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = atom (request);
    message.xclient.format = 32;
    int i = 0;
    for (auto item : data)
        message.xclient.data.l[i++] = item;
    // Sent to the root with the substructure masks, which is how the desktop standard routes a
    // client message to the window manager.
    XSendEvent (x (connection), DefaultRootWindow (x (connection)), False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    XFlush (x (connection));
}

void Display::move (Window window, juce::Point<int> topLeft) const
{
    // The window manager places the frame so that the client area lands where asked
    // (static gravity), as a pager's move request does.
    askWindowManager (window, "_NET_MOVERESIZE_WINDOW", { StaticGravity | (1 << 8) | (1 << 9) | (2 << 12), topLeft.x, topLeft.y });
}

void Display::minimise (Window window) const
{
    // Xlib sends the window manager the standard request to iconify this window; the flush makes
    // it leave at once.
    XIconifyWindow (x (connection), window, DefaultScreen (x (connection)));
    XFlush (x (connection));
}

void Display::activate (Window window) const
{
    askWindowManager (window, "_NET_ACTIVE_WINDOW", { 2 }); // from a pager or task bar
}

void Display::close (Window window) const
{
    // A timestamp of 0 comes first, then source 2.
    askWindowManager (window, "_NET_CLOSE_WINDOW", { 0, 2 }); // from a pager or task bar
}

bool Display::waitForWindowManager() const
{
    // The window manager takes requests in the order the server passed them on: once it has
    // answered one about a window of the test's own, sent now, it has handled all before it.
    auto* d = x (connection);
    // A 1x1 window that is never mapped. It exists only so the window manager has something to
    // answer about.
    const auto asking = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, 1, 1, 0, 0, 0);
    askWindowManager (asking, "_NET_REQUEST_FRAME_EXTENTS", {});
    // The manager answers by setting _NET_FRAME_EXTENTS on the window. The default 20 s wait
    // bounds this check.
    const bool answered = waitUntil ([&] { return ! property (asking, "_NET_FRAME_EXTENTS", XA_CARDINAL).empty(); });
    XDestroyWindow (d, asking);
    XFlush (d);
    return answered;
}

OtherProgramWindow::OtherProgramWindow (juce::Rectangle<int> bounds) : connection (XOpenDisplay (nullptr))
{
    auto* d = x (connection);
    // Without a display, handle stays 0 and the destructor does nothing.
    if (d == nullptr)
        return;

    handle = XCreateSimpleWindow (d, DefaultRootWindow (d), bounds.getX(), bounds.getY(), (unsigned int) bounds.getWidth(),
                                  (unsigned int) bounds.getHeight(), 0, 0, WhitePixel (d, DefaultScreen (d)));
    XStoreName (d, handle, "another program");
    placeAsTheUserChose (d, handle, bounds);
    XMapWindow (d, handle);
    // XSync makes the server handle the create, the name and the map before the constructor
    // returns.
    XSync (d, False);
}

OtherProgramWindow::~OtherProgramWindow()
{
    if (auto* d = x (connection))
    {
        XDestroyWindow (d, handle);
        XCloseDisplay (d);
    }
}

juce::Image Display::screenshot (juce::Rectangle<int> area) const
{
    auto* d = x (connection);
    // The image is not cleared. It is returned as it stands if the grab fails.
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    auto* shot = XGetImage (d, DefaultRootWindow (d), area.getX(), area.getY(), (unsigned int) area.getWidth(),
                            (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    if (shot == nullptr)
        return image;

    for (int py = 0; py < area.getHeight(); ++py)
        for (int px = 0; px < area.getWidth(); ++px)
        {
            const auto pixel = XGetPixel (shot, px, py);
            // Red, green and blue are taken from bits 16–23, 8–15 and 0–7 of each pixel value.
            image.setPixelAt (px, py, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff),
                                                    (juce::uint8) (pixel & 0xff)));
        }

    XDestroyImage (shot);
    return image;
}

bool Display::waitUntil (const std::function<bool()>& done, int timeoutMilliseconds) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMilliseconds);
    for (;;)
    {
        // done() is asked before anything else, so a condition that already holds costs no pause.
        if (done())
            return true;
        for (const auto* program : programs)
            if (! program->isRunning())
                return done();
        if (std::chrono::steady_clock::now() > end)
            return false;
        // Polls about every 10 ms until the deadline.
        pause (10);
    }
}

Program::Program (const Display& d, const juce::File& home) : display (d)
{
    home.createDirectory();
    const auto program = standaloneProgram().getFullPathName().toStdString();
    const auto homeSetting = "HOME=" + home.getFullPathName().toStdString();

    const char* path = std::getenv ("PATH");
    // The extra folder comes first on PATH, so programs found by name there win. When PATH is
    // unset, /usr/bin:/bin follows it.
    std::vector<std::string> settings { homeSetting, std::string ("PATH=") + KOVRA_STAND_IN_FOLDER + ":" + (path != nullptr ? path : "/usr/bin:/bin") };
    for (auto** variable = environ; *variable != nullptr; ++variable)
        if (std::string (*variable).rfind ("HOME=", 0) != 0 && std::string (*variable).rfind ("PATH=", 0) != 0)
            settings.emplace_back (*variable);

    // The pointers point into the strings of settings, which outlives the spawn call.
    std::vector<char*> environment;
    for (auto& setting : settings)
        environment.push_back (setting.data());
    environment.push_back (nullptr);

    std::string programCopy = program;
    // argv takes non-const char*, so the path is copied into a string that can be written.
    char* arguments[] = { programCopy.data(), nullptr };
    pid_t child = 0;
    if (posix_spawn (&child, program.c_str(), nullptr, nullptr, arguments, environment.data()) != 0)
        throw std::runtime_error ("the program did not start: " + program);
    processId = (int) child;
    // Registered before the wait below, so a program that dies while starting stops that wait at
    // once.
    display.programs.push_back (this);

    // Of several matching windows, the last one in stacking order is kept. Start-up gets 60 s.
    display.waitUntil ([this]
                       {
                           // Once it has painted.
                           for (auto window : display.managedWindowsOf (processId))
                               if (display.nameOf (window) == "Kovra" && display.isViewable (window) && display.showsContent (window))
                                   main = window;
                           return main != 0;
                       },
                       60000);
    // Where the window stands once the window manager has dealt with all it was asked.
    if (main != 0 && ! display.waitForWindowManager())
        main = 0;
}

Program::~Program()
{
    // Removed first. While it is registered, waitUntil's isRunning check could reap the child
    // itself, and the waitpid in the lambda below would then never see it.
    display.programs.erase (std::find (display.programs.begin(), display.programs.end(), this));

    // A program that ended before the test was done fails the test with how it ended.
    if (! isRunning())
        ADD_FAILURE() << "the program " << ending();
    else
    {
        kill (processId, SIGTERM);
        int status = 0;
        // After SIGTERM the program gets 5 s to exit; then SIGKILL and a blocking wait reap it.
        if (! display.waitUntil ([this, &status] { return waitpid (processId, &status, WNOHANG) == processId; }, 5000))
        {
            kill (processId, SIGKILL);
            waitpid (processId, &status, 0);
        }
    }
}

bool Program::isRunning() const
{
    // Reaped here, or a program that crashed would linger as a zombie that a signal still reaches.
    int status = 0;
    // Once ended is set, waitpid is not called again, and the first answer is kept.
    if (ended.empty() && waitpid (processId, &status, WNOHANG) == processId)
    {
        if (WIFSIGNALED (status))
            ended = "was killed by signal " + std::to_string (WTERMSIG (status)) + " (" + strsignal (WTERMSIG (status)) + ")";
        else
            ended = "exited with status " + std::to_string (WEXITSTATUS (status));
    }
    return ended.empty();
}

std::string Program::ending() const
{
    // Called for its effect: if the process has just ended, this reaps it and fills in ended.
    isRunning();
    return ended;
}

Window Program::windowNamed (const std::string& name) const
{
    // Searches bottom to top, so the lowest window with the name wins.
    for (auto window : display.managedWindowsOf (processId))
        if (display.nameOf (window) == name)
            return window;
    return 0;
}

Window Program::waitForWindow (const std::string& name) const
{
    Window found = 0;
    display.waitUntil ([&]
                       {
                           found = windowNamed (name);
                           // If the wait times out, the last window found is still returned, even
                           // when it never became viewable.
                           return found != 0 && display.isViewable (found);
                       });
    return found;
}

juce::Rectangle<int> Program::editorBounds() const
{
    // The program's window draws its own title bar and a border of equal width on the other
    // three sides around the editor, which opens at its first size in a fresh home folder.
    const auto client = display.screenBoundsOf (main);
    // If the client area is 40 pixels wider than initialWidth, border is 20. The editor then
    // starts 20 in from the left and sits 20 above the bottom edge.
    const int border = (client.getWidth() - kovra::layout::initialWidth) / 2;
    return { client.getX() + border, client.getBottom() - border - kovra::layout::initialHeight, kovra::layout::initialWidth,
             kovra::layout::initialHeight };
}

juce::Point<int> Program::onScreen (juce::Point<int> inEditor) const
{
    // Adds the editor's top-left corner on the screen to the point.
    return editorBounds().getPosition() + inEditor;
}

juce::File standaloneProgram()
{
    return juce::File (KOVRA_STANDALONE_PROGRAM);
}

juce::File screenshotFolder()
{
    auto folder = juce::File (KOVRA_SCREENSHOT_FOLDER);
    // Created when missing, on every call.
    folder.createDirectory();
    return folder;
}
} // namespace kovra::test::desktop
