#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kovra
{
/** Launches a file chooser as the framework's launchAsync does. Where the framework draws the
    dialog itself (no system dialog on this desktop), the dialog opens with the keys in its
    file field, as a system dialog does: a name, or a folder's path, can be typed at once, and
    Escape there cancels. In a folder chooser Return there chooses the folder typed (or, with
    nothing typed, the folder shown). */
void launchChooser (juce::FileChooser& chooser, int flags, std::function<void (const juce::FileChooser&)> done);
} // namespace kovra
