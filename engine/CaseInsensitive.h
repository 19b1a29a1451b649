#pragma once

#include <juce_core/juce_core.h>

/** Comparisons that ignore letter case. Linux file names and the framework's XML lookups are
    case-sensitive (the latter assert when only the case differs), so session documents and
    alias keys spell these out explicitly. */
namespace kovra
{
/** Orders strings without regard to case, so spellings that differ only in case share one key. */
struct CaseInsensitiveLess
{
    bool operator() (const juce::String& a, const juce::String& b) const noexcept
    {
        return a.compareIgnoreCase (b) < 0;
    }
};

/** True when the element's tag is name in any letter case. */
inline bool hasTagIgnoringCase (const juce::XmlElement& element, juce::StringRef name)
{
    return element.getTagName().equalsIgnoreCase (name);
}

/** The first child whose tag is name in any letter case, or null. */
inline const juce::XmlElement* firstChildIgnoringCase (const juce::XmlElement& parent, juce::StringRef name)
{
    for (const auto* child : parent.getChildIterator())
        if (hasTagIgnoringCase (*child, name))
            return child;
    return nullptr;
}

/** How deep our own walks over a session document go: sessions nest a few levels, and a
    document from outside must not exhaust the stack. */
constexpr int maxXmlVisitDepth = 64;
} // namespace kovra
