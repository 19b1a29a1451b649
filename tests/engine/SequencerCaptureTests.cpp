/*
 * Drives a whole processor through PlayRig and checks what the sequencer writes while it plays.
 * Slice, repeat and whole-cell captures go into the step cells, decay capture into the decay
 * points, and file capture into the file steps. A test stores a command or value into an atomic,
 * renders to move the play position, then reads the atomics back. The renders assume a step of
 * 6000 samples, a beat of 24000 and a file step of 12000. One test races an editor thread against
 * capture, and the file-sequence tests load constant-level WAVs so the output level tells which
 * slot plays.
 */
#include "engine/StepCell.h"
#include "tests/support/PlayRig.h"

#include <thread>

using namespace kovra::test;

namespace
{
// sliceField is a cell with that slice and repeat 0; repeatField shifts a repeat value left by
// four bits to form the repeat part of a cell.
int sliceField (int slice) { return kovra::encodeCell (slice, 0); }
int repeatField (int repeat) { return repeat << 4; }

TEST (SequencerCapture, SliceRepeatAndCellCommandsKeepWhatTheyDoNotCapture)
{
    // The expectations show what each command keeps. 512 plus a slice writes slice 37 and leaves
    // the filled repeat 4. 1024 plus a repeat writes repeat 1 and leaves slice 3. A plain encoded
    // cell writes both, slice 20 and repeat 0.
    const struct { int command; int expectedSlice; int expectedRepeat; } cases[] = {
        { 512 + sliceField (37), 37, 4 },
        { 1024 + repeatField (1), 3, 1 },
        { kovra::encodeCell (20, 0), 20, 0 },
    };

    for (const auto& c : cases)
    {
        PlayRig rig;
        rig.fillCells (3, 4);
        rig.processor.captureCommand.store (c.command);
        // Four steps of 6000 samples play steps 0 to 3 and stop on the edge of step 4, so cell 4
        // keeps its filled value and capture is still active.
        rig.render (6000 * 4);

        for (int step = 0; step < 4; ++step)
        {
            const int cell = rig.processor.cells[(size_t) step].load();
            EXPECT_EQ (kovra::cellSlice (cell), c.expectedSlice) << c.command << " step " << step;
            EXPECT_EQ (kovra::cellRepeat (cell), c.expectedRepeat) << c.command << " step " << step;
        }

        EXPECT_EQ (rig.processor.cells[4].load(), kovra::encodeCell (3, 4)) << "not reached yet";
        EXPECT_TRUE (rig.processor.captureActive.load());
    }
}

TEST (SequencerCapture, CoarseQuantumWritesGroupsFromTheirFirstStep)
{
    PlayRig rig;
    rig.fillCells (3, 2);
    // With a quantum of 8 the expected slices show steps written in pairs. Capture armed 10
    // samples into step 1 leaves step 1 alone and writes the pair 2 and 3 from its first step,
    // though only 10 samples of step 3 play. Steps 4 and 5 keep slice 3.
    rig.processor.mouseQuantize.store (8);
    rig.render (6000 + 10); // into step 1: not a multiple of the quantum
    rig.processor.captureCommand.store (512 + sliceField (9));
    rig.render (6000 * 2);  // through step 2 into step 3

    std::vector<int> slices;
    for (int step = 0; step < 6; ++step)
        slices.push_back (kovra::cellSlice (rig.processor.cells[(size_t) step].load()));

    EXPECT_EQ (slices, (std::vector<int> { 3, 3, 9, 9, 3, 3 }));
}

TEST (SequencerCapture, NothingIsWrittenWhileStopped)
{
    PlayRig rig;
    // Every kind of capture is armed with the transport stopped; after 48000 samples none has
    // written, capture is not active, and the command is still pending.
    rig.processor.playing.store (false);
    rig.processor.captureCommand.store (kovra::encodeCell (20, 5));
    rig.processor.decayCaptureValue.store (0.9f);
    rig.processor.fileSequenceEnabled.store (true);
    rig.processor.fileCaptureIndex.store (3);
    rig.render (48000);

    for (int step = 0; step < 32; ++step)
        EXPECT_NE (rig.processor.cells[(size_t) step].load(), kovra::encodeCell (20, 5));
    // 0.5 is the value an untouched decay point holds, as point 17 in the decay test shows too.
    for (const auto& point : rig.processor.decayPoints)
        EXPECT_EQ (point.load(), 0.5f);
    for (const auto& step : rig.processor.fileSteps)
        EXPECT_EQ (step.load(), 0);
    EXPECT_FALSE (rig.processor.captureActive.load());
    EXPECT_EQ (rig.processor.captureCommand.load(), kovra::encodeCell (20, 5)) << "stopping leaves the command alone";
}

TEST (SequencerCapture, AConcurrentRepeatWriteAndASliceCaptureBothSurvive)
{
    PlayRig rig;
    rig.fillCells (0, 0);
    // The audio thread captures slice 42 into every step while the editor thread rewrites repeat
    // fields with compare-and-exchange, keeping the slice bits. The final pass runs after all
    // rendering, so every cell must end with slice 42 from capture and repeat 5 from the editor; a
    // whole-cell write from a stale read would lose one of them.
    rig.processor.mouseQuantize.store (16);
    rig.processor.captureCommand.store (512 + sliceField (42));

    std::atomic<bool> stop { false };
    std::thread editor ([&]
    {
        // The window sets repeat fields with the same compare-and-exchange discipline.
        for (int round = 0; ! stop.load(); ++round)
        {
            for (int step = 0; step < 32; ++step)
            {
                auto& cell = rig.processor.cells[(size_t) step];
                int old = cell.load();
                while (! cell.compare_exchange_weak (old, (old & kovra::cellSliceMask) | repeatField (1 + round % 4))) {}
            }
        }
        for (int step = 0; step < 32; ++step)
        {
            auto& cell = rig.processor.cells[(size_t) step];
            int old = cell.load();
            while (! cell.compare_exchange_weak (old, (old & kovra::cellSliceMask) | repeatField (5))) {}
        }
    });

    // 3000 blocks of 64 samples make 192000 samples, all 32 steps once.
    for (int block = 0; block < 32 * 6000 / 64; ++block)
        rig.render (64, 64);

    stop.store (true);
    editor.join();

    for (int step = 0; step < 32; ++step)
    {
        const int cell = rig.processor.cells[(size_t) step].load();
        EXPECT_EQ (kovra::cellSlice (cell), 42) << step;
        EXPECT_EQ (kovra::cellRepeat (cell), 5) << step;
    }
}

TEST (SequencerCapture, DecayCaptureRecordsUnderThePlayPosition)
{
    PlayRig rig;
    // A capture value of 1.5 is recorded as 1.0, as both the points and decayValue show. Point 16
    // sits on the beat's edge and is not checked.
    rig.processor.decayCaptureValue.store (1.5f);
    rig.render (24000); // one beat: the first 16 points of a two-bar workspace

    for (int point = 0; point < 16; ++point)
        EXPECT_EQ (rig.processor.decayPoints[(size_t) point].load(), 1.0f) << point;
    EXPECT_EQ (rig.processor.decayPoints[17].load(), 0.5f);
    EXPECT_EQ (rig.processor.decayValue.load(), 1.0f);
}

//==============================================================================
class FileSequenceRig : public PlayRig
{
public:
    // Writes two constant stereo WAVs of 96000 frames at 48 kHz, at levels 0.25 and 0.5, into
    // slots 1 and 2, so the output level tells which slot sounds.
    FileSequenceRig()
    {
        for (int slot = 1; slot <= 2; ++slot)
        {
            const float level = 0.25f * (float) slot;
            const auto file = writeWav (folder.file ("dc" + juce::String (slot) + ".wav"), 96000, 48000.0, 2,
                                        [level] (int, int) { return level; });
            EXPECT_TRUE (processor.loadSlot (slot, file, false).wasOk());
        }

        processor.loadSlot (4, folder.file ("dc1.wav"), false);
        processor.clearSlot (4); // a path-less slot in range: silence
        processor.fileSequenceEnabled.store (true);
    }

    /** Output level in the middle of each file step (half a beat = 12000 samples). */
    std::vector<float> levelsPerFileStep (int fileStepCount)
    {
        // Reading at k * 12000 + 6000 keeps each sample away from the switch at a file step's
        // edges.
        const auto out = render (fileStepCount * 12000);
        std::vector<float> levels;
        for (int k = 0; k < fileStepCount; ++k)
            levels.push_back (out[(size_t) (k * 12000 + 6000)]);
        return levels;
    }
};

TEST (SequencerFileSequence, EachFileStepPlaysItsSlotAndAnEmptySlotIsSilent)
{
    FileSequenceRig rig;
    const int order[] = { 1, 2, 4, 1 };
    for (int k = 0; k < 4; ++k)
        rig.processor.fileSteps[(size_t) k].store (order[k]);
    // Order 1, 2, 4, 1 gives 0.25, 0.5, silence and 0.25. After the fourth file step slot 1 is
    // active and the file step counter reads 3.
    const auto levels = rig.levelsPerFileStep (4);

    EXPECT_NEAR (levels[0], 0.25f, 1e-6f);
    EXPECT_NEAR (levels[1], 0.5f, 1e-6f);
    EXPECT_EQ (levels[2], 0.0f);
    EXPECT_NEAR (levels[3], 0.25f, 1e-6f);
    EXPECT_EQ (rig.processor.activeSlot.load(), 1);
    EXPECT_EQ (rig.processor.currentFileStep.load(), 3);
}

TEST (SequencerFileSequence, EmptySlotKeepsStepsAndClicksGoing)
{
    FileSequenceRig rig;
    for (auto& step : rig.processor.fileSteps)
        step.store (4);
    rig.processor.metronomeEnabled.store (true);

    // 48100 samples run 100 past beat 2's click at 48000. 48000 samples are 8 steps of 6000 and 4
    // file steps of 12000, which the counters report, while the empty slot leaves no current
    // slice.
    const auto out = rig.render (48000 + 100);

    EXPECT_NE (out[48000 + 10], 0.0f) << "the click of beat 2 sounds";
    EXPECT_EQ (rig.processor.currentSlice.load(), -1);
    EXPECT_EQ (rig.processor.currentStep.load(), 8);
    EXPECT_EQ (rig.processor.currentFileStep.load(), 4);
}

TEST (SequencerFileSequence, FileCaptureSetMidStepWaitsForTheNextStep)
{
    FileSequenceRig rig;
    // Sample 6000 is the middle of file step 0, so capture of slot 2 waits. Rendering on to 18000
    // ends mid file step 1, which takes it, and step 2 is never reached.
    rig.render (6000);
    rig.processor.fileCaptureIndex.store (2);
    rig.render (12000); // to the middle of file step 1

    EXPECT_EQ (rig.processor.fileSteps[0].load(), 0);
    EXPECT_EQ (rig.processor.fileSteps[1].load(), 2);
    EXPECT_EQ (rig.processor.fileSteps[2].load(), 0);
}

TEST (SequencerFileSequence, SwitchingFilesEveryStepStaysOffTheHeap)
{
    FileSequenceRig rig;
    // Slots 1 and 2 alternate over 48 file steps, and each render plays four file steps in
    // 100-sample blocks.
    for (int k = 0; k < 48; ++k)
        rig.processor.fileSteps[(size_t) k].store (1 + k % 2);

    rig.render (4 * 12000, 100);

    // A bank change on the message thread between blocks: the audio thread then drops the old
    // sample, which the retained set keeps alive.
    const auto replacement = writeDcWav (rig.folder.file ("replacement.wav"), 96000);
    ASSERT_TRUE (rig.processor.loadSlot (1, replacement, false).wasOk());
    rig.render (4 * 12000, 100);
    rig.processor.clearSlot (2);
    rig.render (4 * 12000, 100);
}
} // namespace
