/*
 * Checks the free functions that pack a loop length, a portion start and a half-grid flag into one
 * integer code and read them back, guess a loop's bar count from its length and tempo, and pick a
 * colour for an index. The encode and decode expectations agree with each other: 164 = 4 + (4 <<
 * 3) + 128 decodes as 4 bars, start 2.0 and half grid, so the start field counts half bars from
 * bit 3 up. Non-finite, negative or too large input is expected to fall back to a start of 0, a
 * bar count of 1 or a clamped value.
 */
#include "engine/PortionCode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST (PortionCode, EncodesLoopBarsQuantisedPortionAndHalfGrid)
{
    // The portion is limited to the loop, floored to a window set by the slice count, and stored
    // doubled. With 16 slices, 3.7 floors to 3 and is stored as 6 << 3, giving 4 + 48 = 52. With 8
    // slices the window is half a bar, so 3.7 floors to 3.5 and is stored as 7. The half grid
    // doubles the window: 3.7 floors to 2, giving 4 + 32 + 128 = 164. Triplet 24 and triplet 12
    // behave like 16 and 8.
    const struct { int loopBars; double portion; bool halfGrid; int slices; bool triplet; int code; } cases[] = {
        { 4, 3.7, false, 16, false, 52 },   // 1-bar window: portion 3
        { 4, 3.7, true, 16, false, 164 },   // 2-bar window: portion 2
        { 4, nan, false, 16, false, 4 },
        { 4, inf, false, 16, false, 4 },
        { 2, -1.0, false, 16, false, 2 },
        { 1, 5.0, false, 16, false, 1 },    // limited to 0.5, then floored to the 1-bar window
        { 2, 5.0, false, 8, false, 2 | (3 << 3) },  // limited to 1.5 on a half-bar window
        { 4, 3.7, false, 8, false, 4 | (7 << 3) },
        { 4, 3.7, false, 64, false, 4 },    // 4-bar window
        { 4, 3.7, false, 24, true, 52 },    // triplet 24 slices: 1-bar window
        { 4, 3.7, false, 12, true, 4 | (7 << 3) },
        { 4, 3.7, true, 12, true, 4 | (6 << 3) | 128 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (kovra::encodePortionCode (c.loopBars, c.portion, c.halfGrid, c.slices, c.triplet), c.code)
            << c.loopBars << " bars, portion " << c.portion << ", half grid " << c.halfGrid << ", " << c.slices
            << (c.triplet ? " triplet" : "");
}

TEST (PortionCode, DecodesItsFields)
{
    EXPECT_EQ (kovra::portionCodeLoopBars (164), 4);
    EXPECT_EQ (kovra::portionCodeStart (164), 2.0);
    EXPECT_TRUE (kovra::portionCodeHalfGrid (164));
    EXPECT_EQ (kovra::portionCodeLoopBars (129), 1);
    EXPECT_EQ (kovra::portionCodeStart (129), 0.0);
    EXPECT_TRUE (kovra::portionCodeHalfGrid (129));
    EXPECT_EQ (kovra::portionCodeStart (52), 3.0);
    EXPECT_FALSE (kovra::portionCodeHalfGrid (52));
}

TEST (PortionCode, DetectsTheNearestLoopLengthOnALogScale)
{
    const double oneAndAHalfOnLogScale = 2.0 * std::sqrt (2.0); // seconds of sqrt(2) bars at 120 bpm
    // At 120 bpm a bar lasts 2 s, so 8 s is 4 bars. Results are 1, 2 or 4, and 16 s clamps to 4. A
    // length exactly on the geometric mean of 2 s and 4 s picks the shorter count, while 0.1 %
    // more picks 2. A non-finite or non-positive length or tempo yields 1.
    const struct { double seconds; double bpm; int bars; } cases[] = {
        { 8.0, 120.0, 4 },
        { 2.0, 120.0, 1 },
        { 4.0, 120.0, 2 },
        { 16.0, 120.0, 4 },
        { 0.1, 120.0, 1 },
        { oneAndAHalfOnLogScale, 120.0, 1 },
        { oneAndAHalfOnLogScale * 1.001, 120.0, 2 },
        { 2.0 * oneAndAHalfOnLogScale, 120.0, 2 },
        { 4.0, 60.0, 1 },
        { nan, 120.0, 1 },
        { inf, 120.0, 1 },
        { 8.0, nan, 1 },
        { 8.0, inf, 1 },
        { 0.0, 120.0, 1 },
        { -8.0, 120.0, 1 },
        { 8.0, 0.0, 1 },
        { 8.0, -120.0, 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (kovra::detectLoopBars (c.seconds, c.bpm), c.bars) << c.seconds << " s at " << c.bpm;
}

TEST (PortionCode, DefaultColoursStartAtRedAndRepeatEveryEight)
{
    // Index 0 gives one fixed opaque value. The loop checks that indices wrap every eight in both
    // directions, negative ones included, and that the eight colours differ.
    EXPECT_EQ (kovra::defaultColourForIndex (0).getARGB(), 0xffeb6363u);

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (kovra::defaultColourForIndex (i).getAlpha(), 0xff);
        EXPECT_EQ (kovra::defaultColourForIndex (i + 8), kovra::defaultColourForIndex (i));
        EXPECT_EQ (kovra::defaultColourForIndex (i - 8), kovra::defaultColourForIndex (i));
        for (int j = 0; j < i; ++j)
            EXPECT_NE (kovra::defaultColourForIndex (i), kovra::defaultColourForIndex (j)) << i << ", " << j;
    }
}
} // namespace
