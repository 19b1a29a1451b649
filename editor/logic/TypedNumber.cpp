/*
 * Reads a box's text as a number. The unit is stripped first, then the silence words are taken.
 * After that, only digits around at most one point, after an optional sign, go on to the library's
 * parser.
 */
#include "editor/logic/TypedNumber.h"

#include <cmath>

namespace kovra::typed
{
std::optional<double> readNumber (const juce::String& text, const Box& box)
{
    auto t = text.trim();
    if (const auto unit = box.unit.trim(); unit.isNotEmpty() && t.endsWithIgnoreCase (unit))
        t = t.dropLastCharacters (unit.length()).trimEnd();

    if (box.silence.has_value() && (t.equalsIgnoreCase ("-inf") || t == juce::String::fromUTF8 ("-\xe2\x88\x9e")))
        return box.silence;

    const auto unsignedPart = t.startsWithChar ('-') || t.startsWithChar ('+') ? t.substring (1) : t;
    const auto whole = unsignedPart.upToFirstOccurrenceOf (".", false, false);
    const auto fraction = unsignedPart.fromFirstOccurrenceOf (".", false, false);

    // Empty halves mean a bare sign or point. In "1.2.3" the second point lands in the fraction,
    // which then fails the digit check.
    if (whole.length() + fraction.length() == 0 || ! whole.containsOnly ("0123456789")
        || ! fraction.containsOnly ("0123456789"))
        return std::nullopt;

    const double number = t.getDoubleValue();
    return std::isfinite (number) ? std::optional<double> (number) : std::nullopt;
}
} // namespace kovra::typed
