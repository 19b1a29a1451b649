#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** What a user types into a number box, read the same way by every box of the windows. */
namespace kovra::typed
{
/** How one box reads its text. */
struct Box
{
    /** The unit the box shows after its values ("dB", " BPM"); accepted after a number, in any
        letter case. */
    juce::String unit;
    /** For a box that shows silence as "-inf dB": the number that "-inf" (in any letter case)
        or a minus and the infinity sign stand for, with or without the unit. */
    std::optional<double> silence;
};

/** The number typed into box: a plain decimal with an optional sign, optionally followed by
    the box's unit ("128", "-3.5", "+6 dB", ".5"). Nothing for any other text, so that the box
    keeps its value: "abc", "nan", "1e9", "12abc", "1,5", a blank, a number too large to be
    finite, "inf", "+inf" or "info", and "-inf" where the box shows no silence. */
std::optional<double> readNumber (const juce::String& text, const Box& box);
} // namespace kovra::typed
