#pragma once

#include <juce_graphics/juce_graphics.h>

/** Pure helpers of the sample bank: the portion code, loop-length detection and slot colours. */
namespace kovra
{
/** Packs loop bars, the quantised portion start and the half-grid flag into one code. */
int encodePortionCode (int loopBars, double portion, bool halfGrid, int matrixSlices, bool triplet) noexcept;

/** Loop bars stored in a portion code (bits 0-2). */
constexpr int portionCodeLoopBars (int code) noexcept { return code & 7; }

/** Portion start in bars stored in a portion code (bits 3-5, half bars). */
constexpr double portionCodeStart (int code) noexcept { return ((code >> 3) & 7) * 0.5; }

constexpr int portionCodeHalfGridBit = 128;

/** Half-grid flag stored in a portion code (bit 7). */
constexpr bool portionCodeHalfGrid (int code) noexcept { return (code & portionCodeHalfGridBit) != 0; }

/** A portion code with its half-grid flag set or cleared; loop bars and start stay. */
constexpr int withPortionCodeHalfGrid (int code, bool halfGrid) noexcept
{
    return halfGrid ? (code | portionCodeHalfGridBit) : (code & ~portionCodeHalfGridBit);
}

/** The loop length of 1, 2 or 4 bars closest to the file length on a log scale; ties keep the shorter. */
int detectLoopBars (double seconds, double bpm) noexcept;

/** The colour a slot or local preset shows when no colour is stored; repeats every 8 indexes. */
juce::Colour defaultColourForIndex (int index);
} // namespace kovra
