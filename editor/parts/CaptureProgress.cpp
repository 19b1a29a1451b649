/*
 * Follows one lane's capture through its loop window, one paint at a time. advance adds up the
 * forward phase distance since the last paint, and getSpans turns startPhase, lastPhase and
 * covered into the intervals to draw.
 */
#include "editor/parts/CaptureProgress.h"

#include <algorithm>

CaptureProgress::Spans CaptureProgress::getSpans() const noexcept
{
    Spans result;

    if (! active)
        return result;

    if (covered >= windowEnd - windowStart - 1.0e-6f)
        result.spans[(size_t) result.count++] = { windowStart, windowEnd };
    else if (startPhase > lastPhase)
    {
        result.spans[(size_t) result.count++] = { startPhase, windowEnd };
        result.spans[(size_t) result.count++] = { windowStart, lastPhase };
    }
    else
        result.spans[(size_t) result.count++] = { startPhase, lastPhase };

    return result;
}

void CaptureProgress::advance (bool running, float phase, float start, float end) noexcept
{
    if (! running || phase < start || phase >= end)
    {
        active = false;
        return;
    }

    const float length = end - start;

    // A new or moved window starts the sweep over from this phase.
    if (! active || windowStart != start || windowEnd != end)
    {
        startPhase = lastPhase = phase;
        windowStart = start;
        windowEnd = end;
        covered = 0.0f;
        active = true;
        return;
    }

    float d = phase - lastPhase;

    // A negative step means the phase wrapped. For example, window 0..1, last 0.9, phase 0.1 gives
    // d = 0.2.
    if (d < 0.0f)
        d += length;

    covered = std::min (covered + d, length);
    lastPhase = phase;
}
