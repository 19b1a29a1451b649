#include "engine/PortionCode.h"

#include <cmath>
#include <limits>

namespace kovra
{
int encodePortionCode (int loopBars, double portion, bool halfGrid, int matrixSlices, bool triplet) noexcept
{
    const double p = (! std::isfinite (portion) || portion < 0.0) ? 0.0 : std::min (portion, loopBars - 0.5);
    const double windowBars = matrixSlices / ((triplet ? 1.5 : 1.0) * (halfGrid ? 8.0 : 16.0));
    const double q = windowBars > 0.0 ? std::floor (p / windowBars) * windowBars : p;
    const int halfBars = (int) std::lround (2.0 * q);
    return withPortionCodeHalfGrid (loopBars | (halfBars << 3), halfGrid);
}

int detectLoopBars (double seconds, double bpm) noexcept
{
    if (! std::isfinite (seconds) || ! std::isfinite (bpm) || seconds <= 0.0 || bpm <= 0.0)
        return 1;

    int best = 1;
    double bestDistance = std::numeric_limits<double>::infinity();

    for (int bars : { 1, 2, 4 })
    {
        const double distance = std::abs (std::log2 (seconds * bpm / (bars * 240.0)));

        // A length midway on the log scale is irrational, so its two distances differ only by
        // rounding; a margin far below any audible length lets such ties keep the shorter loop.
        if (distance < bestDistance - 1.0e-12)
        {
            bestDistance = distance;
            best = bars;
        }
    }

    return best;
}

juce::Colour defaultColourForIndex (int index)
{
    const int hueIndex = ((index % 8) + 8) % 8;
    return juce::Colour::fromHSV ((float) hueIndex / 8.0f, 0.58f, 0.92f, 1.0f);
}
} // namespace kovra
