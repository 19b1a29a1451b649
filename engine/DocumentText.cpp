#include "engine/DocumentText.h"
#include "engine/CaseInsensitive.h"

#include <cstring>

namespace
{
using Chars = juce::String::CharPointerType;

/** The parser's own test for a character of a tag or attribute name. */
bool isNameChar (juce::juce_wchar c) noexcept
{
    static const juce::uint32 asciiNameChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };

    if (c >= 0 && c < 160)
        return (asciiNameChars[c >> 5] & (1u << (c & 31))) != 0;

    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

bool startsWith (Chars p, const char* token) noexcept
{
    return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (token), (int) std::strlen (token)) == 0;
}

/** What reading an element's start tag gave the parser: no element at all, an element without
    children, one whose children follow, or the end of its input (which ends the whole parse). */
enum class StartTag { none, empty, open, end };

/** Walks the text as the framework's parser reads it, keeping the parser's recursion as a
    counter. Each step mirrors one branch of the parser; where the parser stops reading
    (out of input), the walk stops too. */
class NestingWalk
{
public:
    explicit NestingWalk (const juce::String& text) : p (text.getCharPointer()) {}

    /** Why the parser may not be given the text, or empty when it may. */
    juce::String problem()
    {
        const bool tooDeep = ! staysWithinLimits();

        if (refusal.isEmpty() && tooDeep)
            return "it nests deeper than " + juce::String (kovra::maxXmlVisitDepth) + " levels below its root";

        return refusal;
    }

private:
    Chars p;
    bool outOfData = false;
    juce::String refusal;

    void refuse (const char* reason)
    {
        refusal = reason;
        outOfData = true;
    }

    bool staysWithinLimits()
    {
        skipSpace();
        int depth = 0;

        while (! outOfData)
        {
            switch (readStartTag())
            {
                case StartTag::end:
                    return true;
                case StartTag::none:
                    // No element where a child was due: the parser closes the parent instead.
                    if (--depth <= 0)
                        return true;
                    break;
                case StartTag::empty:
                    if (depth == 0)
                        return true;
                    break;
                case StartTag::open:
                    if (++depth > kovra::maxXmlVisitDepth + 1)
                        return false;
                    break;
            }

            if (refusal.isNotEmpty() || ! moveToNextChild (depth))
                return true;
        }

        return true;
    }

    /** White space, comments and processing instructions, as the parser skips them. */
    void skipSpace()
    {
        for (;;)
        {
            p.incrementToEndOfWhitespace();

            if (p.isEmpty())
            {
                outOfData = true;
                return;
            }

            const bool comment = startsWith (p, "<!--");
            if (! comment && ! startsWith (p, "<?"))
                return;

            p += comment ? 4 : 2;
            const auto close = p.indexOf (juce::CharPointer_ASCII (comment ? "-->" : "?>"));
            if (close < 0)
            {
                outOfData = true;
                return;
            }
            p += close + (comment ? 3 : 2);
        }
    }

    juce::juce_wchar nextChar() noexcept
    {
        const auto c = p.getAndAdvance();
        if (c == 0)
        {
            outOfData = true;
            --p;
        }
        return c;
    }

    /** Skips an entity at '&'. Our writer produces only the five named ones and decimal
        character references; the parser would read any other name up to the next ';' and
        parse a name that starts with '<' as elements, so anything else is refused. */
    void skipEntity()
    {
        ++p;

        for (const char* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            const auto length = (int) std::strlen (name);
            if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), length) == 0)
            {
                p += length;
                return;
            }
        }

        int digits = 0;
        if (*p == '#')
            for (++p; *p >= '0' && *p <= '9'; ++p)
                ++digits;

        if (digits == 0 || digits > 12 || *p != ';')
        {
            refuse ("it uses an entity other than the named ones and decimal character references");
            return;
        }
        ++p;
    }

    /** A quoted attribute value, from its opening quote. */
    void skipQuoted()
    {
        const auto quote = nextChar();

        while (! outOfData)
        {
            if (*p == quote)
            {
                ++p;
                return;
            }

            if (*p == '&')
                skipEntity();
            else if (*p == 0)
                outOfData = true;
            else
                ++p;
        }
    }

    StartTag readStartTag()
    {
        skipSpace();
        if (outOfData)
            return StartTag::end;
        if (*p != '<')
            return StartTag::none;

        ++p;
        if (! isNameChar (*p))
        {
            skipSpace();
            if (outOfData)
                return StartTag::end;
            if (! isNameChar (*p))
                return StartTag::none;
        }

        while (isNameChar (*p))
            ++p;

        for (;;)
        {
            skipSpace();
            if (outOfData)
                return StartTag::end;

            if (startsWith (p, "/>"))
            {
                p += 2;
                return StartTag::empty;
            }

            if (*p == '>')
            {
                ++p;
                return StartTag::open;
            }

            // Anything but an attribute ends the element without children, as in the parser.
            if (! isNameChar (*p))
                return StartTag::empty;

            while (isNameChar (*p))
                ++p;

            skipSpace();
            if (nextChar() != '=')
                return outOfData ? StartTag::end : StartTag::empty;

            skipSpace();
            if (*p != '"' && *p != '\'')
                return outOfData ? StartTag::end : StartTag::empty;

            skipQuoted();
            if (outOfData)
                return StartTag::end;
        }
    }

    /** Text between tags, up to the next tag. */
    void skipCharacters()
    {
        while (! outOfData)
        {
            if (*p == '<')
            {
                if (! startsWith (p, "<!--"))
                    return;

                p += 4;
                const auto close = p.indexOf (juce::CharPointer_ASCII ("-->"));
                if (close < 0)
                    outOfData = true;
                else
                    p += close + 3;
            }
            else if (*p == '&')
            {
                skipEntity();
            }
            else if (*p == 0)
            {
                outOfData = true;
            }
            else
            {
                ++p;
            }
        }
    }

    /** Reads the children of the innermost open element up to the start of the next child
        element; false when the parse ends first. */
    bool moveToNextChild (int& depth)
    {
        for (;;)
        {
            const auto before = p;
            skipSpace();
            if (outOfData)
                return false;

            if (*p != '<')
            {
                // The parser reads text from before the skipped space, and its text reader stops
                // at once at a processing instruction: it would come back here forever.
                p = before;
                skipCharacters();
                if (p == before)
                    refuse ("it has a processing instruction before text inside an element");
                if (outOfData)
                    return false;
                continue;
            }

            if (p[1] == '/')
            {
                // Without a '>' the parser stays here, so every open element closes on it.
                const auto close = p.indexOf ((juce::juce_wchar) '>');
                if (close < 0)
                    return false;
                p += close + 1;
                if (--depth == 0)
                    return false;
                continue;
            }

            if (p[1] == '!' && startsWith (p + 2, "[CDATA["))
            {
                p += 9;
                const auto close = p.indexOf (juce::CharPointer_ASCII ("]]>"));
                if (close < 0)
                    return false;
                p += close + 3;
                continue;
            }

            return true;
        }
    }
};
} // namespace

namespace kovra
{
juce::Result checkDocumentText (const juce::String& text)
{
    // The framework steps over a UTF-8 lead byte and the bytes it announces without looking at
    // them, so a malformed sequence at the end would walk this check and the parser past it.
    const auto* bytes = text.toRawUTF8();
    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) std::strlen (bytes)))
        return juce::Result::fail ("it is not valid UTF-8");

    if (text.containsIgnoreCase ("<!doctype") || text.containsIgnoreCase ("<!entity"))
        return juce::Result::fail ("it declares a DTD or an entity");

    const auto problem = NestingWalk (text).problem();
    return problem.isEmpty() ? juce::Result::ok() : juce::Result::fail (problem);
}

bool isParsableDocumentText (const juce::String& text)
{
    return checkDocumentText (text).wasOk();
}

juce::String binaryStateText (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || std::memcmp (data, "VC2!", 4) != 0)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, length));
}

std::unique_ptr<juce::XmlElement> parseDocumentFromOutside (const juce::String& text)
{
    if (! isParsableDocumentText (text))
        return {};

    return juce::parseXML (text);
}
} // namespace kovra
