// Stands in for the desktop's file chooser program in the tests that drive the shipped program:
// installed as "zenity" on the program's PATH, it is what the framework runs for a chooser. Like
// the real one it is another program's window, a dialog of the window named in WINDOWID, with
// the chooser's title; it waits until the user closes it and answers as a cancelled chooser
// does: nothing on its output, and exit code 1.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

int main (int argc, char** argv)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return 2;

    std::string title = "chooser";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp (argv[i], "--title=", 8) == 0)
            title = std::string ("chooser: ") + (argv[i] + 8);

    const auto owner = (Window) std::strtoul (std::getenv ("WINDOWID") != nullptr ? std::getenv ("WINDOWID") : "0", nullptr, 10);
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 500, 400, 0, 0,
                                             WhitePixel (display, DefaultScreen (display)));
    XStoreName (display, window, title.c_str());

    XWMHints hints {};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints (display, window, &hints);

    auto closeRequest = XInternAtom (display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols (display, window, &closeRequest, 1);

    auto dialogType = XInternAtom (display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty (display, window, XInternAtom (display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                     reinterpret_cast<unsigned char*> (&dialogType), 1);
    long pid = (long) getpid();
    XChangeProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<unsigned char*> (&pid), 1);
    if (owner != 0)
        XSetTransientForHint (display, window, owner);

    XMapWindow (display, window);
    XFlush (display);

    for (;;)
    {
        XEvent event {};
        XNextEvent (display, &event);
        if (event.type == ClientMessage && (Atom) event.xclient.data.l[0] == closeRequest)
            break;
    }

    XDestroyWindow (display, window);
    XCloseDisplay (display);
    return 1;
}
