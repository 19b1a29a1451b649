#pragma once

#include <dlfcn.h>

namespace kovra
{
/** A call of the X library that the framework does not wrap. The framework loads the library at
    run time and the program does not link it, so the call is looked up in the copy already
    loaded; null when there is none (no display). */
template <typename Function>
Function xLibraryCall (const char* name)
{
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    return x11 != nullptr ? reinterpret_cast<Function> (dlsym (x11, name)) : nullptr;
}
} // namespace kovra
