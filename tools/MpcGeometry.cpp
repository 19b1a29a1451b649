/*
 * Pure arithmetic for the pad recorder: layoutFor places a square pad grid with a repeat strip
 * beside it, the bounds and hit-test functions split those areas into pads and rows, and
 * changedParts compares two frames to find what needs repainting.
 */
#include "tools/MpcGeometry.h"

namespace kovra::mpc
{
Layout layoutFor (int w, int h) noexcept
{
    Layout layout;
    layout.closeButton = { w - 78, 8, 66, 24 };

    // The strip is c * 12 / 55 wide plus an 8 px gap, so grid and strip together take about c * 67
    // / 55 of the width; at 568 x 514 this gives c = min (440, 440) = 440, d = 96, x = 12 and y =
    // 42.
    int c = juce::jmin ((w - 32) * 55 / 67, h - 74);
    if (c < 5)
        c = 4;
    // Rounds down to a multiple of 4 so the four pad rows split the grid evenly.
    c -= c % 4;

    const int d = juce::jmax (1, c * 12 / 55);
    const int x = (w - d - c - 8) / 2;
    int y = (h - c - 74) / 2;
    y = y <= 0 ? 42 : y + 42;

    layout.pads = { x, y, c, c };
    layout.strip = { x + c + 8, y, d, c };
    return layout;
}

juce::Rectangle<int> padBounds (juce::Rectangle<int> pads, int index, int columns) noexcept
{
    const int pw = pads.getWidth();
    const int ph = pads.getHeight();
    // Edges come from index * size / columns so rounding does not add up across a row; each pad is
    // then inset 1 px on every side.
    return { pads.getX() + (index % columns) * pw / columns + 1,
             pads.getY() + (index / columns) * ph / padRows + 1,
             juce::jmax (0, pw / columns - 2),
             juce::jmax (0, ph / padRows - 2) };
}

float playheadX (juce::Rectangle<int> pad, double from, double to, float phase) noexcept
{
    if (! (to > from && from <= phase && phase <= to))
        return -1.0f;
    return (float) pad.getX() + (float) ((phase - from) / (to - from)) * (float) pad.getWidth();
}

juce::Rectangle<int> stripRowBounds (juce::Rectangle<int> strip, int row) noexcept
{
    const int sh = strip.getHeight();
    return { strip.getX() + 1,
             strip.getY() + row * sh / stripRows + 1,
             juce::jmax (0, strip.getWidth() - 2),
             juce::jmax (0, (row + 1) * sh / stripRows - row * sh / stripRows - 2) };
}

juce::RectangleList<int> changedParts (const Frame& before, const Frame& now, juce::Rectangle<int> panel,
                                       juce::Rectangle<int> pads, juce::Rectangle<int> strip)
{
    if (now.triplet != before.triplet || now.slices != before.slices || now.markers != before.markers)
        return panel;

    juce::RectangleList<int> parts;

    // Both the old and the new lit pad are repainted: one to clear its lighting, one to draw it.
    if (now.litPad != before.litPad || now.playheadX != before.playheadX)
        for (const int pad : { before.litPad, now.litPad })
            if (pad >= 0)
                parts.add (padBounds (pads, pad, padColumns (now.triplet)));

    if (now.litLevel != before.litLevel)
        for (const int level : { before.litLevel, now.litLevel })
            if (juce::isPositiveAndNotGreaterThan (level, maxRepeatLevel))
                parts.add (stripRowBounds (strip, maxRepeatLevel - level));

    return parts;
}

int padAt (juce::Rectangle<int> pads, juce::Point<int> p, int columns) noexcept
{
    const int row = (p.y - pads.getY()) * padRows / pads.getHeight();
    return row * columns + (p.x - pads.getX()) * columns / pads.getWidth();
}

int repeatLevelAt (juce::Rectangle<int> strip, juce::Point<int> p) noexcept
{
    const int row = (p.y - strip.getY()) * stripRows / strip.getHeight();
    return maxRepeatLevel - juce::jlimit (0, stripRows - 1, row);
}

juce::String repeatLabel (int level, bool triplet)
{
    // Level 0 gives 64, and level 5 gives 64 >> 5 = 2.
    return juce::String (64 >> level) + (triplet ? "T" : "");
}

juce::String headerText (int captureMode, bool triplet)
{
    if (captureMode == 1)
        return "REC SLICE";
    if (captureMode == 2)
        return "REC REPEAT";
    return juce::String (padCount (triplet)) + " SLICES / INDEPENDENT CAPTURE";
}
} // namespace kovra::mpc
