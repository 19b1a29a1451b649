/*
 * Turns loaded bytes into session text and, for bytes or text that are not a session, builds the
 * sentence that refuses them. sessionTextOf hands the marked host-state form to binaryStateText,
 * returns nothing for binary data, and otherwise decodes UTF-8. notASessionMessage tries its
 * checks from the cheapest to parsing, and the first that matches names what the text is.
 */
#include "engine/SessionForms.h"

#include "engine/DocumentText.h"

#include <cstring>
#include <limits>

namespace kovra
{
const char* const binaryDataMessage = "Not loaded: the file holds binary data, not a Kovra session.";

std::optional<juce::String> sessionTextOf (const void* data, size_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes == 0)
        return juce::String();

    // Only the first int-max bytes are ever examined, because the framework's calls take an int
    // length.
    const auto size = (int) juce::jmin (sizeInBytes, (size_t) std::numeric_limits<int>::max());
    // Data that starts with the marker but is 8 bytes or shorter falls through to the text checks.
    if (size > 8 && std::memcmp (data, "VC2!", 4) == 0)
        return binaryStateText (data, size);

    const auto* bytes = static_cast<const char*> (data);
    // The zero-byte scan comes first because the UTF-8 check takes a length and could pass over a
    // zero byte.
    if (std::memchr (bytes, 0, (size_t) size) != nullptr || ! juce::CharPointer_UTF8::isValidString (bytes, size))
        return std::nullopt;

    return juce::String::fromUTF8 (bytes, size);
}

juce::String notASessionMessage (const juce::String& text)
{
    // The framework's string functions step over a UTF-8 lead byte and the bytes it announces
    // without looking, so text that is not valid UTF-8 is not touched by any of them.
    const auto* bytes = text.toRawUTF8();
    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) std::strlen (bytes)))
        return binaryDataMessage;

    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return "Not loaded: the file is empty or unreadable.";

    // Any other control character, such as 0x01, marks otherwise valid UTF-8 as binary.
    for (auto p = trimmed.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 && *p != '\t' && *p != '\r' && *p != '\n')
            return binaryDataMessage;

    if (trimmed.containsIgnoreCase ("<!doctype") || trimmed.containsIgnoreCase ("<!entity"))
        return "Not loaded: the document declares a DTD or entities, which a Kovra session never does.";

    // This runs before parseXML, so the parser only sees text that passed it.
    if (const auto check = checkDocumentText (trimmed); check.failed())
        return check.getErrorMessage().contains ("processing instruction")
                   ? "Not loaded: the document has a processing instruction before text inside an element, which a Kovra session never holds."
                   : "Not loaded: the document nests deeper or uses more entities than a Kovra session does.";

    if (const auto xml = juce::parseXML (trimmed))
        return "Not loaded: the file is an XML document with the root <" + xml->getTagName() + ">, not a Kovra session.";

    // Text that starts with '<' but did not parse is taken for damaged XML.
    if (trimmed.startsWithChar ('<'))
        return "Not loaded: the file is XML that is cut short or damaged, not a readable Kovra session.";

    return "Not loaded: the file is plain text, not a Kovra session.";
}
} // namespace kovra
