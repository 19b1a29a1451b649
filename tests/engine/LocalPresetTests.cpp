/*
 * Tests for the processor's local presets: when a switch fires for MIDI notes and clicks under
 * each launch mode, how switches meet the undo history, what a switch copies or leaves alone,
 * storing, clearing, moving and naming entries, reading a full document, and heap use near the
 * audio thread. Most timing tests run two PresetRigs side by side on the same transport, one of
 * which receives the note or click, and locate the switch as the first sample where their
 * channel-0 outputs differ. Content tests build a preset and a live session that disagree on every
 * field, then compare whole state documents after the switch. ProcessorProbe reaches internal
 * locks, tables and snapshots that the public interface does not expose.
 */
#include "engine/PortionCode.h"
#include "engine/StepCell.h"
#include "tests/support/PlayRig.h"
#include "tests/support/ProcessorProbe.h"


#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <thread>

using namespace kovra::test;

namespace
{
/** Constructs processors as the VST3 wrapper would, for the lifetime of the scope. */
struct AsVst3
{
    // Processors constructed while this object lives report the VST3 wrapper type; the destructor
    // resets it to Undefined so later tests are not affected. Tests declare it before their rigs,
    // so the rigs are built under it and destroyed before the reset.
    AsVst3() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3); }
    ~AsVst3() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
};

// Converts between samples and beats: 48000 samples a second at two beats a second gives 24000, so
// one sample is 1/24000 beat and 0.1 beat is 2400 samples.
constexpr double samplesPerBeat = 24000.0; // 48 kHz at 120 BPM

juce::String colourText (int index)
{
    // Hex text of the default ARGB colour for a preset index, the form getLocalPresetInfo reports
    // once a colour is frozen.
    return juce::String::toHexString (kovra::defaultColourForIndex (index).getARGB());
}

/** Puts a document into preset n and builds its instance, as a full read does. */
void installPreset (KovraAudioProcessor& p, int n, std::unique_ptr<juce::XmlElement> state)
{
    // Holds the state, bank, engine and preset-table locks, always taken in this order, so the
    // entry's document and its built instance change together.
    const juce::ScopedLock stateLock (ProcessorProbe::stateLock (p));
    const juce::ScopedLock bankLock (ProcessorProbe::bankLock (p));
    const juce::ScopedLock engineLock (ProcessorProbe::engineLock (p));
    const juce::ScopedLock presetsLock (ProcessorProbe::localPresetsLock (p));
    // operator[] creates the entry when it is missing and replaces any earlier document, dropping
    // it.
    ProcessorProbe::localPresets (p)[n].state = std::move (state);
    // Builds the instance from the document stored on the line above, so the locks must still be
    // held here.
    p.buildLocalPresetInstance (n);
}

/** The PlayRig with preset 5 (every cell slice 8, tempo 140) and preset 6 (slice 4) stored,
    the live pattern back at its defaults, and blocks rendered under the allocation guard. */
class PresetRig : public PlayRig
{
public:
    PresetRig()
    {
        // Launch mode 1 quantises to the next beat (see MidiNotesPerLaunchMode); timing tests that
        // need another mode change it after construction.
        processor.launchMode.store (1);
        // Worked through: preset 5 is stored with every cell at slice 8 and tempo 130 + 5 × 2 =
        // 140; preset 6 with slice 4 and tempo 142.
        for (const auto& [preset, slice] : { std::pair { 5, 8 }, std::pair { 6, 4 } })
        {
            fillCells (slice, 2);
            processor.tempo.store (130.0 + preset * 2);
            processor.storeLocalPreset (preset);
        }
        // Restores the default cells after both stores; the tests read cell 0 of this default as
        // slice 0.
        processor.initMatrixCells();
        processor.tempo.store (120.0);
        // Storing marks the stored preset active, so the live session is reset to "no preset" (-1)
        // here.
        processor.activeLocalPreset.store (-1);
    }

    /** One host block with optional note-ons (note, sample); appends channel 0 to `out`. */
    void block (int n, std::initializer_list<std::pair<int, int>> notes = {}, int velocity = 100)
    {
        // renderBlock returns channel 0 of the rendered block; appending keeps `out` one
        // continuous record of everything the rig played.
        const auto rendered = renderBlock (n, notes, velocity);
        out.insert (out.end(), rendered.begin(), rendered.end());
    }

    /** Plays from `beats` for `samples` samples in blocks of 1000, then stops at the block boundary. */
    void playFrom (double beats, int samples)
    {
        // Creates the host play head on first use so the position can be set.
        if (playHead == nullptr)
            hostPlayHead();
        playHead->ppq = beats;
        // The last block may be shorter than 1000 so exactly `samples` samples are played.
        for (int done = 0; done < samples; done += 1000)
            block (std::min (1000, samples - done));
        // Leaves the play head at the beat where the played span ends; for example playFrom
        // (6.8875, 24000) leaves it at 7.8875.
        playHead->ppq = beats + samples / samplesPerBeat;
    }

    std::vector<float> out;
};

/** Index of the first sample where two renders differ, or -1. */
int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    // Compares only up to the shorter length, so two renders that agree on that prefix yield -1
    // even when one is longer.
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return (int) i;
    return -1;
}

//==============================================================================
TEST (LocalPresetTiming, MidiNoteAtBeat7Point9SwitchesOnTheFirstSampleOfBeat8)
{
    const AsVst3 vst3;
    // The reference gets the same blocks without the note, so both outputs match until the switch
    // changes the sound.
    PresetRig reference, rig;

    for (auto* r : { &reference, &rig })
        r->playFrom (7.9 - 300.0 / samplesPerBeat - 1.0, (int) samplesPerBeat);

    // Mirrors the rig's two blocks so the outputs stay aligned sample for sample.
    reference.block (2700);
    reference.block (1000);

    // Sample 300 of this block lies at 7.8875 + 300/24000 = 7.9; the block is 2700 samples =
    // 0.1125 beat, so it ends exactly at beat 8.
    rig.block (2700, { { 5, 300 } });
    // The note only arms the switch: beat 8 has not been reached, so no switch has been counted
    // yet.
    EXPECT_EQ (rig.processor.pendingLocalPreset.load(), 5);
    EXPECT_EQ (rig.processor.presetSwitchCounter.load(), 0u);

    // Beat 8 is the first sample of this block, where the pending switch is taken and cleared.
    rig.block (1000);
    EXPECT_EQ (rig.processor.pendingLocalPreset.load(), -1);
    EXPECT_EQ (rig.processor.activeLocalPreset.load(), 5);
    EXPECT_EQ (rig.processor.presetSwitchCounter.load(), 1u);
    // 140 is preset 5's stored tempo (130 + 5 × 2).
    EXPECT_EQ (rig.processor.tempo.load(), 140.0);
    // 24000 samples from playFrom plus the 2700-sample block: the first different sample is
    // exactly the start of beat 8.
    EXPECT_EQ (firstDifference (reference.out, rig.out), (int) samplesPerBeat + 2700);
}

// A note exactly on a boundary takes that boundary; one sample later it waits for the next.
TEST (LocalPresetTiming, MidiNotesPerLaunchMode)
{
    struct Case
    {
        const char* what;
        // 0 is immediate, 1 next beat, 2 next bar, as the cases below show.
        int mode;
        double noteBeat;
        // Measured from the note to the first sample where rig and reference differ.
        int expectedSwitch; // samples after the note
    };

    const double oneSample = 1.0 / samplesPerBeat;
    // Worked cases: from 7.9 the next bar is at 8.0, 0.1 beat = 2400 samples away; from 9.0 the
    // next bar is at 12, 3 × 24000 = 72000 samples away, so bars are four beats. A 1e-10 offset
    // still counts as on the beat, while one whole sample after it waits for the next.
    const Case cases[] {
        { "immediate, between beats", 0, 7.9, 0 },
        { "immediate, exactly on a beat", 0, 9.0, 0 },
        { "next beat, exactly on a beat", 1, 9.0, 0 },
        { "next beat, exactly on a bar", 1, 8.0, 0 },
        { "next beat, a rounding error after a beat", 1, 9.0 + 1.0e-10, 0 },
        { "next beat, one sample after a beat", 1, 9.0 + oneSample, 23999 },
        { "next beat, one sample before a beat", 1, 9.0 - oneSample, 1 },
        { "next bar, exactly on a bar", 2, 8.0, 0 },
        { "next bar, exactly on a beat inside the bar", 2, 9.0, 72000 },
        { "next bar, one sample after a bar", 2, 8.0 + oneSample, 95999 },
        { "next bar, between beats", 2, 7.9, 2400 },
    };

    for (const auto& c : cases)
    {
        // Fresh rigs for each case so no switch or history carries over.
        const AsVst3 vst3;
        PresetRig reference, rig;

        for (auto* r : { &reference, &rig })
        {
            r->processor.setLaunchMode (c.mode);
            // The same offset as above: sample 300 of the next block falls exactly on noteBeat.
            r->playFrom (c.noteBeat - 300.0 / samplesPerBeat - 1.0, (int) samplesPerBeat);
        }

        // Samples already in `out` before the note's block, the base for the expected index.
        const auto counted = rig.out.size();
        reference.block (1000);
        // Note 5 at sample 300, the position worked out above.
        rig.block (1000, { { 5, 300 } });

        // Renders in 4096-sample steps until past the note's offset plus the expected wait plus
        // the first block; for 95999 that means at least 97299 samples.
        for (int done = 1000; done < 300 + c.expectedSwitch + 1000; done += 4096)
        {
            reference.block (4096);
            rig.block (4096);
        }

        EXPECT_EQ (rig.processor.activeLocalPreset.load(), 5) << c.what;
        EXPECT_EQ (rig.processor.presetSwitchCounter.load(), 1u) << c.what;
        // Expected first difference: samples before the block, plus 300 to the note, plus the
        // wait.
        EXPECT_EQ (firstDifference (reference.out, rig.out), (int) counted + 300 + c.expectedSwitch) << c.what;
    }
}

TEST (LocalPresetTiming, QuantisedClicks)
{
    struct Case
    {
        const char* what;
        int mode;
        // The play head position when the click is made, between blocks.
        double clickBeat;
        int expectedSwitch; // samples after the click
    };

    const Case cases[] {
        { "next beat from 7.9", 1, 7.9, 2400 },
        { "next bar from 8.1", 2, 8.1, 93600 },
        { "exactly on a running beat", 1, 8.0, 0 },
    };

    for (const auto& c : cases)
    {
        const AsVst3 vst3;
        PresetRig reference, rig;

        for (auto* r : { &reference, &rig })
        {
            r->processor.setLaunchMode (c.mode);
            // One beat from clickBeat - 1 leaves the play head exactly at clickBeat when the click
            // happens.
            r->playFrom (c.clickBeat - 1.0, (int) samplesPerBeat);
        }

        const auto counted = rig.out.size();
        // Returns true when the preset is stored; in modes 1 and 2 the click only arms the switch.
        ASSERT_TRUE (rig.processor.launchLocalPreset (5)) << c.what;
        EXPECT_EQ (rig.processor.pendingLocalPreset.load(), 5) << c.what;

        // At least expectedSwitch + 2048 samples, so the switch falls inside the rendered span.
        for (int done = 0; done < c.expectedSwitch + 2048; done += 4096)
        {
            reference.block (4096);
            rig.block (4096);
        }

        EXPECT_EQ (rig.processor.activeLocalPreset.load(), 5) << c.what;
        EXPECT_EQ (rig.processor.presetSwitchCounter.load(), 1u) << c.what;
        // The click falls between blocks, so no 300-sample offset is added here.
        EXPECT_EQ (firstDifference (reference.out, rig.out), (int) counted + c.expectedSwitch) << c.what;
    }
}

TEST (LocalPresetTiming, ASecondClickCancelsAndAnotherClickReplaces)
{
    const AsVst3 vst3;
    PresetRig rig;
    // Next-bar mode with the transport near 8.58 keeps the switch pending throughout the clicks.
    rig.processor.setLaunchMode (2);
    rig.playFrom (8.5, 2000);

    EXPECT_TRUE (rig.processor.launchLocalPreset (5));
    // Clicking the pending preset again cancels it, yet still reports success.
    EXPECT_TRUE (rig.processor.launchLocalPreset (5));
    EXPECT_EQ (rig.processor.pendingLocalPreset.load(), -1);

    EXPECT_TRUE (rig.processor.launchLocalPreset (5));
    // Clicking another stored preset replaces the pending one instead of cancelling.
    EXPECT_TRUE (rig.processor.launchLocalPreset (6));
    EXPECT_EQ (rig.processor.pendingLocalPreset.load(), 6);

    // Preset 7 has nothing stored: the call fails and leaves the pending switch untouched.
    EXPECT_FALSE (rig.processor.launchLocalPreset (7)) << "nothing stored there";
    EXPECT_EQ (rig.processor.pendingLocalPreset.load(), 6);

    // 100000 samples is about 4.2 beats, enough to pass bar 12 from about 8.58.
    for (int i = 0; i < 100; ++i)
        rig.block (1000);
    EXPECT_EQ (rig.processor.activeLocalPreset.load(), 6);
    EXPECT_EQ (rig.processor.presetSwitchCounter.load(), 1u);
    // Slice 4 is preset 6's pattern, so the replacement is what was loaded.
    EXPECT_EQ (kovra::cellSlice (rig.processor.cells[0].load()), 4);
}

TEST (LocalPresetTiming, ImmediateClicksLoadAtOnceAsOneUndoStep)
{
    struct Case
    {
        const char* what;
        int mode;
        bool play;
        bool hostPlaying;
    };

    // Three routes to an immediate load: mode 0, the standalone transport stopped, and PLAY
    // pressed while the host transport is stopped.
    for (const auto& c : { Case { "launch mode 0", 0, true, true }, Case { "stopped", 1, false, true },
                           Case { "PLAY pressed while the host is stopped", 1, true, false } })
    {
        const AsVst3 vst3;
        PresetRig rig;
        rig.processor.setLaunchMode (c.mode);
        rig.hostPlayHead().isPlaying = c.hostPlaying;
        rig.playFrom (3.0, 2000);
        // Set after playFrom so the case's play state is the one in force at the click.
        rig.processor.playing.store (c.play);

        // In each case the click loads at once: nothing stays pending and the switch is counted.
        ASSERT_TRUE (rig.processor.launchLocalPreset (6)) << c.what;
        EXPECT_EQ (rig.processor.pendingLocalPreset.load(), -1) << c.what;
        EXPECT_EQ (rig.processor.activeLocalPreset.load(), 6) << c.what;
        EXPECT_EQ (rig.processor.presetSwitchCounter.load(), 1u) << c.what;
        EXPECT_EQ (kovra::cellSlice (rig.processor.cells[0].load()), 4) << c.what;
        EXPECT_EQ (rig.processor.launchMode.load(), c.mode) << c.what << ": a plain read keeps the launch mode";

        // A single undo restores both the pattern (slice 0) and "no active preset", so the load
        // and the active index form one step.
        EXPECT_TRUE (rig.processor.undoLastEdit()) << c.what;
        EXPECT_EQ (kovra::cellSlice (rig.processor.cells[0].load()), 0) << c.what;
        EXPECT_EQ (rig.processor.activeLocalPreset.load(), -1) << c.what;
    }
}

//==============================================================================
// The switch happens on the audio thread, which leaves the history's swap to whoever touches the
// history next: an undo, or an edit made right after the switch, whose step then undoes only it.
TEST (LocalPresetHistory, UndoAfterAQuantisedSwitchReturnsToThePatternBeforeTheClick)
{
    for (const bool editAfterSwitch : { false, true })
    {
        SCOPED_TRACE (editAfterSwitch ? "an edit right after the switch" : "undo right after the switch");
        PresetRig rig;
        rig.block (1000);

        // Two separate edit transactions, each one undo step: cell 0 to slice 3, then to slice 2.
        rig.processor.beginEditTransaction();
        rig.processor.setMatrixCell (0, 3, 2);
        rig.processor.endEditTransaction();
        rig.processor.beginEditTransaction();
        rig.processor.setMatrixCell (0, 2, 2);
        rig.processor.endEditTransaction();
        // Undoing the second edit leaves cell 0 at slice 3 with a redo step available.
        ASSERT_TRUE (rig.processor.undoLastEdit());
        ASSERT_TRUE (rig.processor.hasRedoStep());

        // Quantised, since the rig stays in launch mode 1.
        ASSERT_TRUE (rig.processor.launchLocalPreset (5));
        EXPECT_EQ (rig.processor.pendingLocalPreset.load(), 5);

        // Renders until the switch fires, giving up after one second of audio (48000 samples).
        while (rig.processor.presetSwitchCounter.load() == 0 && rig.out.size() < 48000)
            rig.block (512);
        ASSERT_EQ (rig.processor.activeLocalPreset.load(), 5);
        EXPECT_EQ (kovra::cellSlice (rig.processor.cells[1].load()), 8);
        EXPECT_TRUE (rig.processor.hasUndoStep());
        // The switch discards the redo step left over from before the click.
        EXPECT_FALSE (rig.processor.hasRedoStep());

        // An edit made after the switch becomes the step that undo reverses, so preset 5 stays
        // active.
        if (editAfterSwitch)
        {
            rig.processor.beginEditTransaction();
            rig.processor.setMatrixCell (1, 6, 2);
            rig.processor.endEditTransaction();

            ASSERT_TRUE (rig.processor.undoLastEdit());
            EXPECT_EQ (kovra::cellSlice (rig.processor.cells[1].load()), 8);
            EXPECT_EQ (rig.processor.activeLocalPreset.load(), 5);
            continue;
        }

        // With no edit after the switch, undo returns to the pattern as it was at the click: cell
        // 0 at slice 3 and cell 1 back at its default.
        ASSERT_TRUE (rig.processor.undoLastEdit());
        EXPECT_EQ (kovra::cellSlice (rig.processor.cells[0].load()), 3);
        EXPECT_EQ (kovra::cellSlice (rig.processor.cells[1].load()), 1);
        EXPECT_EQ (rig.processor.activeLocalPreset.load(), -1);
    }
}

TEST (LocalPresetHistory, AMidiSwitchLeavesTheUndoStepAlone)
{
    PresetRig rig;
    rig.processor.beginEditTransaction();
    rig.processor.setMatrixCell (0, 3, 2);
    rig.processor.endEditTransaction();
    // Address of the current undo step, used to check that the switch neither replaces nor
    // consumes it.
    const auto* step = ProcessorProbe::undoSnapshot (rig.processor).get();
    ASSERT_NE (step, nullptr);

    // Stopped, so the note at sample 0 switches within this block.
    rig.processor.playing.store (false);
    rig.block (256, { { 5, 0 } });
    ASSERT_EQ (rig.processor.activeLocalPreset.load(), 5);
    EXPECT_EQ (ProcessorProbe::undoSnapshot (rig.processor).get(), step);
    EXPECT_FALSE (rig.processor.hasRedoStep());
}

/** Renders blocks one after another, as fast as it can, until stopped or destroyed. */
class FreeRunningAudio
{
public:
    explicit FreeRunningAudio (KovraAudioProcessor& p)
        : thread ([this, &p]
        {
            // Two channels of 512 samples, allocated once before the loop and reused for every
            // block.
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            while (! stopping.load())
            {
                // Read before the block; a change afterwards means this block was silenced, which
                // is reported to the watch.
                const auto silenced = p.lockSilencedBlocks.load();
                const auto counts = processUnderGuard (p, buffer, midi);
                // Counts every allocation and free made while processing; the test expects the
                // total to be zero.
                heapCalls += counts.allocations + counts.frees;

                if (p.lockSilencedBlocks.load() != silenced)
                    LockedHeapWatch::noteSilencedBlock();

                // Lets the message thread take the locks between blocks.
                std::this_thread::sleep_for (std::chrono::microseconds (20));
            }
        })
    {
    }

    // Joining here keeps the thread from outliving the processor it renders; declaring it after
    // the rig ensures it is destroyed first.
    ~FreeRunningAudio() { stop(); }

    /** Stops the thread and returns the heap calls it made. */
    std::size_t stop()
    {
        // Safe to call twice: after the first join the thread is no longer joinable and the count
        // is simply returned.
        stopping.store (true);
        if (thread.joinable())
            thread.join();
        return heapCalls.load();
    }

private:
    std::atomic<bool> stopping { false };
    std::atomic<std::size_t> heapCalls { 0 };
    // Declared after the two atomics, so they are constructed before the thread starts and reads
    // them.
    std::thread thread;
};

// An undo runs on this thread while the audio thread, free-running, reaches the beat of a
// quantised launch: the switch fires before the undo, while it prepares the step, or never (an
// undo drops a pending switch). Whichever came, the result is that of the two in some order,
// worked out here from the patterns alone, and the undo step is used once.
TEST (LocalPresetHistory, AnUndoAndAQuantisedSwitchGiveTheResultOfOneOrderOrTheOther)
{
    PresetRig rig;
    auto& p = rig.processor;
    // Slice the cells hold before the edit, after the edit at the click, and in preset 5.
    constexpr int beforeEdit = 3, atClick = 2, launched = 8; // slices; preset 5 plays slice 8

    // The watch is optional: it records heap calls made while the bank or engine lock is held,
    // when the platform allows it.
    std::optional<LockedHeapWatch> watch;
    if (LockedHeapWatch::isAvailable())
        watch.emplace (std::initializer_list<const juce::CriticalSection*> { &ProcessorProbe::bankLock (p), &ProcessorProbe::engineLock (p) });
    FreeRunningAudio audio (p);

    // True only when every cell holds the given slice.
    const auto slicesAre = [&p] (int slice)
    {
        for (const auto& cell : p.cells)
            if (kovra::cellSlice (cell.load()) != slice)
                return false;
        return true;
    };

    int switchedFirst = 0;

    for (int round = 0; round < 300; ++round)
    {
        // Each round starts from an empty history: cells at 3 outside any transaction, then one
        // edit to 2, which is the only undo step.
        p.clearEditHistory();
        rig.fillCells (beforeEdit, 2);
        p.activeLocalPreset.store (-1);
        p.beginEditTransaction();
        rig.fillCells (atClick, 2);
        p.endEditTransaction();

        // Counter value before the launch; a change after the undo shows the switch fired first.
        const auto switches = p.presetSwitchCounter.load();
        ASSERT_TRUE (p.launchLocalPreset (5)) << round;
        // The beat comes after a few milliseconds of blocks; a varying wait moves the undo across it.
        const auto waitUntil = juce::Time::getMillisecondCounterHiRes() + 0.25 * (round % 12);
        while (juce::Time::getMillisecondCounterHiRes() < waitUntil)
            std::this_thread::yield();
        ASSERT_TRUE (p.undoLastEdit()) << round;

        // Switch, then undo: back to the session of the click, with the launch to redo. Undo,
        // then no switch: back before the edit, with the edit to redo.
        const bool switched = p.presetSwitchCounter.load() != switches;
        switchedFirst += switched ? 1 : 0;
        EXPECT_TRUE (slicesAre (switched ? atClick : beforeEdit)) << round;
        EXPECT_EQ (p.pendingLocalPreset.load(), -1) << round;
        EXPECT_EQ (p.activeLocalPreset.load(), -1) << round;
        // Whichever came first, exactly one undo step existed and it has been used.
        EXPECT_FALSE (p.hasUndoStep()) << round << ": the undo step is used once";
        EXPECT_FALSE (p.undoLastEdit()) << round;

        // The redo brings back the launch if the switch came first, otherwise the edit.
        ASSERT_TRUE (p.redoLastEdit()) << round;
        EXPECT_TRUE (slicesAre (switched ? launched : atClick)) << round;
        EXPECT_EQ (p.activeLocalPreset.load(), switched ? 5 : -1) << round;
        EXPECT_FALSE (p.hasRedoStep()) << round;
        EXPECT_EQ (p.presetSwitchCounter.load(), switches + (switched ? 1u : 0u)) << round;
    }

    // The audio thread must not have touched the heap in any round.
    EXPECT_EQ (audio.stop(), 0u) << "heap calls on the audio thread";
    RecordProperty ("switchedFirst", switchedFirst);
    std::cout << "switch first in " << switchedFirst << " of 300 rounds\n";

    // Silenced blocks are reported, each with the hold it met, but do not fail this case: an
    // audio thread with no pace meets every hold of every edit, thousands a run, and on a
    // virtual machine whose host takes the processor away unannounced no thread's clock tells
    // that time from work. What the locks may hold is judged here by the heap calls under them,
    // and the silence itself by the dropout cases, whose audio thread keeps real time.
    if (watch.has_value())
    {
        // Heap calls made under the watched locks fail the test, and the stacks that made them are
        // printed.
        EXPECT_EQ (watch->heapCalls(), 0u) << watch->stacks();
        if (watch->silence() != LockedHeapWatch::Silence::none)
            std::cout << watch->silenceReport();
    }
    RecordProperty ("silencedBlocks", (int) p.lockSilencedBlocks.load());
}

//==============================================================================
/** The rig's live session and preset 3 differ in everything a switch may touch. */
class SwitchContentRig : public PresetRig
{
public:
    SwitchContentRig()
    {
        // Three short constant-value files; kickB is half the length of kickA.
        const auto kickA = writeDcWav (folder.file ("kickA.wav"), 4800);
        const auto other = writeDcWav (folder.file ("other.wav"), 4800);
        const auto kickB = writeDcWav (folder.file ("kickB.wav"), 2400);

        // The preset
        EXPECT_TRUE (processor.loadKick (kickA).wasOk());
        EXPECT_TRUE (processor.loadSlot (1, other, false).wasOk());
        processor.tempo.store (150.0);
        fillCells (7, 2);
        processor.setSliceMarker (1, 0.1);
        processor.fileSequenceEnabled.store (true);
        processor.setFileStep (2, 1);
        processor.launchMode.store (2);
        processor.storeLocalPreset (3);

        // The live session
        processor.clearSlot (1);
        EXPECT_TRUE (processor.loadKick (kickB).wasOk());
        processor.tempo.store (100.0);
        processor.initMatrixCells();
        processor.setSliceMarker (1, 0.05);
        processor.fileSequenceEnabled.store (false);
        processor.setFileStep (2, 0);
        processor.launchMode.store (1);
        processor.metronomeEnabled.store (true);
        processor.metronomeVolume.store (0.5f);
        ProcessorProbe::globalPresetName (processor) = "Live";
        processor.viewBank.store (3);
        processor.setFileAlias (other.getFullPathName(), "Other");
        // Storing preset 3 made it active; the live session starts with none.
        processor.activeLocalPreset.store (-1);
    }

    enum class Kind { midi, quantised, immediate };

    /** Switches to preset 3 the given way on the running standalone transport. */
    void switchTo (Kind kind)
    {
        // Runs the standalone transport with one block first so the switch has a running position.
        processor.playing.store (true);
        block (1000);

        if (kind == Kind::midi)
            block (512, { { 3, 0 } });
        else
            EXPECT_TRUE (processor.launchLocalPreset (3));

        // An immediate launch has already loaded; there is nothing to wait for.
        if (kind == Kind::immediate)
            return;

        // Up to 100 blocks of 512 samples, stopping as soon as the switch is counted.
        for (int i = 0; i < 100 && processor.presetSwitchCounter.load() == 0; ++i)
            block (512);
        EXPECT_EQ (processor.presetSwitchCounter.load(), 1u);
    }

    // File name only, taken after the last '/' of the kick's path.
    juce::String kickFile() const { return processor.getKickInfo().path.fromLastOccurrenceOf ("/", false, false); }
};

TEST (LocalPresetSwitch, CopiesThePatternAndBankButNotTheSessionSettings)
{
    for (const auto kind : { SwitchContentRig::Kind::midi, SwitchContentRig::Kind::quantised })
    {
        SwitchContentRig rig;
        // Generation before the switch; a switch that swaps lanes must increase it.
        const auto generation = rig.processor.laneGeneration.load();
        rig.switchTo (kind);
        const auto& p = rig.processor;

        EXPECT_EQ (p.tempo.load(), 150.0);
        EXPECT_EQ (kovra::cellSlice (p.cells[5].load()), 7);
        EXPECT_EQ (p.getSliceMarker (1), 0.1);
        EXPECT_TRUE (p.fileSequenceEnabled.load());
        EXPECT_EQ (p.fileSteps[2].load(), 1);
        // Mask 3 means bits 0 and 1: slot 1, cleared in the live session, came back with the
        // preset.
        EXPECT_EQ (p.loadedSlotsMask.load(), 3u);
        EXPECT_EQ (rig.kickFile(), "kickA.wav");
        EXPECT_GT (p.laneGeneration.load(), generation);

        // Everything from here on is a session setting that keeps its live value through the
        // switch.
        EXPECT_EQ (p.launchMode.load(), 1);
        EXPECT_FALSE (p.kickLocked.load());
        EXPECT_TRUE (p.metronomeEnabled.load());
        EXPECT_EQ (p.metronomeVolume.load(), 0.5f);
        EXPECT_EQ (p.getGlobalPresetName(), "Live");
        EXPECT_EQ (p.viewBank.load(), 3);
        EXPECT_EQ (p.findFileAlias (rig.folder.file ("other.wav").getFullPathName()), "Other");
        EXPECT_TRUE (p.playing.load());
    }
}

//==============================================================================
/** Fills the live lanes from seed and the stored pattern from seed + 2, so that lanes painted
    with seeds 0 and 1 differ in every element, live and stored alike. */
void paintLanes (KovraAudioProcessor& p, int seed)
{
    // Seeds 0 and 1 shift the slice by 7 (mod 64) and the second field by 1 (mod 6), so every cell
    // differs between them.
    const auto cell = [] (int i, int s) { return kovra::encodeCell ((i + 7 * s) % 64, (i + s) % 6); };
    // Fractional part of i × step + s × 0.5: seeds one apart differ by exactly 0.5, e.g. 0.0
    // against 0.5 at i = 0.
    const auto level = [] (int i, double step, int s)
    {
        const double x = i * step + s * 0.5;
        return (float) (x - std::floor (x));
    };
    // Maps a level from [0, 1) to [-1, 1).
    const auto trail = [&] (int i, double step, int s) { return 2.0f * level (i, step, s) - 1.0f; };
    auto& stored = ProcessorProbe::inactiveRhythm (p);
    // The stored pattern uses seed + 2, so it also differs between seeds 0 and 1.
    const int other = seed + 2;

    for (int i = 0; i < kovra::laneSteps; ++i)
    {
        const auto k = (size_t) i;
        p.cells[k].store (cell (i, seed));
        stored.cells[k] = cell (i, other);
        // Parity changes with the seed, so every reverse flag flips between the two seeds.
        p.reverseSteps[k].store ((i + seed) % 2 == 0);
        stored.reverseSteps[k] = (i + other) % 2 == 0;
    }
    for (int i = 0; i < kovra::laneFileSteps; ++i)
    {
        p.fileSteps[(size_t) i].store ((i + seed) % 16);
        stored.fileSteps[(size_t) i] = (i + other) % 16;
    }
    for (int i = 0; i < kovra::lanePoints; ++i)
    {
        const auto k = (size_t) i;
        p.decayPoints[k].store (level (i, 0.37, seed));
        p.trailX[k].store (trail (i, 0.13, seed));
        p.trailY[k].store (trail (i, 0.29, seed));
        stored.decayPoints[k] = level (i, 0.41, other);
        stored.trailX[k] = trail (i, 0.17, other);
        stored.trailY[k] = trail (i, 0.23, other);
    }
}

/** Gives every field that a switch copies one of two values: the preset's or the live session's. */
void shapeSession (KovraAudioProcessor& p, bool preset, const TempFolder& folder)
{
    p.setTriplet (preset);
    p.setWorkspaceBars (preset ? 4 : 1);
    p.setMatrixSlices (preset ? 48 : 32);
    // Sets or clears bit 128 of the portion code while keeping its other bits.
    p.portionCode.store (preset ? (p.portionCode.load() | 128) : (p.portionCode.load() & ~128));
    p.mouseQuantize.store (preset ? 8 : 4);
    p.startOffset.store (preset ? 5 : 3);
    p.setMasterVolume (preset ? 0.5f : 1.5f);
    p.tempo.store (preset ? 150.0 : 100.0);
    p.dualSlices.store (preset);
    p.quantizeCursor.store (preset);
    p.decayLaneEnabled.store (! preset);
    p.sliceOrderEnabled.store (! preset);
    p.repeatEnabled.store (! preset);
    p.reverseLaneEnabled.store (! preset);
    p.fileSequenceEnabled.store (! preset);
    p.ringtracerCount.store (preset ? 5 : 12);
    p.ringtracerRadius.store (preset ? 0.3f : 0.1f);
    p.ringtracerTrail.store (preset ? 1.2f : 0.4f);
    p.setDecaySettings (preset ? DecaySettings { 5.0f, 20.0f, 0.3f, 60.0f, 800.0f } : DecaySettings { 15.0f, 7.0f, 0.6f, 30.0f, 300.0f });

    // Marker 1 of each slice count: 0.5 or 1.5 divided by that count, so the two sessions differ
    // at every resolution.
    for (size_t t = 0; t < kovra::grid::sliceCounts.size(); ++t)
        p.sliceMarkers[t][1].store ((preset ? 0.5 : 1.5) / kovra::grid::sliceCounts[t]);

    // The preset uses seed 1 and the live session seed 0, the pair paintLanes keeps distinct.
    paintLanes (p, preset ? 1 : 0);
    auto& stored = ProcessorProbe::inactiveRhythm (p);
    stored.matrix = preset ? 64 : 12;
    stored.reference = preset ? 16 : 24;
    stored.quantize = preset ? 4 : 8;
    stored.offset = preset ? 9 : 40;

    // Three preset slots against two live ones, with different files and lengths (4800 + 100i
    // against 6000 + 100i frames).
    const int slots = preset ? 3 : 2;
    for (int i = 0; i < slots; ++i)
    {
        const auto name = juce::String (preset ? "preset" : "live") + juce::String (i) + ".wav";
        EXPECT_TRUE (p.loadSlot (i, writeDcWav (folder.file (name), (preset ? 4800 : 6000) + 100 * i), false).wasOk());
        p.setSlotVolume (i, preset ? 0.5f + 0.1f * (float) i : 1.5f - 0.1f * (float) i);
        p.setSlotPitch (i, preset ? 1.0f + (float) i : -3.0f - (float) i);
        p.setSlotLoopBars (i, preset ? 2 : 4);
        p.setSlotPortion (i, preset ? 0.0 : 2.0);
        p.setSlotColour (i, (preset ? 0xff102030u : 0xff405060u) + (juce::uint32) i);
    }
    EXPECT_TRUE (p.activateSlot (preset ? 2 : 1).wasOk());
    p.editedSlot.store (preset ? 1 : 0);

    EXPECT_TRUE (p.loadKick (writeDcWav (folder.file (preset ? "presetKick.wav" : "liveKick.wav"), preset ? 3000 : 3600)).wasOk());
    p.setKickSettings (preset ? KickSettings { true, 2, 0.8f, 10.0f, 90.0f, 3.0f } : KickSettings { false, 4, 0.5f, 5.0f, 60.0f, -2.0f });

    // Launch mode differs too, though a switch keeps the live value; switchedPart drops it before
    // comparing.
    p.launchMode.store (preset ? 2 : 1);
}

/** A session document without the attributes that a switch leaves alone. */
std::unique_ptr<juce::XmlElement> switchedPart (const juce::XmlElement& document)
{
    // Works on a copy; only the root element's attributes are removed.
    auto copy = std::make_unique<juce::XmlElement> (document);
    copy->removeAttribute ("launchMode");
    copy->removeAttribute ("kickLocked");
    return copy;
}

/** The first line where two documents differ, both versions; empty when they are equal. */
juce::String firstDifferentLine (const juce::XmlElement& actual, const juce::XmlElement& expected)
{
    juce::StringArray a, e;
    a.addLines (actual.toString());
    e.addLines (expected.toString());
    // Runs to the longer length; an index past the end of a StringArray gives an empty string, so
    // missing lines show as empty.
    for (int i = 0; i < juce::jmax (a.size(), e.size()); ++i)
        if (a[i] != e[i])
            return "line " + juce::String (i) + "\n  actual:   " + a[i] + "\n  expected: " + e[i];
    return {};
}

/** Attributes holding the same text in both documents, pairing children by tag and position;
    the constants of the format and the untouched slice markers are left out. */
juce::StringArray sharedValues (const juce::XmlElement& a, const juce::XmlElement& b, const juce::String& where = {})
{
    // Path such as "/Root/Child", used to name each shared attribute.
    const auto here = where + "/" + a.getTagName();
    juce::StringArray shared;

    for (int i = 0; i < a.getNumAttributes(); ++i)
    {
        const auto name = a.getAttributeName (i);
        // Format constants and the marker slots shapeSession does not set would always match, so
        // they are skipped.
        const bool constant = juce::StringArray { "version", "pluginVersion", "pluginVersionCode", "resolution", "slices" }.contains (name)
                              || (a.hasTagName ("MatrixMarkers") && name != "marker1");
        // Only attributes of `a` are checked; one present only in `b` is never reported.
        if (! constant && b.hasAttribute (name) && b.getStringAttribute (name) == a.getAttributeValue (i))
            shared.add (here + "@" + name);
    }

    std::map<juce::String, int> seen;
    for (const auto* child : a.getChildIterator())
    {
        // The nth child with a tag is paired with the nth child of that tag in `b`; children
        // without a partner are skipped.
        const int position = seen[child->getTagName()]++;
        int index = 0;
        for (const auto* partner : b.getChildIterator())
        {
            if (partner->hasTagName (child->getTagName()) && index++ == position)
            {
                shared.addArray (sharedValues (*child, *partner, here));
                break;
            }
        }
    }

    return shared;
}

/** What a switch hands over that the document does not show. */
struct HandedOver
{
    // Pointers are kept so the test compares identity: the switch hands over the same objects
    // instead of loading new ones.
    std::vector<const Sample*> samples;
    const Sample* activeSample;
    const Sample* kick;
    juce::uint32 loadedSlots, usedSlots;
    int portionCode;

    explicit HandedOver (const KovraAudioProcessor& p)
        : activeSample (p.getActiveSample().get()), kick (ProcessorProbe::kick (p).get()), loadedSlots (p.loadedSlotsMask.load()),
          usedSlots (p.usedSlotsMask.load()), portionCode (p.portionCode.load())
    {
        for (const auto& sample : ProcessorProbe::samples (p))
            samples.push_back (sample.get());
    }
};

/** The rig's live session and preset 3 differ in every field that a switch copies. */
class EverythingDiffersRig : public PresetRig
{
public:
    EverythingDiffersRig()
    {
        // A separate processor builds the preset session so the live processor's own state is not
        // touched.
        KovraAudioProcessor maker (false);
        shapeSession (maker, true, folder);
        // Preset 3's document and instance come from the maker; the live processor is then shaped
        // with the other value of every field.
        installPreset (processor, 3, maker.createStateXml (false));
        shapeSession (processor, false, folder);
    }

    // at() throws if preset 3 has no entry.
    const juce::XmlElement& presetDocument() const { return *ProcessorProbe::localPresets (processor).at (3).state; }
};

// Compared as whole documents, so a field the switch forgets cannot hide behind a fixture
// whose two sessions happen to agree on it.
TEST (LocalPresetSwitch, TakesEveryCopiedFieldOfThePreset)
{
    for (const auto kind : { SwitchContentRig::Kind::midi, SwitchContentRig::Kind::quantised })
    {
        const bool midi = kind == SwitchContentRig::Kind::midi;
        SCOPED_TRACE (midi ? "MIDI switch" : "quantised launch");
        EverythingDiffersRig rig;
        auto& p = rig.processor;

        // Checks the fixture first: no copied attribute may hold the same text in both documents.
        EXPECT_EQ (sharedValues (*switchedPart (*p.createStateXml (false)), *switchedPart (rig.presetDocument())).joinIntoString ("\n"), "")
            << "the fixture's sessions must differ in every copied field";

        p.playing.store (true);
        rig.block (1000);
        if (midi)
            rig.block (512, { { 3, 0 } });
        else
            ASSERT_TRUE (p.launchLocalPreset (3));

        // Both triggers leave the switch pending while the transport runs in launch mode 1.
        ASSERT_EQ (p.pendingLocalPreset.load(), 3);
        // For MIDI the objects come from preset 3's instance; for a quantised launch from the
        // partner instance already prepared at the click.
        const HandedOver expected (midi ? *ProcessorProbe::localPresetInstances (p)[3] : *ProcessorProbe::partnerInstance (p));

        // Armed recordings would write into the new pattern unless the switch ends them.
        p.captureCommand.store (kovra::encodeCell (1, 1));
        p.decayCaptureValue.store (0.95f);
        p.fileCaptureIndex.store (1);
        p.ringtracerCursorFile.store (2);
        p.editLoopBar.store (0);

        for (int i = 0; i < 100 && p.presetSwitchCounter.load() == 0; ++i)
            rig.block (512);
        ASSERT_EQ (p.presetSwitchCounter.load(), 1u);
        // A further block after the switch so any work that follows the swap has run before
        // comparing.
        rig.block (2048);

        // After the switch the live document must equal the preset's, apart from launchMode and
        // kickLocked.
        EXPECT_EQ (firstDifferentLine (*switchedPart (*p.createStateXml (false)), *switchedPart (rig.presetDocument())), "");
        EXPECT_EQ (p.launchMode.load(), 1);

        const HandedOver actual (p);
        EXPECT_EQ (actual.samples, expected.samples);
        EXPECT_EQ (actual.activeSample, expected.activeSample);
        EXPECT_EQ (actual.kick, expected.kick);
        EXPECT_EQ (actual.loadedSlots, expected.loadedSlots);
        EXPECT_EQ (actual.usedSlots, expected.usedSlots);
        EXPECT_EQ (actual.portionCode, expected.portionCode);

        // Every armed recording is disarmed: -1 for indices and commands, a negative capture
        // value.
        EXPECT_EQ (p.captureCommand.load(), -1);
        EXPECT_LT (p.decayCaptureValue.load(), 0.0f);
        EXPECT_EQ (p.fileCaptureIndex.load(), -1);
        EXPECT_EQ (p.ringtracerCursorFile.load(), -1);
        EXPECT_EQ (p.editLoopBar.load(), -1);
    }
}

TEST (LocalPresetSwitch, ALockedKickSurvivesEveryKindOfSwitch)
{
    for (const auto kind : { SwitchContentRig::Kind::midi, SwitchContentRig::Kind::quantised, SwitchContentRig::Kind::immediate })
    {
        SwitchContentRig rig;
        if (kind == SwitchContentRig::Kind::immediate)
            rig.processor.setLaunchMode (0);
        rig.processor.kickLocked.store (true);

        rig.switchTo (kind);
        EXPECT_EQ (rig.processor.activeLocalPreset.load(), 3);
        EXPECT_EQ (rig.processor.tempo.load(), 150.0);
        // The pattern and tempo came from preset 3, but the locked live kick stayed.
        EXPECT_EQ (rig.kickFile(), "kickB.wav");
        EXPECT_TRUE (rig.processor.kickLocked.load());
    }
}

//==============================================================================
TEST (LocalPresetStore, StoreKeepsNameAndColourAndCancelsItsPendingSwitch)
{
    PresetRig rig;
    auto& p = rig.processor;
    // Name and colour alone do not make preset 9 stored.
    p.setLocalPresetInfo (9, "Fill", "ff112233");
    EXPECT_FALSE (p.hasLocalPreset (9));

    rig.block (1000);
    // Launch mode 1, so note 6 only arms the switch.
    rig.block (256, { { 6, 0 } });
    ASSERT_EQ (p.pendingLocalPreset.load(), 6);
    // Storing into the pending target cancels the pending switch.
    p.storeLocalPreset (6);
    EXPECT_EQ (p.pendingLocalPreset.load(), -1);

    p.storeLocalPreset (9);
    // 128 and -1 lie outside the range and store nothing; the table keeps only 5, 6 and 9.
    p.storeLocalPreset (128);
    p.storeLocalPreset (-1);
    EXPECT_TRUE (p.hasLocalPreset (9));
    EXPECT_NE (ProcessorProbe::localPresetInstances (p)[9], nullptr);
    EXPECT_EQ (p.activeLocalPreset.load(), 9);
    // Storing keeps the name and colour set before.
    EXPECT_EQ (p.getLocalPresetInfo (9), std::make_pair (juce::String ("Fill"), juce::String ("ff112233")));
    EXPECT_EQ (ProcessorProbe::localPresets (p).size(), 3u);
}

TEST (LocalPresetStore, ClearRemovesTheEntryAndEverythingThatPointsAtIt)
{
    PresetRig rig;
    auto& p = rig.processor;
    p.setLocalPresetInfo (5, "Five", "ff445566");
    rig.block (1000);
    rig.block (256, { { 5, 0 } });
    // Both active and pending point at preset 5 before any clearing.
    p.activeLocalPreset.store (5);
    ASSERT_EQ (p.pendingLocalPreset.load(), 5);

    p.clearLocalPreset (6);
    EXPECT_EQ (p.pendingLocalPreset.load(), 5) << "clearing another preset leaves the switch pending";
    EXPECT_EQ (p.activeLocalPreset.load(), 5);

    p.clearLocalPreset (5);
    EXPECT_FALSE (p.hasLocalPreset (5));
    EXPECT_EQ (ProcessorProbe::localPresetInstances (p)[5], nullptr);
    EXPECT_EQ (p.getLocalPresetInfo (5), std::make_pair (juce::String(), juce::String()));
    // Preset 6 was cleared above, so removing 5 leaves the table empty.
    EXPECT_TRUE (ProcessorProbe::localPresets (p).empty());
    EXPECT_EQ (p.pendingLocalPreset.load(), -1);
    EXPECT_EQ (p.activeLocalPreset.load(), -1);
}

// The audio thread tries the bank and engine locks before every block; a heap call made under
// them can keep it waiting for the allocator. Storing copies the session into room made before
// the locks, and clearing frees the entry, the instance and samples only the retained set held
// after them.
TEST (LocalPresetStore, StoringAndClearingCallTheHeapUnderNoLockTheAudioThreadTries)
{
    if (! LockedHeapWatch::isAvailable())
        GTEST_SKIP() << "the sanitizers own the lock functions the watch needs";

    PresetRig rig;
    auto& p = rig.processor;
    // Slots 1 to 3 are loaded after preset 6 was stored, so preset 6 does not hold them.
    for (int slot = 1; slot < 4; ++slot)
        ASSERT_TRUE (p.loadSlot (slot, writeDcWav (rig.folder.file ("more" + juce::String (slot) + ".wav"), 480 * slot), false).wasOk());

    // A MIDI switch to preset 6, stored before those files came, leaves the retained set the
    // only holder of their samples.
    p.setLaunchMode (0);
    // Immediate mode: the note switches within this block.
    rig.block (512, { { 6, 0 } });
    ASSERT_EQ (p.activeLocalPreset.load(), 6);

    // Watches the bank and engine locks from here on; the setup above is not counted.
    const LockedHeapWatch watch ({ &ProcessorProbe::bankLock (p), &ProcessorProbe::engineLock (p) });
    p.clearLocalPreset (5);

    // Stores 20, 21 and 22 in turn and clears the next index; the last round, i = 9, stores 20 and
    // clears 21.
    for (int i = 0; i < 10; ++i)
    {
        p.storeLocalPreset (20 + i % 3);
        p.clearLocalPreset (20 + (i + 1) % 3);
    }

    EXPECT_EQ (watch.heapCalls(), 0u) << watch.stacks();
    EXPECT_TRUE (p.hasLocalPreset (20));
    EXPECT_FALSE (p.hasLocalPreset (21));
}

TEST (LocalPresetStore, MoveShiftsPresetsAndFreezesTheColoursTheyShowed)
{
    KovraAudioProcessor p (false);
    // Entries 3, 4, 5, 7 and 20 become stored.
    for (int n : { 3, 4, 5, 7, 20 })
        p.storeLocalPreset (n);
    // Preset 4 gets only a colour, 5 only a name; 6 is not stored and gets a name entry.
    p.setLocalPresetInfo (4, "", "ff000004");
    p.setLocalPresetInfo (5, "Five", "");
    p.setLocalPresetInfo (6, "Named", "");

    // Instances before the move, by index, to follow where each one goes.
    std::array<const KovraAudioProcessor*, 8> instances {};
    for (size_t i = 0; i < instances.size(); ++i)
        instances[i] = ProcessorProbe::localPresetInstances (p)[i].get();

    p.activeLocalPreset.store (5);
    p.pendingLocalPreset.store (3);
    const std::array snapshots { &ProcessorProbe::beginSnapshot (p), &ProcessorProbe::undoSnapshot (p), &ProcessorProbe::redoSnapshot (p), &ProcessorProbe::partnerUndoSnapshot (p), &ProcessorProbe::partnerRedoSnapshot (p) };
    // Moving 3 to 7 shifts 4 to 7 down by one and puts 3 at 7: 3→7, 4→3, 7→6; 8 lies outside the
    // range and -1 means none.
    const int before[] { 3, 4, 7, 8, -1 };
    const int after[] { 7, 3, 6, 8, -1 };
    for (size_t i = 0; i < snapshots.size(); ++i)
    {
        *snapshots[i] = std::make_unique<HistorySnapshot>();
        (*snapshots[i])->activeLocalPreset = before[i];
    }

    // Active 5 becomes 4 and pending 3 becomes 7, the same mapping as the snapshots.
    p.moveLocalPreset (3, 7);

    struct Expected
    {
        int index;
        const KovraAudioProcessor* instance;
        const char* name;
        juce::String colour;
    };

    // Shifted stored presets keep the colour they showed: 5's default colour travels to index 4.
    // Entry 6 was never stored, so its colour stays empty.
    for (const auto& e : { Expected { 3, instances[4], "", "ff000004" }, Expected { 4, instances[5], "Five", colourText (5) },
                           Expected { 5, nullptr, "Named", "" }, Expected { 6, instances[7], "", colourText (7) },
                           Expected { 7, instances[3], "", colourText (3) } })
    {
        EXPECT_EQ (p.hasLocalPreset (e.index), e.instance != nullptr) << e.index;
        EXPECT_EQ (ProcessorProbe::localPresetInstances (p)[(size_t) e.index].get(), e.instance) << e.index;
        EXPECT_EQ (p.getLocalPresetInfo (e.index), std::make_pair (juce::String (e.name), e.colour)) << e.index;
    }

    // Preset 20 lies outside 3..7, so its colour is not frozen.
    EXPECT_EQ (p.getLocalPresetInfo (20), std::make_pair (juce::String(), juce::String())) << "outside the range nothing is frozen";
    // Six entries: 3 to 7 plus 20.
    EXPECT_EQ (ProcessorProbe::localPresets (p).size(), 6u);
    EXPECT_EQ (p.activeLocalPreset.load(), 4);
    EXPECT_EQ (p.pendingLocalPreset.load(), 7);
    for (size_t i = 0; i < snapshots.size(); ++i)
        EXPECT_EQ ((*snapshots[i])->activeLocalPreset, after[i]) << i;

    // Moving back restores the instances; preset 3 now carries its frozen default colour.
    p.moveLocalPreset (7, 3);
    EXPECT_EQ (ProcessorProbe::localPresetInstances (p)[3].get(), instances[3]);
    EXPECT_EQ (ProcessorProbe::localPresetInstances (p)[4].get(), instances[4]);
    EXPECT_EQ (p.getLocalPresetInfo (3), std::make_pair (juce::String(), colourText (3)));
    EXPECT_EQ (p.activeLocalPreset.load(), 5);

    // Moving onto itself, from -1 or to 128 changes nothing.
    for (const auto& [a, b] : { std::pair { 3, 3 }, std::pair { -1, 3 }, std::pair { 3, 128 } })
    {
        p.moveLocalPreset (a, b);
        EXPECT_EQ (ProcessorProbe::localPresetInstances (p)[3].get(), instances[3]);
        EXPECT_EQ (p.activeLocalPreset.load(), 5);
    }
}

TEST (LocalPresetStore, InfoEntriesAndBanks)
{
    KovraAudioProcessor p (false);
    // Preset 17 lies in bank 1 with 16 presets per bank.
    p.storeLocalPreset (17);

    p.setLocalPresetInfo (33, "Named", "");
    EXPECT_EQ (p.getLocalPresetInfo (33), std::make_pair (juce::String ("Named"), juce::String()));
    EXPECT_FALSE (p.hasLocalPreset (33));
    // Emptying both name and colour of an unstored entry removes it.
    p.setLocalPresetInfo (33, "", "");
    EXPECT_EQ (ProcessorProbe::localPresets (p).count (33), 0u) << "an entry with nothing left is removed";

    p.setLocalPresetInfo (17, "", "");
    EXPECT_TRUE (p.hasLocalPreset (17)) << "a stored preset keeps its entry";
    // Index 128 is out of range and ignored; index 40 keeps a colour-only entry, leaving 17 and
    // 40.
    p.setLocalPresetInfo (128, "Out", "");
    p.setLocalPresetInfo (40, "", "ff010203");
    EXPECT_EQ (ProcessorProbe::localPresets (p).size(), 2u);

    // Bank 2 holds only info for 40, not a stored preset, so it reports false; -1 and 8 are out of
    // range.
    for (const auto& [bank, has] : { std::pair { 0, false }, std::pair { 1, true }, std::pair { 2, false },
                                     std::pair { -1, false }, std::pair { 8, false } })
        EXPECT_EQ (p.bankHasLocalPresets (bank), has) << bank;
}

// A preset in the first place of a bank lights that bank's button and not the one before it.
TEST (LocalPresetStore, APresetInTheFirstPlaceOfABankBelongsToThatBankOnly)
{
    for (const auto& [preset, bank] : { std::pair { 0, 0 }, std::pair { 16, 1 }, std::pair { 32, 2 }, std::pair { 48, 3 },
                                        std::pair { 64, 4 }, std::pair { 80, 5 }, std::pair { 96, 6 }, std::pair { 112, 7 } })
    {
        KovraAudioProcessor p (false);
        // Preset 16 × b is the first place of bank b, and no other bank lights for it.
        p.storeLocalPreset (preset);

        for (int b = 0; b < KovraAudioProcessor::localPresetBanks; ++b)
            EXPECT_EQ (p.bankHasLocalPresets (b), b == bank) << "preset " << preset << ", bank " << b;
    }
}

//==============================================================================
TEST (LocalPresetRead, AFullReadDecodesEachSharedFileOnce)
{
    TempFolder folder;
    std::map<juce::String, juce::File> files;
    int frames = 1000;
    // Frame counts run 1100, 1200, 1300, 1400 and 1500 in this order.
    for (const auto* name : { "a", "b", "c", "kick", "liveKick" })
        files[name] = writeDcWav (folder.file (juce::String (name) + ".wav"), frames += 100);

    KovraAudioProcessor source (false);
    const auto bankOf = [&] (const char* first, const char* second)
    {
        EXPECT_TRUE (source.loadSlot (0, files[first], false).wasOk());
        EXPECT_TRUE (source.loadSlot (1, files[second], false).wasOk());
    };
    // Worked: preset 2 holds (a, b), 9 (b, c), 20 (c, c) plus kick, 21 (a, b) with the same kick;
    // the live session holds (a, c) and liveKick.
    bankOf ("a", "b");
    source.storeLocalPreset (2);
    bankOf ("b", "c");
    source.storeLocalPreset (9);
    bankOf ("c", "c");
    EXPECT_TRUE (source.loadKick (files["kick"]).wasOk());
    source.storeLocalPreset (20);
    bankOf ("a", "b");
    source.storeLocalPreset (21);
    bankOf ("a", "c");
    EXPECT_TRUE (source.loadKick (files["liveKick"]).wasOk());
    // The document includes the presets; the fresh processor reads it fully.
    const auto document = source.createStateXml (true);

    KovraAudioProcessor p (false);
    p.applyStateXml (*document, true, nullptr);
    const auto& instances = ProcessorProbe::localPresetInstances (p);
    for (int n : { 2, 9, 20, 21 })
        ASSERT_NE (instances[(size_t) n], nullptr) << n;

    // Each file shared between presets or with the live session is decoded once, so the same
    // sample object appears in all its users.
    EXPECT_EQ (ProcessorProbe::samples (*instances[2])[0].get(), ProcessorProbe::samples (p)[0].get());
    EXPECT_EQ (ProcessorProbe::samples (*instances[2])[1].get(), ProcessorProbe::samples (*instances[9])[0].get());
    EXPECT_EQ (ProcessorProbe::samples (*instances[9])[1].get(), ProcessorProbe::samples (*instances[20])[0].get());
    EXPECT_EQ (ProcessorProbe::samples (*instances[21])[0].get(), ProcessorProbe::samples (p)[0].get());
    EXPECT_EQ (ProcessorProbe::samples (*instances[21])[1].get(), ProcessorProbe::samples (*instances[2])[1].get());
    ASSERT_NE (ProcessorProbe::kick (*instances[20]), nullptr);
    EXPECT_EQ (ProcessorProbe::kick (*instances[21]).get(), ProcessorProbe::kick (*instances[20]).get());
    // The live kick comes from a different file, so it is a different object.
    EXPECT_NE (ProcessorProbe::kick (p).get(), ProcessorProbe::kick (*instances[20]).get());

    // Each of the five files counted once: 6500 frames × 2 × 4 bytes = 52000.
    EXPECT_EQ (p.getSampleMemoryBytes(), (1100 + 1200 + 1300 + 1400 + 1500) * 2 * (juce::int64) sizeof (float));
}

//==============================================================================
TEST (LocalPresetAudioThread, SwitchesNeitherAllocateNorFree)
{
    PresetRig rig;
    auto& p = rig.processor;

    // Preset 1 holds 12 slots and preset 2 three, so switches move between containers of very
    // different sizes.
    KovraAudioProcessor maker (false);
    for (int slot = 0; slot < 12; ++slot)
        EXPECT_TRUE (maker.loadSlot (slot, writeDcWav (rig.folder.file ("twelve" + juce::String (slot) + ".wav"), 480 + slot), false).wasOk());
    installPreset (p, 1, maker.createStateXml (false));

    KovraAudioProcessor three (false);
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_TRUE (three.loadSlot (slot, writeDcWav (rig.folder.file ("three" + juce::String (slot) + ".wav"), 960 + slot), false).wasOk());
    installPreset (p, 2, three.createStateXml (false));

    const auto switchBackAndForth = [&]
    {
        for (int i = 0; i < 4; ++i)
        {
            // Two notes in one block: the later one, preset 2, decides.
            rig.block (512, { { 1, 100 }, { 2, 300 } });
            EXPECT_EQ (p.activeLocalPreset.load(), 2);
            rig.block (512, { { 1, 200 } });
            EXPECT_EQ (p.activeLocalPreset.load(), 1);
            // Back on preset 1, all 12 sample paths are present again.
            EXPECT_EQ (p.getSamplePaths().size(), 12);
        }
    };

    p.setLaunchMode (0);
    rig.block (512);
    switchBackAndForth();

    // The swap hands the small partner's containers (no active slot) to the live engine;
    // the 12-slot copies after it must still fit them.
    rig.block (512, { { 2, 0 } });
    p.setLaunchMode (1);
    const auto switches = p.presetSwitchCounter.load();
    // A quantised launch of the already active preset still goes through the swap.
    ASSERT_TRUE (p.launchLocalPreset (2));
    while (p.presetSwitchCounter.load() == switches && rig.out.size() < 100000)
        rig.block (512);
    EXPECT_EQ (p.activeLocalPreset.load(), 2);
    // Preset 2's session never activated a slot, so the live engine has none.
    EXPECT_EQ (p.activeSlot.load(), -1);

    p.setLaunchMode (0);
    switchBackAndForth();

    // The live engine now plays preset 1's instance; once that is gone, only the retained
    // set holds its samples when the next switch lets go of them.
    p.clearLocalPreset (1);
    rig.block (512, { { 2, 0 } });
    EXPECT_EQ (p.activeLocalPreset.load(), 2);
    // After switching to preset 2, only its three sample paths remain.
    EXPECT_EQ (p.getSamplePaths().size(), 3);
}
} // namespace
