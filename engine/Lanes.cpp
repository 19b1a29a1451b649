#include "engine/KovraAudioProcessor.h"
#include "engine/PortionCode.h"
#include "engine/StepCell.h"

int KovraAudioProcessor::getSlicesPerBar() const noexcept
{
    const bool halfGrid = kovra::portionCodeHalfGrid (portionCode.load());
    return triplet.load() ? (halfGrid ? 12 : 24) : (halfGrid ? 8 : 16);
}

int KovraAudioProcessor::sliceCountIndex (int count) noexcept
{
    switch (count)
    {
        case 8:  return 0;
        case 16: return 1;
        case 32: return 2;
        case 64: return 3;
        case 12: return 4;
        case 24: return 5;
        case 48: return 6;
        default: return 1;
    }
}

void KovraAudioProcessor::initMatrixCells() noexcept
{
    const int steps = workspaceBars.load() * (triplet.load() ? 24 : 16);
    const int slices = juce::jmax (1, matrixSlices.load());
    const bool halfGrid = kovra::portionCodeHalfGrid (portionCode.load());

    for (int i = 0; i < steps && i < kovra::laneSteps; ++i)
    {
        const int slice = (halfGrid ? i / 2 : i) % slices;
        cells[(size_t) i].store (kovra::encodeCell (slice, halfGrid ? 3 : 2));
    }
}

void KovraAudioProcessor::initInactiveRhythm() noexcept
{
    const bool liveTriplet = triplet.load();
    inactiveRhythm = InactiveRhythm {};
    inactiveRhythm.decayPoints.fill (0.5f);
    inactiveRhythm.matrix = liveTriplet ? 16 : 24;
    inactiveRhythm.reference = liveTriplet ? 8 : 12;
    inactiveRhythm.quantize = 16;
    inactiveRhythm.offset = 0;

    for (int j = 0; j < kovra::laneSteps; ++j)
        inactiveRhythm.cells[(size_t) j] = kovra::encodeCell ((j / 2) % inactiveRhythm.matrix, 3);
}
