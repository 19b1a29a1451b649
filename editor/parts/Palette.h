#pragma once

#include <juce_core/juce_core.h>

/** The colours Kovra's windows paint with, as ARGB words grouped by the part that shows them.
    The look-and-feel, the editor's painting, the pure paint geometry and the tool windows all
    name their colours here, so a colour changes in one place; the header carries no
    look-and-feel, so code without components can include it. Translucent shades are these
    colours with an alpha byte of their own, given where they are painted. */
namespace kovra::palette
{
/** The main window's ground, its panels, and the accent that marks what is on or playing. */
namespace window
{
constexpr juce::uint32 background = 0xff101a27;
constexpr juce::uint32 panel = 0xff1a222d;
constexpr juce::uint32 accent = 0xff6ee7c3;
/** The waveform's outline and the connectors from it to the file list and the matrix. */
constexpr juce::uint32 outline = 0xff89939f;
/** The line under an empty row of the file list. */
constexpr juce::uint32 fileListSeparator = 0xff2a323c;
} // namespace window

namespace text
{
constexpr juce::uint32 light = 0xffe0e9f2;
constexpr juce::uint32 muted = 0xff8193a6;
} // namespace text

/** The lanes and the matrix strips under them. */
namespace lanes
{
constexpr juce::uint32 offShade = 0x801a1e34;
constexpr juce::uint32 loopBar = 0xffc89c72;
constexpr juce::uint32 decayCurve = 0xff9fb9ce;
constexpr juce::uint32 stripBackground = 0xff141c26;
} // namespace lanes

/** The buttons and knobs whose colours differ from the look-and-feel's defaults. */
namespace controls
{
constexpr juce::uint32 laneOnFill = 0xff34755d;
constexpr juce::uint32 laneOnText = 0xff98f3cb;
constexpr juce::uint32 playOnFill = 0xff23614f;
constexpr juce::uint32 playOnText = 0xff80d8b2;
constexpr juce::uint32 playOffText = 0xff657180;
constexpr juce::uint32 dualOnFill = 0xffff8a24;
constexpr juce::uint32 dualOnText = 0xff161b22;
/** A knob's background arc: the panel colour brightened by 0.25. */
constexpr juce::uint32 knobTrack = 0xff474e57;
} // namespace controls

/** The local-preset strip: the store action's own accent and the pressed fills of its buttons. */
namespace presets
{
constexpr juce::uint32 storeAccent = 0xffc95462;
constexpr juce::uint32 storeOnFill = 0xff79434c;
constexpr juce::uint32 slotOnFill = 0xff404050;
} // namespace presets

/** Capturing into the matrix or the lanes. */
namespace capture
{
constexpr juce::uint32 recording = 0xffffa500;
constexpr juce::uint32 span = 0xffed5667;
constexpr juce::uint32 red = 0xffee6875;
constexpr juce::uint32 stripBackground = 0xff49262d;
} // namespace capture

namespace meters
{
constexpr juce::uint32 clip = 0xffe87979;
constexpr juce::uint32 beatLamp = 0xffa4dbff;
} // namespace meters

/** The tool windows: a darker ground than the main window's, and each tool's own marks. */
namespace tools
{
constexpr juce::uint32 background = 0xff10151c;
constexpr juce::uint32 aboutOutline = 0xff353f4c;
constexpr juce::uint32 orbitRecording = 0xffff263d;
constexpr juce::uint32 orbitStatus = 0xffa8b6c5;
constexpr juce::uint32 orbitBarCell = 0xff303c49;
constexpr juce::uint32 orbitStepCell = 0xff222b35;
constexpr juce::uint32 orbitCircleLines = 0xff27333f;
constexpr juce::uint32 orbitIdleOutline = 0xff72e2d0;
constexpr juce::uint32 mpcRecordText = 0xfffa8072;
} // namespace tools
} // namespace kovra::palette
