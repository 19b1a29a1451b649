/*
 * Checks how the audio processor edits its step, file-step and point lanes: clamping of single
 * writes, the slice-count, workspace and rhythm switches, start-offset rotation, default and
 * random fills, and the pattern reset. Each test builds a fresh processor with the constructor
 * argument false. fillLanesWithMarkers seeds the lanes so that any moved or rewritten element
 * shows, and makeBusy moves renderer and capture state off idle so that any reset shows.
 * RendererProbe and ProcessorProbe reach the renderer fields, the stored inactive rhythm and the
 * transaction depth. Steps past the workspace, the hidden bars, are checked as well, since most
 * edits must leave them alone.
 */
#include "engine/KovraAudioProcessor.h"
#include "engine/PortionCode.h"
#include "engine/StepCell.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RendererProbe.h"
#include "tests/support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace
{
// Quiet NaN for the tests that pass non-finite values to setters, which must ignore them.
constexpr float nanf = std::numeric_limits<float>::quiet_NaN();

/** Distinct, recognisable contents in every element of every lane, hidden bars included. */
void fillLanesWithMarkers (KovraAudioProcessor& p)
{
    // The pair (i mod 64, i mod 6) differs for each of the 96 steps, and every third step is
    // reversed, so any rotated or exchanged cell lands on a value that can be told apart.
    for (int i = 0; i < kovra::laneSteps; ++i)
    {
        p.cells[(size_t) i].store (kovra::encodeCell (i % 64, i % 6));
        p.reverseSteps[(size_t) i].store (i % 3 == 0);
    }
    for (int i = 0; i < kovra::laneFileSteps; ++i)
        p.fileSteps[(size_t) i].store (i % 16);
    // Points rise by 1/256 per index and the two trail coordinates mirror each other around zero,
    // so a shift by any number of points shows in all three lanes.
    for (int i = 0; i < kovra::lanePoints; ++i)
    {
        p.decayPoints[(size_t) i].store ((float) i / 256.0f);
        p.trailX[(size_t) i].store ((float) i / 512.0f);
        p.trailY[(size_t) i].store (-(float) i / 512.0f);
    }
}

/** Puts renderer state and capture words away from their idle values. */
void makeBusy (KovraAudioProcessor& p)
{
    // Each word is set away from its idle value (-1, false, noTick or 0), so a test can tell which
    // ones a call reset and which it left alone.
    p.captureCommand.store (5);
    p.captureActive.store (true);
    p.decayCaptureValue.store (0.3f);
    p.fileCaptureIndex.store (2);
    p.ringtracerCursorFile.store (1);
    RendererProbe::captureStepTick (p) = 7;
    RendererProbe::fileStepTick (p) = 7;
    RendererProbe::loopStepTick (p) = 7;
    RendererProbe::activeLoopBar (p) = 1;
    RendererProbe::loopExitOffset (p) = 0.5;
    RendererProbe::voiceCode (p) = 3;
    RendererProbe::voiceActive (p) = true;
    RendererProbe::fileLaneKey (p) = 9;
    RendererProbe::portionKey (p) = 9;
    RendererProbe::appliedStartOffset (p) = 4;
    p.editLoopBar.store (1);
    p.playingLoopBar.store (1);
    p.currentStep.store (4);
    p.currentSlice.store (4);
    p.currentCell.store (4);
    p.currentFileStep.store (2);
    p.portionPhase.store (0.5f);
    p.lanePhase.store (0.5f);
}

// The idle values that each lane-wide change in these tests returns the capture words to.
void expectCaptureWordsIdle (const KovraAudioProcessor& p)
{
    EXPECT_EQ (p.captureCommand.load(), -1);
    EXPECT_FALSE (p.captureActive.load());
    EXPECT_EQ (p.decayCaptureValue.load(), -1.0f);
    EXPECT_EQ (p.fileCaptureIndex.load(), -1);
    EXPECT_EQ (p.ringtracerCursorFile.load(), -1);
}

//==============================================================================
TEST (Lanes, SetMatrixCellClampsFieldsAndIgnoresStepsOutsideTheLane)
{
    // Fields are clamped, not rejected. Slice 70 becomes 63 and repeat 9 becomes 5, which in the
    // bit layout the last case spells out is 15 | 5 << 4 | 3 << 7 = 479. Slice 20 with repeat 3 is
    // 4 | 3 << 4 | 1 << 7 = 180, and negative fields clamp to 0.
    const struct { int step, slice, repeat, expected; } cases[] = {
        { 10, 70, 9, 479 },
        { 5, 20, 3, 180 },
        { 0, -4, -1, 0 },
        { 95, 17, 2, 1 | 2 << 4 | 1 << 7 },
    };

    for (const auto& c : cases)
    {
        KovraAudioProcessor p (false);
        p.setMatrixCell (c.step, c.slice, c.repeat);
        EXPECT_EQ (p.cells[(size_t) c.step].load(), c.expected) << c.step;
    }

    // Steps 96 and -1 lie outside the lane and must change no cell, so every marker set here is
    // compared afterwards.
    KovraAudioProcessor p (false);
    fillLanesWithMarkers (p);
    p.setMatrixCell (96, 1, 1);
    p.setMatrixCell (-1, 1, 1);
    for (int i = 0; i < kovra::laneSteps; ++i)
        EXPECT_EQ (p.cells[(size_t) i].load(), kovra::encodeCell (i % 64, i % 6)) << i;
}

TEST (Lanes, SetMatrixSlicesMapsOntoTheCountsOfTheMode)
{
    // Straight mode keeps 8, 16, 32 and 64 slices, and triplet mode keeps 12, 24 and 48. Any other
    // request, including 0 or a negative, falls back to 16 or 24 rather than to the nearest count.
    const struct { bool triplet; int requested, expected; } cases[] = {
        { false, 8, 8 },   { false, 32, 32 }, { false, 64, 64 }, { false, 12, 16 },
        { false, 24, 16 }, { false, 48, 16 }, { false, 0, 16 },
        { true, 12, 12 },  { true, 48, 48 },  { true, 64, 24 },  { true, 16, 24 },
        { true, 8, 24 },   { true, -5, 24 },
    };

    for (const auto& c : cases)
    {
        KovraAudioProcessor p (false);
        p.setTriplet (c.triplet);
        p.setMatrixSlices (c.requested);
        EXPECT_EQ (p.matrixSlices.load(), c.expected) << c.triplet << " " << c.requested;
    }
}

TEST (Lanes, ChangingTheSliceCountResetsTheVoiceButTheSameCountResetsNothing)
{
    KovraAudioProcessor p (false);
    makeBusy (p);
    // 16 is already the count, so this call must leave the busy state untouched. Only the change
    // to 32 clears the voice, the captures, the current slice and cell and the portion phase, and
    // puts the portion code on the half grid.
    p.setMatrixSlices (16);

    EXPECT_EQ (p.captureCommand.load(), 5);
    EXPECT_TRUE (p.captureActive.load());
    EXPECT_EQ (RendererProbe::voiceCode (p), 3);
    EXPECT_TRUE (RendererProbe::voiceActive (p));
    EXPECT_EQ (p.currentSlice.load(), 4);
    EXPECT_EQ (p.portionPhase.load(), 0.5f);

    p.setMatrixSlices (32);

    EXPECT_EQ (p.matrixSlices.load(), 32);
    EXPECT_EQ (p.captureCommand.load(), -1);
    EXPECT_FALSE (p.captureActive.load());
    EXPECT_EQ (RendererProbe::voiceCode (p), -1);
    EXPECT_FALSE (RendererProbe::voiceActive (p));
    EXPECT_EQ (RendererProbe::captureStepTick (p), RendererProbe::noTick);
    EXPECT_EQ (p.currentSlice.load(), -1);
    EXPECT_EQ (p.currentCell.load(), -1);
    EXPECT_EQ (p.portionPhase.load(), -1.0f);
    EXPECT_TRUE (kovra::portionCodeHalfGrid (p.portionCode.load()));
}

// A new position is clamped 0.0001 inside its neighbours: 0.9 for marker 3 gives 0.25 - 0.0001 =
// 0.2499, and 0.0 gives 0.1251. Markers 0 and 16 are the fixed ends. Like index -1 and non-finite
// positions, a write to them leaves marker 3 at 3/16 = 0.1875.
TEST (Lanes, SliceMarkersStayBetweenTheirNeighbours)
{
    // The table of 16 has marker 2 at 0.125 and marker 4 at 0.25.
    const struct { int index; double position, expected3; } cases[] = {
        { 3, 0.0, 0.1251 },
        { 3, 0.9, 0.2499 },
        { 3, 0.2, 0.2 },
        { 0, 0.5, 0.1875 },
        { 16, 0.5, 0.1875 },
        { -1, 0.5, 0.1875 },
        { 3, std::numeric_limits<double>::quiet_NaN(), 0.1875 },
        { 3, std::numeric_limits<double>::infinity(), 0.1875 },
    };

    for (const auto& c : cases)
    {
        KovraAudioProcessor p (false);
        p.setSliceMarker (c.index, c.position);
        EXPECT_DOUBLE_EQ (p.getSliceMarker (3), c.expected3) << c.index << " " << c.position;
        // The end markers read 0 and 1 whatever was written.
        EXPECT_EQ (p.getSliceMarker (0), 0.0);
        EXPECT_EQ (p.getSliceMarker (16), 1.0);
    }
}

TEST (Lanes, CrossingBoundsKeepTheLowerOne)
{
    KovraAudioProcessor p (false);
    const int table = KovraAudioProcessor::sliceCountIndex (16);
    // The two neighbours are 0.00015 apart, so the bounds for marker 3 cross: the lower one, 0.2 +
    // 0.0001 = 0.2001, is above the upper one, 0.20015 - 0.0001 = 0.20005. Both a high and a low
    // request end on the lower bound.
    p.sliceMarkers[(size_t) table][2].store (0.2);
    p.sliceMarkers[(size_t) table][4].store (0.20015);

    p.setSliceMarker (3, 0.9);
    EXPECT_DOUBLE_EQ (p.getSliceMarker (3), 0.2001);
    p.setSliceMarker (3, 0.0);
    EXPECT_DOUBLE_EQ (p.getSliceMarker (3), 0.2001);
}

TEST (Lanes, SliceMarkerReadsClampTheIndexAndFollowTheSliceCount)
{
    KovraAudioProcessor p (false);
    // Reads clamp the index into 0 to the slice count, so with 16 slices -3 reads marker 0 and 40
    // reads marker 16.
    EXPECT_EQ (p.getSliceMarker (-3), 0.0);
    EXPECT_EQ (p.getSliceMarker (40), 1.0);

    // With 64 slices an untouched marker sits at index / 64, so 40 reads 0.625, and 99 clamps to
    // the end. Setting marker 63 to 2.0 stops 0.0001 below the end marker.
    p.setMatrixSlices (64);
    EXPECT_DOUBLE_EQ (p.getSliceMarker (40), 40.0 / 64.0);
    EXPECT_EQ (p.getSliceMarker (99), 1.0);
    p.setSliceMarker (63, 2.0);
    EXPECT_DOUBLE_EQ (p.getSliceMarker (63), 1.0 - 0.0001);
}

//==============================================================================
TEST (Lanes, DecaySettingsAreClampedAndNonFiniteRecordsIgnored)
{
    // Clamps shown by the cases: attack at least 0, release at most 2000, sustain 0 to 1, minimum
    // 1 to 4000 ms, and maximum at most 4000. The maximum is never below the minimum, so in the
    // second case a maximum of 100 rises to the minimum of 300.
    const struct { DecaySettings in, out; } cases[] = {
        { { -5.0f, 2500.0f, 2.0f, 0.0f, 5000.0f }, { 0.0f, 2000.0f, 1.0f, 1.0f, 4000.0f } },
        { { 10.0f, 20.0f, 0.5f, 300.0f, 100.0f }, { 10.0f, 20.0f, 0.5f, 300.0f, 300.0f } },
        { { 0.0f, 3.0f, 0.0f, 5000.0f, 100.0f }, { 0.0f, 3.0f, 0.0f, 4000.0f, 4000.0f } },
        { { 1.0f, 2.0f, 0.25f, 30.0f, 600.0f }, { 1.0f, 2.0f, 0.25f, 30.0f, 600.0f } },
    };

    for (const auto& c : cases)
    {
        KovraAudioProcessor p (false);
        p.setDecaySettings (c.in);
        const auto s = p.getDecaySettings();
        EXPECT_EQ (s.attackMs, c.out.attackMs);
        EXPECT_EQ (s.releaseMs, c.out.releaseMs);
        EXPECT_EQ (s.sustain, c.out.sustain);
        EXPECT_EQ (s.minMs, c.out.minMs);
        EXPECT_EQ (s.maxMs, c.out.maxMs);
    }

    // One non-finite field makes setDecaySettings drop the whole record, so the four finite fields
    // are not taken either. The settings read back as 0, 3, 40 and 500 ms.
    for (int field = 0; field < 5; ++field)
        for (const float bad : { nanf, INFINITY, -INFINITY })
        {
            KovraAudioProcessor p (false);
            DecaySettings s { 100.0f, 100.0f, 0.5f, 100.0f, 1000.0f };
            float* fields[] = { &s.attackMs, &s.releaseMs, &s.sustain, &s.minMs, &s.maxMs };
            *fields[field] = bad;
            p.setDecaySettings (s);

            const auto kept = p.getDecaySettings();
            EXPECT_EQ (kept.attackMs, 0.0f) << field;
            EXPECT_EQ (kept.releaseMs, 3.0f) << field;
            EXPECT_EQ (kept.minMs, 40.0f) << field;
            EXPECT_EQ (kept.maxMs, 500.0f) << field;
        }
}

TEST (Lanes, DecayPointsClampLevelsAndIgnoreBadWrites)
{
    KovraAudioProcessor p (false);
    p.setDecayPoint (3, 1.5f);
    EXPECT_EQ (p.getDecayPoint (3), 1.0f);
    p.setDecayPoint (3, -1.0f);
    EXPECT_EQ (p.getDecayPoint (3), 0.0f);
    // After -1 was clamped to 0, a NaN write must leave that 0 in place and not store NaN.
    p.setDecayPoint (3, nanf);
    EXPECT_EQ (p.getDecayPoint (3), 0.0f);
    // 255 is the last point, and 256 and -1 are ignored. Reads clamp instead: 999 reads point 255,
    // and -5 reads point 0, which no write reached and so still holds 0.5.
    p.setDecayPoint (255, 0.75f);
    p.setDecayPoint (256, 0.1f);
    p.setDecayPoint (-1, 0.1f);
    EXPECT_EQ (p.getDecayPoint (999), 0.75f);
    EXPECT_EQ (p.getDecayPoint (-5), 0.5f);
}

TEST (Lanes, DecayValueInterpolatesAndWrapsAtTheEndOfTheWorkspace)
{
    KovraAudioProcessor p (false);
    // Points are zeroed so that only the few set below shape the curve. Points 63/64 and 127/128
    // straddle the wrap points of the one-, two- and four-bar workspaces.
    for (auto& point : p.decayPoints)
        point.store (0.0f);
    p.decayPoints[1].store (0.4f);
    p.decayPoints[64].store (0.8f);
    p.decayPoints[63].store (0.6f);
    p.decayPoints[127].store (1.0f);
    p.decayPoints[128].store (0.25f); // hidden: the 2-bar lane wraps before it

    // Two bars: 128 points over 8 beats, 16 points per beat.
    const struct { int bars; double beats; float expected; } cases[] = {
        { 2, 0.0, 0.0f },
        { 2, 0.5 / 16.0, 0.2f },
        { 2, 127.5 / 16.0, 0.5f },
        { 2, 8.0, 0.0f },
        { 2, 12.0, 0.8f },
        { 2, -4.0, 0.8f },
        { 2, -1.0e-18, 0.0f },
        { 1, 63.5 / 16.0, 0.3f },
        { 4, 127.5 / 16.0, 0.625f },
    };

    // Beat 0.5/16 lies halfway from point 0 (0) to point 1 (0.4), so 0.2. Beat 127.5/16 blends
    // point 127 (1.0) with point 0 after the wrap, so 0.5. Beats 8 and 12 wrap to 0 and 4, and -4
    // wraps forward to 4, which is point 64 (0.8); a tiny negative beat still reads point 0. One
    // bar blends 0.6 with point 0 into 0.3. Four bars take in point 128, blending 1.0 and 0.25
    // into 0.625.
    for (const auto& c : cases)
    {
        p.setWorkspaceBars (c.bars);
        EXPECT_NEAR (p.getDecayValueAt (c.beats), c.expected, 1.0e-6) << c.bars << " " << c.beats;
    }
}

//==============================================================================
TEST (Lanes, WorkspaceBarsMapOntoOneTwoOrFour)
{
    // Only 1, 2 and 4 bars are kept. Anything else becomes 2, not the 4 that was set first.
    const struct { int requested, expected; } cases[] = {
        { 1, 1 }, { 2, 2 }, { 4, 4 }, { 3, 2 }, { 0, 2 }, { -1, 2 }, { 8, 2 },
    };

    for (const auto& c : cases)
    {
        KovraAudioProcessor p (false);
        p.setWorkspaceBars (4);
        p.setWorkspaceBars (c.requested);
        EXPECT_EQ (p.workspaceBars.load(), c.expected) << c.requested;
    }
}

TEST (Lanes, ChangingTheWorkspaceIdlesCapturesAndKeepsTheLanes)
{
    KovraAudioProcessor p (false);
    fillLanesWithMarkers (p);
    makeBusy (p);

    // 3 maps to 2, the current count, so this is no change and must leave the busy state alone.
    p.setWorkspaceBars (3);
    EXPECT_EQ (p.captureCommand.load(), 5);
    EXPECT_EQ (RendererProbe::voiceCode (p), 3);
    EXPECT_EQ (p.editLoopBar.load(), 1);

    // A real change to four bars idles the captures, loop bars, ticks and voice, while the lane
    // contents stay as they were, hidden bars included.
    p.setWorkspaceBars (4);
    expectCaptureWordsIdle (p);
    EXPECT_EQ (p.editLoopBar.load(), -1);
    EXPECT_EQ (p.playingLoopBar.load(), -1);
    EXPECT_EQ (RendererProbe::activeLoopBar (p), -1);
    EXPECT_EQ (RendererProbe::loopStepTick (p), RendererProbe::noTick);
    EXPECT_EQ (RendererProbe::loopExitOffset (p), 0.0);
    EXPECT_EQ (RendererProbe::captureStepTick (p), RendererProbe::noTick);
    EXPECT_EQ (RendererProbe::fileStepTick (p), RendererProbe::noTick);
    EXPECT_EQ (RendererProbe::voiceCode (p), -1);
    EXPECT_EQ (p.currentStep.load(), -1);
    EXPECT_EQ (p.lanePhase.load(), -1.0f);
    EXPECT_EQ (p.currentFileStep.load(), -1);

    for (int i = 0; i < kovra::laneSteps; ++i)
        EXPECT_EQ (p.cells[(size_t) i].load(), kovra::encodeCell (i % 64, i % 6));
    for (int i = 0; i < kovra::lanePoints; ++i)
        EXPECT_EQ (p.decayPoints[(size_t) i].load(), (float) i / 256.0f);
}

//==============================================================================
TEST (Lanes, CommitStartOffsetRotatesTheWorkspaceByAnEvenNumberOfSteps)
{
    // Two straight bars: 32 steps, 16 file steps, 128 points, 4 points per step.
    const struct { int offset, rotation; } cases[] = {
        { 5, 6 }, { 6, 6 }, { 31, 0 }, { -2, 30 }, { 37, 6 }, { 1, 2 },
    };

    // The rotation is the offset modulo 32, rounded up to an even step. 5 and 6 give 6, 37 is 5 so
    // 6, 1 gives 2, -2 is 30, and 31 rounds to 32, which is 0.
    for (const auto& c : cases)
    {
        KovraAudioProcessor p (false);
        fillLanesWithMarkers (p);
        makeBusy (p);
        p.startOffset.store (c.offset);
        const auto generation = p.laneGeneration.load();

        EXPECT_EQ (p.commitStartOffset(), c.rotation) << c.offset;
        const int r = c.rotation;

        for (int i = 0; i < kovra::laneSteps; ++i)
        {
            // Step i takes the element that sat r steps later, wrapping inside the 32 workspace
            // steps. File steps move by r/2 over 16, points move by 4r over 128, and hidden
            // elements stay where they are.
            const int from = i < 32 ? (i + r) % 32 : i;
            EXPECT_EQ (p.cells[(size_t) i].load(), kovra::encodeCell (from % 64, from % 6)) << c.offset << " " << i;
            EXPECT_EQ (p.reverseSteps[(size_t) i].load(), from % 3 == 0) << c.offset << " " << i;
        }
        for (int i = 0; i < kovra::laneFileSteps; ++i)
            EXPECT_EQ (p.fileSteps[(size_t) i].load(), i < 16 ? (i + r / 2) % 16 : i % 16) << c.offset << " " << i;
        for (int i = 0; i < kovra::lanePoints; ++i)
        {
            const int from = i < 128 ? (i + 4 * r) % 128 : i;
            EXPECT_EQ (p.decayPoints[(size_t) i].load(), (float) from / 256.0f) << c.offset << " " << i;
            EXPECT_EQ (p.trailX[(size_t) i].load(), (float) from / 512.0f) << c.offset << " " << i;
            EXPECT_EQ (p.trailY[(size_t) i].load(), -(float) from / 512.0f) << c.offset << " " << i;
        }

        // The commit consumes the offset and clears the renderer's applied offset and keys. It
        // advances laneGeneration by exactly one and leaves no transaction open.
        EXPECT_EQ (p.startOffset.load(), 0);
        EXPECT_EQ (RendererProbe::appliedStartOffset (p), -1);
        EXPECT_EQ (RendererProbe::fileLaneKey (p), -1);
        EXPECT_FALSE (RendererProbe::voiceActive (p));
        EXPECT_EQ (p.playingLoopBar.load(), -1);
        EXPECT_EQ (RendererProbe::activeLoopBar (p), -1);
        expectCaptureWordsIdle (p);
        EXPECT_EQ (p.laneGeneration.load(), generation + 1);
        EXPECT_EQ (ProcessorProbe::transactionDepth (p), 0);
    }
}

TEST (Lanes, CommitStartOffsetAtZeroChangesNothing)
{
    // Multiples of 32 rotate by nothing. The call then changes nothing at all, and even the stored
    // offset stays.
    for (const int offset : { 0, 32, -64 })
    {
        KovraAudioProcessor p (false);
        fillLanesWithMarkers (p);
        makeBusy (p);
        p.startOffset.store (offset);

        EXPECT_EQ (p.commitStartOffset(), 0);
        EXPECT_EQ (p.startOffset.load(), offset);
        EXPECT_EQ (p.captureCommand.load(), 5);
        EXPECT_EQ (RendererProbe::appliedStartOffset (p), 4);
        EXPECT_EQ (p.laneGeneration.load(), 0u);
        EXPECT_EQ (p.cells[1].load(), kovra::encodeCell (1, 1));
    }
}

TEST (Lanes, TripletRotationShiftsCurvesByAFractionOfAPoint)
{
    // Two triplet bars: 48 steps, 24 file steps and 128 points; 2 steps are 16/3 points.
    KovraAudioProcessor p (false);
    p.setTriplet (true);
    for (auto& point : p.decayPoints)
        point.store (0.0f);
    p.decayPoints[10].store (0.9f);
    p.decayPoints[2].store (0.9f);
    p.decayPoints[200].store (0.7f);
    for (int i = 0; i < kovra::laneFileSteps; ++i)
        p.fileSteps[(size_t) i].store (i % 16);
    // Offset 1 rounds to 2 steps. That moves file steps by 1 of 24, and points by 2 * 128 / 48 =
    // 16/3 points, so each new point is read between two old ones.
    p.startOffset.store (1);

    EXPECT_EQ (p.commitStartOffset(), 2);

    for (int i = 0; i < kovra::lanePoints; ++i)
    {
        // New point 4 reads old position 9.333, a third of the way from 0 to 0.9, so 0.3. Point 5
        // reads 10.333, a third of the way back down, so 0.6. Points 124 and 125 wrap to 1.333 and
        // 2.333 and meet point 2 in the same way. Point 200 lies past the 128 points in use and
        // keeps 0.7.
        float expected = 0.0f;
        if (i == 4 || i == 124)
            expected = 0.3f;
        else if (i == 5 || i == 125)
            expected = 0.6f;
        else if (i == 200)
            expected = 0.7f;
        EXPECT_NEAR (p.decayPoints[(size_t) i].load(), expected, 1.0e-6) << i;
    }

    for (int i = 0; i < kovra::laneFileSteps; ++i)
        EXPECT_EQ (p.fileSteps[(size_t) i].load(), i < 24 ? (i + 1) % 24 % 16 : i % 16) << i;
}

//==============================================================================
TEST (Lanes, SwitchingRhythmTwiceRestoresEverything)
{
    // The switch may change only bit 128 of the code, and it must leave the half grid set.
    for (const int code : { 129, 1, 1 | 2 << 3 })
    {
        KovraAudioProcessor p (false);
        fillLanesWithMarkers (p);
        p.matrixSlices.store (32);
        p.mouseQuantize.store (8);
        p.startOffset.store (7);
        p.portionCode.store (code);
        const auto stored = ProcessorProbe::inactiveRhythm (p);

        // Going to triplet stores the straight rhythm away and loads the stored triplet one, here
        // its default: 24 slices, quantize 16, offset 0, the half-grid cells and points at 0.5.
        p.setTriplet (true);

        EXPECT_TRUE (p.triplet.load());
        EXPECT_EQ (p.matrixSlices.load(), 24);
        EXPECT_EQ (p.mouseQuantize.load(), 16);
        EXPECT_EQ (p.startOffset.load(), 0);
        EXPECT_TRUE (kovra::portionCodeHalfGrid (p.portionCode.load()));
        EXPECT_EQ (p.portionCode.load() & ~128, code & ~128);
        // The stored reference records the grid of the code that was live: 8 on the half grid, 16
        // otherwise.
        EXPECT_EQ (ProcessorProbe::inactiveRhythm (p).reference, kovra::portionCodeHalfGrid (code) ? 8 : 16);
        EXPECT_EQ (ProcessorProbe::inactiveRhythm (p).matrix, 32);
        for (int i = 0; i < kovra::laneSteps; ++i)
            EXPECT_EQ (p.cells[(size_t) i].load(), kovra::encodeCell ((i / 2) % 24, 3)) << i;
        EXPECT_EQ (p.decayPoints[255].load(), 0.5f);

        // Going back must restore each straight value bit for bit. Each of the two switches
        // advances laneGeneration once.
        p.setTriplet (false);

        EXPECT_FALSE (p.triplet.load());
        EXPECT_EQ (p.matrixSlices.load(), 32);
        EXPECT_EQ (p.mouseQuantize.load(), 8);
        EXPECT_EQ (p.startOffset.load(), 7);
        EXPECT_EQ (p.portionCode.load(), code);
        EXPECT_EQ (p.laneGeneration.load(), 2u);

        for (int i = 0; i < kovra::laneSteps; ++i)
        {
            EXPECT_EQ (p.cells[(size_t) i].load(), kovra::encodeCell (i % 64, i % 6)) << i;
            EXPECT_EQ (p.reverseSteps[(size_t) i].load(), i % 3 == 0) << i;
        }
        for (int i = 0; i < kovra::laneFileSteps; ++i)
            EXPECT_EQ (p.fileSteps[(size_t) i].load(), i % 16) << i;
        for (int i = 0; i < kovra::lanePoints; ++i)
        {
            EXPECT_EQ (p.decayPoints[(size_t) i].load(), (float) i / 256.0f) << i;
            EXPECT_EQ (p.trailX[(size_t) i].load(), (float) i / 512.0f) << i;
            EXPECT_EQ (p.trailY[(size_t) i].load(), -(float) i / 512.0f) << i;
        }

        EXPECT_EQ (ProcessorProbe::inactiveRhythm (p).cells, stored.cells);
        EXPECT_EQ (ProcessorProbe::inactiveRhythm (p).decayPoints, stored.decayPoints);
        EXPECT_EQ (ProcessorProbe::inactiveRhythm (p).matrix, stored.matrix);
        EXPECT_EQ (ProcessorProbe::inactiveRhythm (p).reference, stored.reference);
        EXPECT_EQ (ProcessorProbe::inactiveRhythm (p).quantize, stored.quantize);
        EXPECT_EQ (ProcessorProbe::inactiveRhythm (p).offset, stored.offset);
    }
}

/** The six live lanes, in the shape of the stored pattern. */
InactiveRhythm liveLanes (const KovraAudioProcessor& p)
{
    // Copies the live atomic lanes into an InactiveRhythm, so they can be compared whole with the
    // stored rhythm.
    InactiveRhythm lanes;
    for (size_t i = 0; i < (size_t) kovra::laneSteps; ++i)
    {
        lanes.cells[i] = p.cells[i].load();
        lanes.reverseSteps[i] = p.reverseSteps[i].load();
    }
    for (size_t i = 0; i < (size_t) kovra::laneFileSteps; ++i)
        lanes.fileSteps[i] = p.fileSteps[i].load();
    for (size_t i = 0; i < (size_t) kovra::lanePoints; ++i)
    {
        lanes.decayPoints[i] = p.decayPoints[i].load();
        lanes.trailX[i] = p.trailX[i].load();
        lanes.trailY[i] = p.trailY[i].load();
    }
    return lanes;
}

// Compares only the six lanes, not the matrix, reference, quantize or offset that an
// InactiveRhythm also carries.
void expectSameLanes (const InactiveRhythm& actual, const InactiveRhythm& expected, const char* what)
{
    EXPECT_EQ (actual.cells, expected.cells) << what;
    EXPECT_EQ (actual.reverseSteps, expected.reverseSteps) << what;
    EXPECT_EQ (actual.fileSteps, expected.fileSteps) << what;
    EXPECT_EQ (actual.decayPoints, expected.decayPoints) << what;
    EXPECT_EQ (actual.trailX, expected.trailX) << what;
    EXPECT_EQ (actual.trailY, expected.trailY) << what;
}

// A switch made twice hides a lane that is never exchanged: one switch must already move
// every element both ways.
TEST (Lanes, OneRhythmSwitchExchangesEveryElementBothWays)
{
    for (const bool toTriplet : { true, false })
    {
        KovraAudioProcessor p (false);
        // For the switch to straight the processor goes to triplet first, so that the call under
        // test really changes mode.
        if (! toTriplet)
            p.setTriplet (true);

        fillLanesWithMarkers (p);
        auto& stored = ProcessorProbe::inactiveRhythm (p);
        for (size_t i = 0; i < (size_t) kovra::laneSteps; ++i)
        {
            // The stored lanes mirror the live markers (63 - slice, 5 - repeat, inverted flags, 15
            // - file, shifted points), so live and stored differ in every element.
            stored.cells[i] = kovra::encodeCell (63 - (int) i % 64, 5 - (int) i % 6);
            stored.reverseSteps[i] = i % 3 != 0;
        }
        for (size_t i = 0; i < (size_t) kovra::laneFileSteps; ++i)
            stored.fileSteps[i] = 15 - (int) i % 16;
        for (size_t i = 0; i < (size_t) kovra::lanePoints; ++i)
        {
            stored.decayPoints[i] = 0.75f + (float) i / 1024.0f;
            stored.trailX[i] = -0.5f - (float) i / 512.0f;
            stored.trailY[i] = 0.5f + (float) i / 512.0f;
        }

        const auto liveBefore = liveLanes (p);
        const auto storedBefore = stored;

        // A single call must swap the two sets completely: live takes the stored set, and stored
        // takes the former live one.
        p.setTriplet (toTriplet);

        const char* what = toTriplet ? "to triplet" : "to straight";
        expectSameLanes (liveLanes (p), storedBefore, what);
        expectSameLanes (ProcessorProbe::inactiveRhythm (p), liveBefore, what);
    }
}

TEST (Lanes, SwitchingRhythmIdlesTheRendererAndIgnoresTheCurrentMode)
{
    KovraAudioProcessor p (false);
    makeBusy (p);
    // Asking for the mode already in force is no switch: nothing is reset, and laneGeneration
    // stays 0.
    p.setTriplet (false);
    EXPECT_EQ (p.captureCommand.load(), 5);
    EXPECT_EQ (p.laneGeneration.load(), 0u);

    p.setTriplet (true);
    expectCaptureWordsIdle (p);
    EXPECT_EQ (RendererProbe::captureStepTick (p), RendererProbe::noTick);
    EXPECT_EQ (RendererProbe::fileStepTick (p), RendererProbe::noTick);
    EXPECT_EQ (RendererProbe::loopStepTick (p), RendererProbe::noTick);
    EXPECT_EQ (RendererProbe::voiceCode (p), -1);
    EXPECT_FALSE (RendererProbe::voiceActive (p));
    EXPECT_EQ (RendererProbe::portionKey (p), -1);
    EXPECT_EQ (RendererProbe::fileLaneKey (p), -1);
    EXPECT_EQ (RendererProbe::activeLoopBar (p), -1);
    EXPECT_EQ (RendererProbe::appliedStartOffset (p), -1);
    EXPECT_EQ (p.editLoopBar.load(), -1);
    EXPECT_EQ (p.playingLoopBar.load(), -1);
    EXPECT_EQ (p.currentStep.load(), -1);
    EXPECT_EQ (p.currentSlice.load(), -1);
    EXPECT_EQ (p.currentCell.load(), -1);
    EXPECT_EQ (p.currentFileStep.load(), -1);
    EXPECT_EQ (p.portionPhase.load(), -1.0f);
}

//==============================================================================
TEST (Lanes, DefaultMatrixFollowsGridSliceCountAndWorkspace)
{
    // On the half grid (code 129) each pair of steps gets slice (step / 2) mod slices with repeat
    // 3, so step 31 gives 15. Otherwise each step gets step mod slices with repeat 2: step 17 of
    // 16 slices gives 1, step 13 of 8 gives 5, and step 95 of 48 gives 47.
    const struct { bool triplet; int code, slices, bars, step, slice, repeat; } cases[] = {
        { false, 129, 16, 2, 31, 15, 3 },
        { false, 1, 16, 2, 17, 1, 2 },
        { false, 1, 8, 1, 13, 5, 2 },
        { true, 129, 24, 2, 47, 23, 3 },
        { true, 1, 48, 4, 95, 47, 2 },
    };

    for (const auto& c : cases)
    {
        KovraAudioProcessor p (false);
        p.setTriplet (c.triplet);
        fillLanesWithMarkers (p);
        p.portionCode.store (c.code);
        p.matrixSlices.store (c.slices);
        p.setWorkspaceBars (c.bars);
        p.initMatrixCells();

        EXPECT_EQ (p.cells[(size_t) c.step].load(), kovra::encodeCell (c.slice, c.repeat)) << c.step;
        // The first step past the workspace, 32 for two straight bars, must keep its marker. Four
        // triplet bars fill all 96 steps, so nothing is hidden in that case.
        const int hidden = c.bars * (c.triplet ? 24 : 16);
        if (hidden < kovra::laneSteps)
        {
            EXPECT_EQ (p.cells[(size_t) hidden].load(), kovra::encodeCell (hidden % 64, hidden % 6));
        }
    }
}

TEST (Lanes, RandomMatrixKeepsTheOtherFieldAndTheHiddenBars)
{
    KovraAudioProcessor p (false);
    // Slices 40 to 59 lie above the 16 slices in use, so a rewritten slice can be told apart from
    // a kept one.
    for (int i = 0; i < kovra::laneSteps; ++i)
        p.cells[(size_t) i].store (kovra::encodeCell (40 + i % 20, 4));

    // These arguments keep the slices and draw the repeats, which never exceed 5.
    p.randomizeMatrix (true, true, false);
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_EQ (kovra::cellSlice (p.cells[(size_t) i].load()), 40 + i % 20) << i;
        EXPECT_LE (kovra::cellRepeat (p.cells[(size_t) i].load()), 5) << i;
    }

    // Here the slices are drawn below 16 and are the same within each pair of steps. No bits
    // beyond slice and repeat are set.
    p.randomizeMatrix (false, true, true);
    for (int i = 0; i < 32; ++i)
    {
        const int cell = p.cells[(size_t) i].load();
        EXPECT_LT (kovra::cellSlice (cell), 16) << i;
        EXPECT_EQ (cell & ~kovra::cellSliceMask & ~kovra::cellRepeatMask, 0) << i;
        if (i % 2 == 1)
        {
            EXPECT_EQ (kovra::cellSlice (cell), kovra::cellSlice (p.cells[(size_t) i - 1].load())) << i;
        }
    }

    // This call writes repeat 3 into every workspace cell.
    p.randomizeMatrix (true, false, false);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (kovra::cellRepeat (p.cells[(size_t) i].load()), 3) << i;

    // This one writes the default half-grid pattern into both fields.
    p.randomizeMatrix (false, false, true);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (p.cells[(size_t) i].load(), kovra::encodeCell ((i / 2) % 16, 3)) << i;

    // None of the four calls reaches the steps past the 32 in the workspace.
    for (int i = 32; i < kovra::laneSteps; ++i)
        EXPECT_EQ (p.cells[(size_t) i].load(), kovra::encodeCell (40 + i % 20, 4)) << i;
}

// Slice-order reset gives each workspace step the slice of its step, or of its pair of steps on
// the half grid, counted again from slice 0 wherever the slice count runs out: the stored slice
// is what a later change of the slice count plays. Cells keep their repeats; hidden bars stay.
TEST (Lanes, SliceResetStartsOverAtTheSliceCount)
{
    struct Case
    {
        const char* what;
        bool triplet, halfGrid;
        int slices, bars;
        std::vector<std::pair<int, int>> stepToSlice;
    };

    const Case cases[] = {
        { "straight, 16 slices, 4 bars", false, false, 16, 4, { { 15, 15 }, { 16, 0 }, { 17, 1 }, { 33, 1 }, { 63, 15 } } },
        { "straight, 8 slices, 2 bars", false, false, 8, 2, { { 7, 7 }, { 8, 0 }, { 17, 1 }, { 31, 7 } } },
        { "straight half grid, 16 slices, 4 bars", false, true, 16, 4, { { 31, 15 }, { 32, 0 }, { 35, 1 }, { 63, 15 } } },
        { "triplet, 24 slices, 4 bars", true, false, 24, 4, { { 23, 23 }, { 24, 0 }, { 50, 2 }, { 95, 23 } } },
        { "triplet half grid, 24 slices, 4 bars", true, true, 24, 4, { { 47, 23 }, { 48, 0 }, { 51, 1 }, { 95, 23 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KovraAudioProcessor p (false);
        p.setTriplet (c.triplet);
        p.setWorkspaceBars (c.bars);
        p.setMatrixSlices (c.slices);
        ASSERT_EQ (p.matrixSlices.load(), c.slices);
        // The half-grid flag is stored after setMatrixSlices, which would otherwise set it when
        // the count changes.
        p.portionCode.store (kovra::withPortionCodeHalfGrid (p.portionCode.load(), c.halfGrid));
        // Slices start as 63 - i, so the reset must rewrite each one, while the repeats (i mod 6)
        // must survive.
        for (int i = 0; i < kovra::laneSteps; ++i)
            p.cells[(size_t) i].store (kovra::encodeCell (63 - i % 64, i % 6));

        p.resetCellSlices();

        // For example, straight with 8 slices gives step 17 slice 17 mod 8 = 1. Triplet half grid
        // with 24 slices puts step 51 in pair 25, and 25 mod 24 = 1.
        for (const auto& [step, slice] : c.stepToSlice)
            EXPECT_EQ (p.cells[(size_t) step].load(), kovra::encodeCell (slice, step % 6)) << "step " << step;

        const int workspace = c.bars * (c.triplet ? 24 : 16);
        for (int i = 0; i < kovra::laneSteps; ++i)
        {
            const int cell = p.cells[(size_t) i].load();
            if (i < workspace)
            {
                EXPECT_LT (kovra::cellSlice (cell), c.slices) << "step " << i;
            }
            else
            {
                EXPECT_EQ (cell, kovra::encodeCell (63 - i % 64, i % 6)) << "hidden step " << i;
            }
        }
    }
}

// The repeat-lane fill and reset reach the workspace, whose hidden bars every lane edit of the
// main window keeps; the pad recorder's strip right-click sets all 96 steps.
TEST (Lanes, RepeatFillsKeepEverySliceAndReachTheirSpan)
{
    using Span = kovra::LaneSpan;
    struct Case
    {
        const char* what;
        int bars;
        bool triplet;
        Span span;
        int reached;
    };

    for (const auto& c : { Case { "one straight bar", 1, false, Span::workspace, 16 },
                           Case { "two straight bars", 2, false, Span::workspace, 32 },
                           Case { "four triplet bars", 4, true, Span::workspace, 96 },
                           Case { "the whole lane from one straight bar", 1, false, Span::wholeLane, 96 } })
    {
        KovraAudioProcessor p (false);
        p.setTriplet (c.triplet);
        p.setWorkspaceBars (c.bars);
        for (int i = 0; i < kovra::laneSteps; ++i)
            p.cells[(size_t) i].store (kovra::encodeCell (i % 64, i % 6));

        // Repeat 1 goes only into the workspace steps, 16 per straight bar and 24 per triplet bar,
        // unless the span is the whole lane. Slices are never touched.
        p.fillCellRepeats (1, c.span);

        for (int i = 0; i < kovra::laneSteps; ++i)
        {
            EXPECT_EQ (kovra::cellSlice (p.cells[(size_t) i].load()), i % 64) << c.what << ", step " << i;
            EXPECT_EQ (kovra::cellRepeat (p.cells[(size_t) i].load()), i < c.reached ? 1 : i % 6) << c.what << ", step " << i;
        }
    }
}

TEST (Lanes, RandomReverseLaneWritesGroupsOfTheWorkspace)
{
    KovraAudioProcessor p (false);
    for (auto& step : p.reverseSteps)
        step.store (true);

    // Each pair of workspace steps shares its reversal flag here.
    p.randomizeReverseLane (true, true);
    for (int i = 1; i < 32; i += 2)
        EXPECT_EQ (p.reverseSteps[(size_t) i].load(), p.reverseSteps[(size_t) i - 1].load()) << i;

    // This call writes false across the 32 workspace steps and leaves the hidden ones true.
    p.randomizeReverseLane (false, true);
    for (int i = 0; i < kovra::laneSteps; ++i)
        EXPECT_EQ (p.reverseSteps[(size_t) i].load(), i >= 32) << i;
}

TEST (Lanes, RandomDecayLaneHoldsOneLevelPerSegment)
{
    // Segments per bar shown by the cases: straight quantize 8 gives 8 and quantize 16 gives 16.
    // Triplet gives half as many again, 24 for quantize 16 and 12 for quantize 8. Both slow cases
    // give 4 per bar.
    const struct { bool triplet; int quantize; bool slow; int bars, segments; } cases[] = {
        { false, 8, false, 2, 16 },
        { false, 8, true, 2, 8 },
        { false, 16, false, 2, 32 },
        { false, 4, true, 4, 16 },
        { true, 16, false, 4, 96 },
        { true, 8, false, 1, 12 },
    };

    for (const auto& c : cases)
    {
        KovraAudioProcessor p (false);
        p.setTriplet (c.triplet);
        p.setWorkspaceBars (c.bars);
        p.mouseQuantize.store (c.quantize);
        // 2.0 lies outside the range a random level takes, so every point the call writes shows.
        for (auto& point : p.decayPoints)
            point.store (2.0f);

        p.randomizeDecayLane (c.slow);

        // Each bar has 64 points, and segment k starts at point k * 64 / perBar, rounded down.
        // With 12 per bar the starts are 0, 5, 10, 16 and so on.
        const int active = c.bars * 64;
        const int perBar = c.segments / c.bars;
        std::array<bool, kovra::lanePoints> startsSegment {};
        for (int k = 0; k < c.segments; ++k)
            startsSegment[(size_t) (k * 64 / perBar)] = true;

        int changes = 0;
        for (int i = 0; i < kovra::lanePoints; ++i)
        {
            const float level = p.decayPoints[(size_t) i].load();
            if (i >= active)
            {
                EXPECT_EQ (level, 2.0f) << i;
                continue;
            }
            EXPECT_GE (level, 0.0f);
            EXPECT_LT (level, 1.0f);
            if (i > 0 && level != p.decayPoints[(size_t) i - 1].load())
            {
                ++changes;
                EXPECT_TRUE (startsSegment[(size_t) i]) << "point " << i << " with " << c.segments << " segments";
            }
        }
        // Each segment boundary must change level and no other point may, so the changes number
        // one less than the segments.
        EXPECT_EQ (changes, c.segments - 1) << c.segments;
    }
}

TEST (Lanes, FileLaneFillAndRandomStayInTheWorkspace)
{
    KovraAudioProcessor p (false);
    p.fileSteps[40].store (5);

    // Edited slot 20 is written as 15 into the 16 workspace file steps, while the hidden step 40
    // keeps 5.
    p.editedSlot.store (20);
    p.fillFileSequence();
    for (int i = 0; i < kovra::laneFileSteps; ++i)
        EXPECT_EQ (p.fileSteps[(size_t) i].load(), i < 16 ? 15 : (i == 40 ? 5 : 0)) << i;

    for (int i = 0; i < 16; ++i)
        p.fileSteps[(size_t) i].store (0);
    // Random file steps stay at 5 or below, match in pairs and leave the hidden step 40 alone.
    p.randomizeFileSequence (true);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_LE (p.fileSteps[(size_t) i].load(), 5) << i;
        if (i % 2 == 1)
        {
            EXPECT_EQ (p.fileSteps[(size_t) i].load(), p.fileSteps[(size_t) i - 1].load()) << i;
        }
    }
    EXPECT_EQ (p.fileSteps[40].load(), 5);
}

//==============================================================================
TEST (Lanes, ResetPatternRestoresTheWorkspaceAndKeepsHiddenBars)
{
    kovra::test::TempFolder folder;
    KovraAudioProcessor p (false);
    // Slot 0 is active and slot 2 is edited, so the reset's change of the active sample shows.
    ASSERT_TRUE (p.loadSlot (0, kovra::test::writeDcWav (folder.file ("a.wav"), 4800), false).wasOk());
    ASSERT_TRUE (p.loadSlot (2, kovra::test::writeDcWav (folder.file ("b.wav"), 4800), false).wasOk());
    ASSERT_TRUE (p.activateSlot (0).wasOk());
    p.editedSlot.store (2);

    fillLanesWithMarkers (p);
    for (auto& step : p.reverseSteps)
        step.store (true);
    for (auto& step : p.fileSteps)
        step.store (7);
    makeBusy (p);
    p.startOffset.store (5);
    p.pendingLocalPreset.store (3);
    p.activeLocalPreset.store (3);
    p.reverseLaneEnabled.store (false);
    p.sliceOrderEnabled.store (false);
    p.repeatEnabled.store (false);
    p.fileSequenceEnabled.store (true);
    p.decayLaneEnabled.store (true);
    p.decayValue.store (0.2f);

    // The reset rewrites only workspace elements: half-grid default cells, unreversed steps, the
    // edited slot in each file step, and points at 1.0. Hidden bars keep their markers, and
    // trailX[200] keeps its value.
    p.resetPattern();

    for (int i = 0; i < kovra::laneSteps; ++i)
    {
        EXPECT_EQ (p.cells[(size_t) i].load(), i < 32 ? kovra::encodeCell ((i / 2) % 16, 3) : kovra::encodeCell (i % 64, i % 6)) << i;
        EXPECT_EQ (p.reverseSteps[(size_t) i].load(), i >= 32) << i;
    }
    for (int i = 0; i < kovra::laneFileSteps; ++i)
        EXPECT_EQ (p.fileSteps[(size_t) i].load(), i < 16 ? 2 : 7) << i;
    for (int i = 0; i < kovra::lanePoints; ++i)
        EXPECT_EQ (p.decayPoints[(size_t) i].load(), i < 128 ? 1.0f : (float) i / 256.0f) << i;
    EXPECT_EQ (p.trailX[200].load(), 200.0f / 512.0f);

    // The reset also returns the decay value, offset, presets, loop bars and lane switches to
    // their defaults and idles the capture words.
    EXPECT_EQ (p.decayValue.load(), 1.0f);
    EXPECT_EQ (p.startOffset.load(), 0);
    EXPECT_EQ (p.pendingLocalPreset.load(), -1);
    EXPECT_EQ (p.activeLocalPreset.load(), -1);
    EXPECT_EQ (p.editLoopBar.load(), -1);
    EXPECT_EQ (p.playingLoopBar.load(), -1);
    EXPECT_EQ (RendererProbe::activeLoopBar (p), -1);
    EXPECT_TRUE (p.reverseLaneEnabled.load());
    EXPECT_TRUE (p.sliceOrderEnabled.load());
    EXPECT_TRUE (p.repeatEnabled.load());
    EXPECT_FALSE (p.fileSequenceEnabled.load());
    EXPECT_FALSE (p.decayLaneEnabled.load());
    expectCaptureWordsIdle (p);

    // The active slot follows the edited slot, and the retained set read by the renderer holds the
    // same sample.
    EXPECT_EQ (p.activeSlot.load(), 2);
    EXPECT_EQ (p.getActiveSample(), ProcessorProbe::samples (p)[2]);
    EXPECT_EQ (ProcessorProbe::liveRetainedSet (p).activeSample, ProcessorProbe::samples (p)[2]);
    EXPECT_EQ (p.currentFileStep.load(), -1);
    EXPECT_EQ (p.fileStepPhase.load(), 0.0f);
    EXPECT_EQ (RendererProbe::voiceCode (p), -1);
    EXPECT_FALSE (RendererProbe::voiceActive (p));
    EXPECT_EQ (RendererProbe::captureStepTick (p), RendererProbe::noTick);
    EXPECT_EQ (RendererProbe::fileStepTick (p), RendererProbe::noTick);
    EXPECT_EQ (p.currentSlice.load(), -1);
    EXPECT_EQ (p.portionPhase.load(), -1.0f);
    // The whole reset counts as one lane generation.
    EXPECT_EQ (p.laneGeneration.load(), 1u);
}

TEST (Lanes, ResetPatternWithoutAnEditedSlotLeavesNoActiveSample)
{
    KovraAudioProcessor p (false);
    fillLanesWithMarkers (p);
    // With no edited slot the file steps reset to 0 and no slot becomes active. The workspace
    // trail points read 0.
    p.resetPattern();

    EXPECT_EQ (p.activeSlot.load(), -1);
    EXPECT_EQ (p.getActiveSample(), nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (p.fileSteps[(size_t) i].load(), 0) << i;
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (p.trailX[(size_t) i].load(), 0.0f) << i;
}
} // namespace
