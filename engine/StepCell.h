#pragma once

/** The step-cell word of the matrix lane: slice bits 0-3 in bits 0-3, slice bits 4-5 in
    bits 7-8 and the repeat code in bits 4-6. */
namespace kovra
{
constexpr int cellSliceMask = 0x18f;
constexpr int cellRepeatMask = 0x70;
constexpr int maxCellWord = 479;

/** Cell word for a slice 0..63 and a repeat code 0..7, unclamped. */
constexpr int packCell (int slice, int repeat) noexcept { return (slice & 15) | (repeat << 4) | ((slice >> 4) << 7); }

/** Cell word for a slice 0..63 and a repeat code 0..5 (both clamped). */
constexpr int encodeCell (int slice, int repeat) noexcept
{
    const int s = slice < 0 ? 0 : (slice > 63 ? 63 : slice);
    const int r = repeat < 0 ? 0 : (repeat > 5 ? 5 : repeat);
    return packCell (s, r);
}

/** Slice index 0..63 of a cell word. */
constexpr int cellSlice (int cell) noexcept { return (cell & 15) | (((cell >> 7) & 3) << 4); }

/** Repeat code of a cell word. */
constexpr int cellRepeat (int cell) noexcept { return (cell >> 4) & 7; }

/** What a triggered step plays: the cell word it read, with the reverse flag above the cell's bits. */
constexpr int stepVoiceCode (int slice, int repeat, bool reversed) noexcept
{
    return packCell (slice, repeat) | (reversed ? 0x200 : 0);
}

/** A cell word with its repeat code replaced (clamped to 0..5); the slice stays. */
constexpr int withRepeat (int cell, int repeat) noexcept { return (cell & cellSliceMask) | encodeCell (0, repeat); }
} // namespace kovra
