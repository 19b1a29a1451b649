// A bare virtual display runs no window manager, so the window-manager atoms that the
// framework only looks up (never creates) do not exist, and the first titled window dies with
// BadAtom. They are created here, before the framework connects, on a connection that stays
// open for the whole run: the server forgets atoms when its last client leaves.
#include <dlfcn.h>

#include <initializer_list>

namespace
{
struct DisplayAtoms
{
    DisplayAtoms()
    {
        auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (x11 == nullptr)
            return;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        const auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
        if (openDisplay == nullptr || internAtom == nullptr || (display = openDisplay (nullptr)) == nullptr)
            return;

        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            internAtom (display, name, 0);
    }

    void* display = nullptr;
};

const DisplayAtoms displayAtoms;
} // namespace
