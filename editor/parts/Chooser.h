#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kovra
{
/** Launches a file chooser as the framework's launchAsync does. Where the framework draws the
    dialog itself (no system dialog on this desktop), a chooser of files opens with the keys in
    its file field: a name can be typed at once. */
void launchChooser (juce::FileChooser& chooser, int flags, std::function<void (const juce::FileChooser&)> done);

/** Puts the keys of a dialog the framework draws for a file chooser in its file field, now and
    whenever the dialog gets the focus back with nothing inside focused (the window manager
    focuses a new window only after it has shown it), and lets Escape there cancel the dialog as
    it does everywhere else in it. A field that takes no typing is left alone. */
void keysToFileField (juce::FileChooserDialogBox& dialog);
} // namespace kovra
