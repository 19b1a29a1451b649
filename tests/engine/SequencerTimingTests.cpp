/*
 * Checks the sequencer's timing and envelope sample by sample, using a rig whose rendered output
 * is, judging by the expectations below, the read position in a 96000-sample loop divided by the
 * loop's length, or a flat 1.0 when its third argument is false. A trigger then shows as a known
 * ramp value, and samplesAt finds where each slice starts. Every test builds a fresh PlayRig, sets
 * processor state before the first render and then compares chosen samples. Later renders on the
 * same rig continue from where the last one stopped, which the start-offset and edit-loop tests
 * rely on.
 */
#include "engine/StepCell.h"
#include "tests/support/PlayRig.h"

#include <cmath>

using namespace kovra::test;

namespace
{
/** Samples whose output equals `value`: the triggers of a slice starting at that ramp value. */
std::vector<int> samplesAt (const std::vector<float>& out, float value, float tolerance = 1e-7f)
{
    // The scan runs forward, so hits come out in increasing sample order; an empty result means
    // the value never appeared, and callers catch that through their size checks.
    std::vector<int> hits;
    for (size_t i = 0; i < out.size(); ++i)
        if (std::abs (out[i] - value) < tolerance)
            hits.push_back ((int) i);
    return hits;
}

TEST (Sequencer, PlaysTheSlicesOfOneBarInOrderOnTheStepGrid)
{
    PlayRig rig;
    // Two bars of 96000 samples each, with 16 steps of 6000 samples per bar. After the second pass
    // the last step is 31 and the last slice is 15.
    const auto out = rig.render (2 * 96000);

    // Slice i = step i: the read position runs straight through the loop, twice.
    for (int n = 0; n < 2 * 96000; ++n)
        ASSERT_NEAR (out[(size_t) n], (float) (n % 96000) / 96000.0f, 2e-6f) << n;

    EXPECT_EQ (rig.processor.currentStep.load(), 31);
    EXPECT_EQ (rig.processor.currentSlice.load(), 15);
}

TEST (Sequencer, RetriggerGrid)
{
    // Each case gives the repeat code, the grid, the expected samples between retriggers and the
    // trigger count in one 96000-sample bar. For example, period 6000 times 16 triggers is 96000,
    // and period 4000 times 24 is also 96000.
    const struct { int repeat; bool triplet; int period; int count; } cases[] = {
        { 2, false, 6000, 16 },
        { 0, false, 1500, 64 },
        { 5, false, 48000, 2 },
        { 2, true, 4000, 24 },
    };

    for (const auto& c : cases)
    {
        PlayRig rig;
        rig.processor.triplet.store (c.triplet);
        rig.fillCells (1, c.repeat);

        const auto out = rig.render (96000);
        // The triplet grid stretches the 16 slices over 96000*16/24 = 64000 samples, so a slice is
        // 4000 samples long and slice 1 starts at ramp 4000/96000. On the straight grid that value
        // is 6000/96000.
        const double windowLength = 96000.0 * 16 / (c.triplet ? 24 : 16);
        const auto triggers = samplesAt (out, (float) (windowLength / 16.0 / 96000.0));

        ASSERT_EQ ((int) triggers.size(), c.count) << "repeat " << c.repeat;
        for (int k = 0; k < c.count; ++k)
            EXPECT_EQ (triggers[(size_t) k], k * c.period) << "repeat " << c.repeat << " trigger " << k;
    }
}

TEST (Sequencer, RetriggerGridDoesNotDriftAt44100)
{
    PlayRig rig (44100.0, 88200);
    rig.fillCells (1, 2);

    const int triggerCount = 400;
    // At 44100 Hz a quarter beat at 120 bpm is 5512.5 samples, so triggers cannot keep one integer
    // period. Any accumulated rounding would show up over 400 triggers.
    const auto out = rig.render ((int) std::ceil (triggerCount * 5512.5) + 10);
    // The tolerance of a quarter sample in ramp units accepts a slice that begins at a fractional
    // read position.
    const auto triggers = samplesAt (out, (float) (5512.5 / 88200.0), 0.25f / 88200.0f);

    ASSERT_GE ((int) triggers.size(), triggerCount);
    // This is beats per sample. Trigger k is expected at the first sample at or after k quarter
    // beats: k=1 gives ceil(5512.5) = 5513. The tiny subtraction keeps exact cases such as k=2
    // (11025) from rounding up through floating error.
    const double bps = 120.0 / (44100.0 * 60.0);
    for (int k = 0; k < triggerCount; ++k)
        ASSERT_EQ (triggers[(size_t) k], (int) std::ceil ((k * 0.25 - 0.00000001) / bps)) << k;
}

TEST (Sequencer, AChangedCellTriggersOnItsStepsFirstSample)
{
    PlayRig rig;
    rig.fillCells (1, 5);
    // Step 3 begins at 3*6000 = 18000, so slice 2 (ramp 12000/96000) must start on exactly that
    // sample, while slice 1's own triggers remain at 0 and 24000.
    rig.processor.setMatrixCell (3, 2, 5);

    const auto out = rig.render (48000);

    EXPECT_EQ (samplesAt (out, 12000.0f / 96000.0f), std::vector<int> { 18000 });
    EXPECT_EQ (samplesAt (out, 6000.0f / 96000.0f), (std::vector<int> { 0, 24000 }));
}

//==============================================================================
TEST (SequencerGeometry, PitchReversalDualSlicesAndSliceOrder)
{
    {
        PlayRig rig;
        // Twelve semitones up doubles the read speed. The ramp rises at 2n/96000, and the
        // 6000-sample slice is used up after 3000 samples, leaving silence.
        rig.processor.setSlotPitch (0, 12.0f);
        const auto out = rig.render (6000);
        for (int n = 0; n < 3000; ++n)
            ASSERT_NEAR (out[(size_t) n], 2.0f * n / 96000.0f, 2e-6f) << n;
        EXPECT_EQ (out[3000], 0.0f) << "a slice read twice as fast ends halfway through its step";
    }
    {
        PlayRig rig;
        rig.processor.reverseSteps[0].store (true);
        const auto out = rig.render (6000);
        // A reversed step reads slice 0 from its last sample, 5999, back to 0.
        for (int n = 0; n < 6000; ++n)
            ASSERT_NEAR (out[(size_t) n], (5999.0f - n) / 96000.0f, 2e-6f) << n;
    }
    {
        PlayRig rig;
        // With dual slices, filling slice 7 is expected to start at ramp 36000 (6*6000) and read
        // two slices' worth, 12000 samples, before falling silent.
        rig.processor.dualSlices.store (true);
        rig.fillCells (7, 5);
        const auto out = rig.render (12001);
        EXPECT_NEAR (out[0], 36000.0f / 96000.0f, 1e-7f);
        EXPECT_NEAR (out[11999], 47999.0f / 96000.0f, 2e-6f);
        EXPECT_EQ (out[12000], 0.0f);
    }
    {
        PlayRig rig;
        rig.fillCells (9, 2);
        // With slice order off, the cells that name slice 9 are ignored and the loop plays
        // straight through. Every 997th sample is checked.
        rig.processor.sliceOrderEnabled.store (false);
        const auto out = rig.render (96000);
        for (int n = 0; n < 96000; n += 997)
            ASSERT_NEAR (out[(size_t) n], n / 96000.0f, 2e-6f) << n;
    }
}

TEST (SequencerGeometry, PortionWindowAndWindowWiderThanTheFile)
{
    {
        // Two bars of file, the second one sliced.
        PlayRig rig (48000.0, 192000);
        rig.processor.setSlotLoopBars (0, 2);
        // Portion 1.0 of a two-bar file selects its second bar, so reading begins at 96000/192000.
        rig.processor.setSlotPortion (0, 1.0);
        const auto out = rig.render (6000);
        EXPECT_NEAR (out[0], 96000.0f / 192000.0f, 1e-7f);
        EXPECT_NEAR (out[5999], 101999.0f / 192000.0f, 2e-6f);
    }
    {
        // On the half grid 16 slices span two bars of a one-bar file: the second half wraps.
        PlayRig rig;
        rig.processor.portionCode.store (129);
        // Sixteen slices over two bars make each slice 12000 samples long, so slice 8 starts at
        // 96000. In a 96000-sample file that wraps to 0, which is why out[0] is exactly 0.
        rig.fillCells (8, 3);
        const auto out = rig.render (12000);
        EXPECT_EQ (out[0], 0.0f);
        for (int n = 1; n < 12000; n += 499)
            ASSERT_NEAR (out[(size_t) n], n / 96000.0f, 2e-6f) << n;
    }
}

//==============================================================================
TEST (SequencerEnvelope, DecayAndReleaseBeforeTheRetrigger)
{
    PlayRig rig (48000.0, 96000, false);
    rig.processor.decayLaneEnabled.store (true);
    // With the unenveloped output fixed at 1.0, each sample is the gain itself. A 270 ms linear
    // decay gives 1 - 50/270 at sample 2400 (50 ms). The 3 ms release (144 samples) from sample
    // 5856 halves the level at 5928 and leaves 1/144 of it at 5999.
    rig.processor.setSlotPitch (0, -12.0f); // the slice outlasts its 125 ms step
    rig.fillCells (0, 2);

    const auto out = rig.render (12000);
    const double msPerSample = 1000.0 / 48000.0;

    EXPECT_NEAR (out[0], 1.0f, 1e-6f);
    EXPECT_NEAR (out[2400], 1.0 - (2400 * msPerSample) / 270.0, 1e-5);
    EXPECT_NEAR (out[5856], 1.0 - 122.0 / 270.0, 1e-5);
    EXPECT_NEAR (out[5928], (1.0 - 122.0 / 270.0) * 0.5, 1e-5);
    EXPECT_NEAR (out[5999], (1.0 - 122.0 / 270.0) / 144.0, 1e-5);
    EXPECT_NEAR (out[6000], 1.0f, 1e-6f);
}

// With an attack, the decay runs from the attack's end: a decay measured from the trigger
// only shows while the level is still above a sustain below 1.
TEST (SequencerEnvelope, AttackThenDecayTowardsASustainBelowOne)
{
    struct Case
    {
        const char* what;
        float attackMs, sustain, minMs, maxMs;
        std::vector<std::pair<int, double>> gains; // (sample after the trigger, level)
        float releaseMs = 3.0f;
    };

    // 48 samples per ms; the retrigger comes after 125 ms (sample 6000), the 3 ms release
    // starts at 122 ms (sample 5856).
    const Case cases[] {
        { "10 ms attack, sustain 0.5, decay 270 ms", 10.0f, 0.5f, 40.0f, 500.0f,
          { { 240, 0.5 }, { 480, 1.0 }, { 2880, 1.0 - 0.5 * 50.0 / 270.0 }, { 5856, 1.0 - 0.5 * 112.0 / 270.0 },
            { 5928, (1.0 - 0.5 * 112.0 / 270.0) * 0.5 }, { 6000, 0.0 } } },
        { "no attack, sustain 0.25", 0.0f, 0.25f, 40.0f, 500.0f,
          { { 0, 1.0 }, { 2400, 1.0 - 0.75 * 50.0 / 270.0 }, { 5856, 1.0 - 0.75 * 122.0 / 270.0 } } },
        { "decay of 50 ms ends at 60 ms on the sustain", 10.0f, 0.3f, 50.0f, 50.0f,
          { { 1680, 1.0 - 0.7 * 25.0 / 50.0 }, { 2880, 0.3 }, { 5000, 0.3 }, { 5928, 0.15 } } },
        { "an attack longer than the step releases from where it got", 200.0f, 0.5f, 40.0f, 500.0f,
          { { 2400, 0.25 }, { 5856, 0.61 }, { 5928, 0.305 } } },
        // The release may take no more than the whole note, so it starts at the trigger.
        { "a 2 s release on a 125 ms note falls from the trigger to the retrigger", 0.0f, 0.5f, 40.0f, 500.0f,
          { { 0, 1.0 }, { 1500, 0.75 }, { 3000, 0.5 }, { 5999, 1.0 / 6000.0 }, { 6000, 1.0 } }, 2000.0f },
    };

    // The same rig as the previous test, with each case's settings applied. The release field
    // defaults to 3 ms unless a case sets it, and only the listed samples are checked.
    for (const auto& c : cases)
    {
        PlayRig rig (48000.0, 96000, false);
        rig.processor.decayLaneEnabled.store (true);
        rig.processor.setSlotPitch (0, -12.0f); // the slice outlasts its 125 ms step
        rig.fillCells (0, 2);
        DecaySettings settings;
        settings.attackMs = c.attackMs;
        settings.sustain = c.sustain;
        settings.minMs = c.minMs;
        settings.maxMs = c.maxMs;
        settings.releaseMs = c.releaseMs;
        rig.processor.setDecaySettings (settings);

        const auto out = rig.render (6001);
        for (const auto& [sample, gain] : c.gains)
            EXPECT_NEAR (out[(size_t) sample], gain, 1e-5) << c.what << ", sample " << sample;
    }
}

TEST (SequencerEnvelope, SustainAttackAndLaneOff)
{
    {
        PlayRig rig (48000.0, 96000, false);
        rig.processor.decayLaneEnabled.store (true);
        rig.processor.setSlotPitch (0, -12.0f);
        rig.fillCells (0, 2);
        DecaySettings settings;
        settings.sustain = 1.0f;
        settings.attackMs = 10.0f;
        rig.processor.setDecaySettings (settings);

        // With sustain 1.0 the decay has nothing to fall to, so only the 10 ms attack and the 3 ms
        // release move the level.
        const auto out = rig.render (6001);
        EXPECT_NEAR (out[240], 0.5f, 1e-5f);
        EXPECT_NEAR (out[480], 1.0f, 1e-5f);
        EXPECT_NEAR (out[5856], 1.0f, 1e-5f);
        EXPECT_NEAR (out[5928], 0.5f, 1e-5f);
        EXPECT_NEAR (out[6000], 0.0f, 1e-5f) << "the retrigger starts the attack again";
    }
    {
        PlayRig rig (48000.0, 96000, false);
        // Without the decay lane the gain stays exactly 1.0 throughout.
        rig.fillCells (0, 2);
        const auto out = rig.render (6000);
        for (float v : out)
            ASSERT_EQ (v, 1.0f);
    }
}

//==============================================================================
TEST (SequencerStartOffset, ChangeCrossfadesFromTheLastOutputAtTheNextStep)
{
    PlayRig rig;
    auto out = rig.render (9000);
    // The offset is set while step 1 is playing, so the change waits for step 2 at sample 12000.
    // The new position is step 2 plus 4 offset steps, 6*6000 = 36000. It fades linearly from the
    // held output over 144 samples (3 ms).
    rig.processor.startOffset.store (4);
    const auto rest = rig.render (9000);
    out.insert (out.end(), rest.begin(), rest.end());

    const float held = out[11999];
    EXPECT_NEAR (held, 11999.0f / 96000.0f, 2e-6f);

    for (int k = 0; k <= 144; ++k)
    {
        const float fresh = (36000.0f + k) / 96000.0f;
        const float a = (144 - k) / 144.0f;
        ASSERT_NEAR (out[(size_t) (12000 + k)], a * held + (1.0f - a) * fresh, 2e-6f) << k;
    }
}

TEST (SequencerStartOffset, FreshStartWithAnOffsetHasNoCrossfade)
{
    PlayRig rig;
    rig.processor.startOffset.store (4);
    // An offset of 4 steps set before playback starts reads from 24000 at once, with no fade.
    const auto out = rig.render (100);
    for (int n = 0; n < 100; ++n)
        ASSERT_NEAR (out[(size_t) n], (24000.0f + n) / 96000.0f, 2e-6f);
}

TEST (SequencerLoop, EditLoopBarPlaysItsBarAndLeavesOnTheNextBarBoundary)
{
    PlayRig rig;
    // Three thousand samples puts the transport midway through step 0, so each later 6000-sample
    // render lands midway through a step.
    rig.render (3000);
    rig.processor.editLoopBar.store (1);

    std::vector<int> steps;
    const auto collect = [&] (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            rig.render (i == 0 && steps.empty() ? 3000 : 6000);
            steps.push_back (rig.processor.currentStep.load());
        }
    };

    collect (41); // through transport step 40 (2.5 bars after the loop was asked for)
    rig.processor.editLoopBar.store (-1);
    collect (20);

    std::vector<int> expected;
    // The first reading is step 0. The next 48 readings cycle through bar 1 (steps 16 to 31),
    // including the eight after the loop is cleared at reading 41, until that bar ends. From
    // reading 49 the steps run from 0 again.
    for (int r = 0; r < 61; ++r)
        expected.push_back (r == 0 ? 0 : (r < 49 ? 16 + (r - 1) % 16 : (r - 49) % 32));

    EXPECT_EQ (steps, expected);
    EXPECT_EQ (rig.processor.playingLoopBar.load(), -1);
}
} // namespace
