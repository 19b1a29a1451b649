#pragma once

#include "engine/CaseInsensitive.h"

#include <juce_core/juce_core.h>

#include <functional>

/** The files a session or preset document names, as the engine and the session files read them. */
namespace kovra
{
/** The file a path in a document names. A relative path is taken from the working directory,
    as a host that passes one expects; the File constructor would assert on it. */
inline juce::File documentFile (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

/** Whether an element names a bank file or the kick by its path attribute. */
inline bool describesFile (const juce::XmlElement& e)
{
    return hasTagIgnoringCase (e, "File") || hasTagIgnoringCase (e, "Kick");
}

/** Calls visit for element and every element below it, depth first in document order. */
inline void visitElements (juce::XmlElement& element, const std::function<void (juce::XmlElement&)>& visit)
{
    std::function<void (juce::XmlElement&, int)> walk = [&] (juce::XmlElement& e, int depth)
    {
        visit (e);
        if (depth < maxXmlVisitDepth)
            for (auto* child : e.getChildIterator())
                walk (*child, depth + 1);
    };

    walk (element, 0);
}
} // namespace kovra
