#pragma once

#include <juce_core/juce_core.h>

/** Every colour Kovra's windows paint with, as ARGB words grouped by the part that shows them.
    The look-and-feel, the editor's painting, the pure paint geometry and the tool windows all
    name their colours here, so a colour changes in one place; the header carries no
    look-and-feel, so code without components can include it. */
namespace kovra::palette
{
/** The main window's ground, its panels, and the accent that marks what is on or playing. */
namespace window
{
constexpr juce::uint32 background = 0xff101a27;
constexpr juce::uint32 panel = 0xff1a222d;
constexpr juce::uint32 accent = 0xff6ee7c3;
} // namespace window

namespace text
{
constexpr juce::uint32 light = 0xffe0e9f2;
constexpr juce::uint32 muted = 0xff8193a6;
} // namespace text

/** Capturing into the matrix or the lanes. */
namespace capture
{
constexpr juce::uint32 recording = 0xffffa500;
} // namespace capture
} // namespace kovra::palette
