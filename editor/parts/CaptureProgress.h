#pragma once

#include <array>

/** How much of the current loop window a running live capture has swept, for one lane. */
struct CaptureProgress
{
    float startPhase = 0.0f;
    float lastPhase = 0.0f;
    float covered = 0.0f;
    float windowStart = 0.0f;
    float windowEnd = 1.0f;
    bool active = false;

    struct Span
    {
        float start = 0.0f;
        float end = 0.0f;
    };

    /** The swept part of the window as at most two phase intervals; none when inactive. */
    struct Spans
    {
        std::array<Span, 2> spans {};
        int count = 0;
    };

    Spans getSpans() const noexcept;

    /** One paint's step: running says whether this lane's capture runs now, phase is the lane
        phase and the window the loop bar's phase interval. */
    void advance (bool running, float phase, float windowStart, float windowEnd) noexcept;
};
