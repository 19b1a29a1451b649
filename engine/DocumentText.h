#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace kovra
{
/** Whether the framework's XML parser may be given this text from outside, and if not, why. The parser
    recurses once per nesting level and expands an internal DTD without limit, so the text
    must declare no DTD, use only the entities our own writer produces and nest no deeper
    than maxXmlVisitDepth below its root. One pass, without recursion, that follows the
    parser's own grammar, so it never sees less nesting than the parser would build. Every
    shape on which the parser would stop making progress is refused as well. */
juce::Result checkDocumentText (const juce::String& text);

/** checkDocumentText without the reason. */
bool isParsableDocumentText (const juce::String& text);

/** The text of a host state block in the framework's binary form, or empty: the text that
    getXmlFromBinary would hand straight to the parser, taken out so that it is checked first. */
juce::String binaryStateText (const void* data, int sizeInBytes);

/** The document in text, or null when the text fails isParsableDocumentText or does not parse. */
std::unique_ptr<juce::XmlElement> parseDocumentFromOutside (const juce::String& text);
} // namespace kovra
