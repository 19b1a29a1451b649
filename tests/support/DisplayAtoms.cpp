// A bare virtual display runs no window manager, so the window-manager atoms that the
// framework only looks up (never creates) do not exist, and the first titled window dies with
// BadAtom. They are created here, before the framework connects, on a connection that stays
// open for the whole run: the server forgets atoms when its last client leaves.
//
// A server whose last client has just left resets, and a connection it accepted in that moment
// is closed unanswered: the open fails. A test that ended just before may have been that last
// client, so the open is tried again; once one holds, the server neither resets nor forgets,
// and the framework's own open, which is tried once, cannot meet a reset either.
#include "tests/support/DisplayAtoms.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <thread>
#include <utility>

namespace
{
struct DisplayAtoms
{
    DisplayAtoms()
    {
        auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (x11 == nullptr || std::getenv ("DISPLAY") == nullptr)
            return;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        using RootWindow = unsigned long (*) (void*);
        using DefaultScreen = int (*) (void*);
        using DisplaySize = int (*) (void*, int);
        const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        const auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
        const auto rootWindow = reinterpret_cast<RootWindow> (dlsym (x11, "XDefaultRootWindow"));
        const auto defaultScreen = reinterpret_cast<DefaultScreen> (dlsym (x11, "XDefaultScreen"));
        const auto displayWidth = reinterpret_cast<DisplaySize> (dlsym (x11, "XDisplayWidth"));
        const auto displayHeight = reinterpret_cast<DisplaySize> (dlsym (x11, "XDisplayHeight"));
        warpPointer = reinterpret_cast<WarpPointer> (dlsym (x11, "XWarpPointer"));
        sync = reinterpret_cast<Sync> (dlsym (x11, "XSync"));
        if (openDisplay == nullptr || internAtom == nullptr || rootWindow == nullptr || defaultScreen == nullptr
            || displayWidth == nullptr || displayHeight == nullptr || warpPointer == nullptr || sync == nullptr)
            return;

        for (int attempt = 0; attempt < 100 && (display = openDisplay (nullptr)) == nullptr; ++attempt)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        if (display == nullptr)
            return;

        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            internAtom (display, name, 0);

        const int screen = defaultScreen (display);
        root = rootWindow (display);
        farCorner = { displayWidth (display, screen) - 1, displayHeight (display, screen) - 1 };
    }

    void parkPointer() const
    {
        if (display == nullptr)
            return;
        warpPointer (display, 0, root, 0, 0, 0, 0, farCorner.first, farCorner.second);
        sync (display, 0);
    }

    using WarpPointer = int (*) (void*, unsigned long, unsigned long, int, int, unsigned int, unsigned int, int, int);
    using Sync = int (*) (void*, int);
    void* display = nullptr;
    WarpPointer warpPointer = nullptr;
    Sync sync = nullptr;
    unsigned long root = 0;
    std::pair<int, int> farCorner;
};

const DisplayAtoms displayAtoms;
} // namespace

void kovra::test::parkPointerInTheFarCorner()
{
    displayAtoms.parkPointer();
}
