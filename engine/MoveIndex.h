#pragma once

namespace kovra
{
/** Where an index lands when the entry at `from` is moved to `to` and those between shift up or down. */
constexpr int remapMovedIndex (int from, int to, int v) noexcept
{
    if (v == from)
        return to;
    if (from < to && v > from && v <= to)
        return v - 1;
    if (to < from && v >= to && v < from)
        return v + 1;
    return v;
}
} // namespace kovra
