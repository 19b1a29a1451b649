#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** Texts and numbers of the main window's popups: free functions, checked without a window. */
namespace kovra::popups
{
using ProcessLauncher = std::function<bool (const juce::StringArray& arguments)>;

/** Starts a program from an argument list with no shell in between, detached from this
    process so that no finished child is ever left unreaped. */
bool launchProcess (const juce::StringArray& arguments);

/** Opens the existing folder that holds path in the file manager: "xdg-open" and the folder as
    one argument, so no character of a name can become a command. False when there is no such
    folder or nothing started. */
bool revealInFileManager (const juce::String& path, const ProcessLauncher& launch);

/** An alias longer than this is cut when typed; it ends up in every session and undo step. */
constexpr int maxAliasLength = 128;

/** Metronome slider text: "-inf dB" at -60 and below, a sign for positive values, one decimal. */
juce::String metronomeText (double decibels);
/** Gain of a popup decibel slider: 0 at -60 dB and below. */
float decibelsToGain (double decibels);
/** Popup decibel slider value of a gain: -60 for silence, never below -60. */
double gainToDecibels (double gain);

/** Length of the matrix's sliced window in bars. */
double windowBars (int matrixSlices, bool triplet, int portionCode);

/** The kick's start and end after moving one of them: they keep a gap of 0.1 percent. */
struct KickSpan
{
    float in = 0.0f, out = 100.0f;
};
KickSpan moveKickIn (KickSpan span, float in);
KickSpan moveKickOut (KickSpan span, float out);

/** A colour as the local presets store it: lower-case hexadecimal of the opaque colour. */
juce::String presetColourText (juce::Colour colour);
} // namespace kovra::popups
