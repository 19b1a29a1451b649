/*
 * Each function turns a value the refresh timer reads into the text or item list a control shows,
 * with no state between calls; the portion ids built here match portionChoiceId so the box can
 * select the playing portion.
 */
#include "editor/logic/RefreshText.h"

#include "engine/DocumentFile.h"

#include <cmath>

namespace kovra::refresh
{
juce::String fullPathName (const juce::String& path)
{
    if (path.isEmpty())
        return {};

    return kovra::documentFile (path).getFullPathName();
}

juce::String wavRamText (juce::int64 bytes)
{
    // Binary units: the GiB form starts at exactly 2^30 bytes, so 1073741823 bytes shows as
    // "1024.0 MiB".
    constexpr double gibibyte = 1073741824.0;
    constexpr double mebibyte = 1048576.0;
    const auto b = (double) bytes;

    if (b >= gibibyte)
        return "WAV RAM " + juce::String (b / gibibyte, 1) + " GiB";

    return "WAV RAM " + juce::String (b / mebibyte, 1) + " MiB";
}

juce::String repeatRateText (int row, bool triplet)
{
    static const char* const rates[] = { "64", "32", "16", "8", "4", "2" };
    // A row outside 0..5 is clamped onto the nearest label instead of reading past the table.
    return juce::String (rates[juce::jlimit (0, 5, row)]) + (triplet ? "T" : "");
}

std::vector<PortionChoice> portionChoices (int loopBars, double windowBars)
{
    std::vector<PortionChoice> choices;

    // No loop, or a window that is zero, negative or NaN, gives an empty list.
    if (loopBars <= 0 || ! (windowBars > 0.0))
        return choices;

    const double a = loopBars, b = windowBars;
    // The id counts in steps of h: half bars for a window under one bar, whole bars otherwise, so
    // a window of 2 bars over 4 gives "bars 1-2" id 1 and "bars 3-4" id 3.
    const double h = std::min (b, 1.0);

    for (double d = 0.0;; d += b)
    {
        juce::String text;

        if (b < 1.0)
            text = "half " + juce::String ((int) (2.0 * d + 1.0)) + "/" + juce::String (2 * loopBars);
        else if (b == 1.0)
            text = "section " + juce::String (d + 1.0) + "/" + juce::String (loopBars);
        else if (b > a)
            text = "bar 1 x" + juce::String (b / a);
        else
            text = "bars " + juce::String (d + 1.0) + "-" + juce::String (d + b);

        choices.push_back ({ (int) (d / h) + 1, text });

        // One item per window start until the next window would reach past the loop; a window
        // longer than the loop ("bar 1 x2") yields one item.
        if (! (a > d + b))
            break;
    }

    return choices;
}

int portionChoiceId (double selectedPortion, double windowBars)
{
    return (int) (selectedPortion / std::min (windowBars, 1.0)) + 1;
}

} // namespace kovra::refresh
