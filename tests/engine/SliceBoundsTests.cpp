#include "engine/KovraAudioProcessor.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Fixtures.h"
#include "tests/support/ReferenceVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kovra::test;

namespace
{
constexpr double sampleRate = 48000.0;

struct StaircaseRow
{
    const char* name;
    int frames;
    double tempo;
    float pitch;
    bool reversed;
    int movedMarker; // 0: every slice 1/16 of the file
    double markerAt;
};

/** Slice k of the file holds the constant k / 16 over exactly its own frames, so any read of
    a neighbour's frame, even interpolated, shows as a wrong value. */
juce::File writeStaircase (const juce::File& file, const StaircaseRow& row)
{
    std::vector<double> starts;
    for (int k = 0; k <= 16; ++k)
        starts.push_back (k == row.movedMarker ? row.markerAt : k / 16.0);

    return writeWav (file, row.frames, sampleRate, 1, [&] (int, int i)
    {
        int slice = 0;
        while (slice < 15 && i >= starts[(size_t) slice + 1] * row.frames)
            ++slice;
        return (float) slice / 16.0f;
    });
}

// Every step plays its own slice once (16 slices over a one-bar loop, repeat code 2: one
// trigger a step); a pitch above 0 or a moved marker ends the slice inside its step. The
// markers fall on whole frames; the read positions and the slice ends fall between samples.
TEST (SliceBounds, ASoundingSliceReadsOnlyItsOwnFramesAndStopsAtItsEnd)
{
    const StaircaseRow rows[] = {
        { "slow forward, an octave up", 16000, 120.0, 12.0f, false, 0, 0.0 },
        { "slow reversed, an octave up", 16000, 120.0, 12.0f, true, 0, 0.0 },
        { "slow forward, a fifth up at an odd tempo", 16000, 97.3, 7.0f, false, 0, 0.0 },
        { "slow reversed, a fifth up at an odd tempo", 16000, 97.3, 7.0f, true, 0, 0.0 },
        { "fast forward, a fractional pitch", 768000, 300.0, 5.5f, false, 0, 0.0 },
        { "fast reversed, a fractional pitch", 768000, 300.0, 5.5f, true, 0, 0.0 },
        { "forward, slice 4 shortened by a moved marker", 16000, 133.0, 1.0f, false, 5, 0.28125 },
        { "reversed, slice 8 shortened by a moved marker", 16000, 133.0, 1.0f, true, 9, 0.53125 },
        { "forward, a tone down: the next step cuts it", 16000, 111.0, -2.0f, false, 0, 0.0 },
        { "reversed, a tone down: the next step cuts it", 16000, 111.0, -2.0f, true, 0, 0.0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        TempFolder folder;
        KovraAudioProcessor p (false);
        p.prepareToPlay (sampleRate, 512);
        ASSERT_TRUE (p.loadSlot (0, writeStaircase (folder.file ("stairs.wav"), row), false).wasOk());
        ASSERT_TRUE (p.activateSlot (0).wasOk());
        p.portionCode.store (1);
        p.initMatrixCells();
        p.decayLaneEnabled.store (false);
        p.setSlotPitch (0, row.pitch);
        p.tempo.store (row.tempo);
        for (auto& step : p.reverseSteps)
            step.store (row.reversed);
        if (row.movedMarker > 0)
            p.setSliceMarker (row.movedMarker, row.markerAt);
        p.playing.store (true);

        ReferenceVoice reference (p, sampleRate);
        const double bps = row.tempo / (sampleRate * 60.0);
        const int total = (int) std::ceil (4.0 / bps);
        std::vector<float> out;
        for (int done = 0; done < total; done += 512)
        {
            juce::AudioBuffer<float> buffer (1, std::min (512, total - done));
            juce::MidiBuffer midi;
            ASSERT_EQ (processUnderGuard (p, buffer, midi), AllocationCounts {});
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
        }

        int stepStart = 0;
        for (int step = 0; step < 16; ++step)
        {
            const int stepEnd = step == 15 ? total : (int) std::ceil ((step + 1) / (4.0 * bps) - 1e-6);
            int firstSilent = -1, referenceSilent = -1;

            for (int i = stepStart; i < stepEnd; ++i)
            {
                const float expected = reference.next (row.tempo)[0];
                if (referenceSilent < 0 && expected == 0.0f)
                    referenceSilent = i;
                if (out[(size_t) i] != 0.0f)
                {
                    ASSERT_EQ (out[(size_t) i], step / 16.0f) << "step " << step << " sample " << i;
                }
                else if (firstSilent < 0)
                {
                    firstSilent = i;
                }
            }

            if (step > 0)
            {
                EXPECT_EQ (firstSilent, referenceSilent) << "step " << step;
                // Transposed up, a slice no longer than a sixteenth of the file is shorter
                // than its step, so it must end inside it (a moved marker lengthens its own slice).
                if (row.pitch > 0.0f && step != row.movedMarker)
                {
                    EXPECT_GE (referenceSilent, 0) << "step " << step;
                }
            }
            stepStart = stepEnd;
        }
    }
}
} // namespace
