#include "editor/logic/PopupValues.h"

#include "engine/Grid.h"
#include "engine/PortionCode.h"

#include <cmath>

namespace kovra::popups
{
bool launchProcess (const juce::StringArray& arguments)
{
    // setsid starts the program in a session of its own and exits at once, so the program is
    // never our child and leaves nothing to reap, however long it runs; setsid itself is
    // reaped here by the wait.
    juce::StringArray detached { "setsid", "--fork" };
    detached.addArray (arguments);
    juce::ChildProcess starter;
    return starter.start (detached, 0) && starter.waitForProcessToFinish (2000);
}

bool revealInFileManager (const juce::String& path, const ProcessLauncher& launch)
{
    if (launch == nullptr || path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;

    const auto folder = juce::File (path).getParentDirectory();

    if (! folder.isDirectory())
        return false;

    return launch (juce::StringArray { "xdg-open", folder.getFullPathName() });
}

juce::String metronomeText (double decibels)
{
    if (decibels <= -60.0)
        return "-inf dB";

    return (decibels > 0.0 ? "+" : "") + juce::String (decibels, 1) + " dB";
}

float decibelsToGain (double decibels)
{
    return decibels <= -60.0 ? 0.0f : (float) std::pow (10.0, decibels * 0.05);
}

double gainToDecibels (double gain)
{
    return gain > 0.0 ? juce::jmax (-60.0, 20.0 * std::log10 (gain)) : -60.0;
}

double windowBars (int matrixSlices, bool triplet, int portionCode)
{
    return matrixSlices / (double) kovra::grid::slicesPerBar (triplet, kovra::portionCodeHalfGrid (portionCode));
}

KickSpan moveKickIn (KickSpan span, float in)
{
    span.in = juce::jmin (span.out - 0.1f, in);
    return span;
}

KickSpan moveKickOut (KickSpan span, float out)
{
    span.out = juce::jmax (span.in + 0.1f, out);
    return span;
}

juce::String presetColourText (juce::Colour colour)
{
    return juce::String::toHexString ((int) colour.withAlpha ((juce::uint8) 0xff).getARGB());
}
} // namespace kovra::popups
