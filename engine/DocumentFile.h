#pragma once

#include <juce_core/juce_core.h>

/** The files a session or preset document names, as the engine and the session files read them. */
namespace kovra
{
/** The file a path in a document names. A relative path is taken from the working directory,
    as a host that passes one expects; the File constructor would assert on it. */
inline juce::File documentFile (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace kovra
