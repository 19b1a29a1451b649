#pragma once

#include "engine/StepCell.h"

/** The capture command: the one word a window publishes while it records into the matrix
    lanes, and that the renderer writes into the cells of every capture quantum it reaches.
    Its low bits are a cell word; two flag bits above them say that the captured cells keep
    one of their fields. */
namespace kovra::capture
{
enum class Kind
{
    idle,       // nothing is captured
    cell,       // slice and repeat code are written together
    sliceOnly,  // the slice is written, the cells keep their repeat codes
    repeatOnly, // the repeat code is written, the cells keep their slices
};

constexpr int idle = -1;
constexpr int sliceOnlyFlag = 0x200;
constexpr int repeatOnlyFlag = 0x400;

/** Captures a slice 0..63 with a repeat code 0..5 (both clamped). */
constexpr int cell (int slice, int repeat) noexcept { return encodeCell (slice, repeat); }
/** Captures a slice 0..63 (clamped) into the slice field alone. */
constexpr int sliceOnly (int slice) noexcept { return sliceOnlyFlag | encodeCell (slice, 0); }
/** Captures a repeat code 0..5 (clamped) into the repeat field alone. */
constexpr int repeatOnly (int repeat) noexcept { return repeatOnlyFlag | encodeCell (0, repeat); }

constexpr Kind kindOf (int command) noexcept
{
    if (command < 0)
        return Kind::idle;
    if ((command & repeatOnlyFlag) != 0)
        return Kind::repeatOnly;
    return (command & sliceOnlyFlag) != 0 ? Kind::sliceOnly : Kind::cell;
}

constexpr bool isActive (int command) noexcept { return kindOf (command) != Kind::idle; }

/** Whether the command writes one field only: the pad recorder publishes nothing else. */
constexpr bool isFieldCapture (int command) noexcept
{
    const auto kind = kindOf (command);
    return kind == Kind::sliceOnly || kind == Kind::repeatOnly;
}

/** The cell word that capturing the command into a cell holding old leaves. */
constexpr int capturedCell (int command, int old) noexcept
{
    const int slicePart = (command & repeatOnlyFlag) != 0 ? (old & cellSliceMask) : (command & cellSliceMask);
    const int repeatPart = (command & sliceOnlyFlag) != 0 ? (old & cellRepeatMask) : (command & cellRepeatMask);
    return slicePart | repeatPart;
}
} // namespace kovra::capture
