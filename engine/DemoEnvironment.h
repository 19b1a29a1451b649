#pragma once

#include <juce_core/juce_core.h>

namespace kovra
{
/** Where the demo start-up looks: the home folder that holds the preference file, and the
    folder of the running module (the standalone executable or the plug-in's .so). */
struct DemoEnvironment
{
    juce::File home;
    juce::File moduleFolder;

    /** The real home folder and the folder of this module. */
    static DemoEnvironment current();
};
} // namespace kovra
