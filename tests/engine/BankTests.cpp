/*
 * Drives the sample bank through the processor's public calls: loading, activating, clearing,
 * selecting, moving and adding slot files, plus kick settings, kick loading, slot colours and
 * sample memory. Each test builds its own processor and writes small WAV files into a temporary
 * folder, then reads the bank vectors, the retained set and the voice and kick state through
 * ProcessorProbe and RendererProbe. Two masks run through every check. A bit of usedSlotsMask is
 * set when a slot has a path, and a bit of loadedSlotsMask when that path has a decoded sample, so
 * a missing file sets only the first. The retained set is expected to mirror the bank after each
 * edit.
 */
#include "engine/KovraAudioProcessor.h"
#include "engine/PortionCode.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RendererProbe.h"
#include "tests/support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
using kovra::test::TempFolder;
using kovra::test::writeRampWav;
using kovra::test::writeSilentAiff;

// The error messages are compared as exact strings, so any change to the processor's wording must
// be made here too.
const juce::String invalidSlot = "Invalid slot.";
const juce::String slotLoadFailed = "WAV missing, unreadable or too long (120 seconds maximum).";
// The kick message is the slot message with a "Kick: " prefix.
const juce::String kickLoadFailed = "Kick: WAV missing, unreadable or too long (120 seconds maximum).";

// Small mono files keep the bank tests fast; 1000 Hz makes seconds easy to state.
juce::File smallWav (const TempFolder& temp, const juce::String& name, int frames = 64)
{
    // The arguments are frames, sample rate and channel count, so at 1000 Hz 8000 frames last
    // exactly 8 seconds, which the loop-bar detection checks rely on.
    return writeRampWav (temp.file (name), frames, 1000.0, 1);
}

// These are the values a slot gets when the bank grows past it without a file: full volume, one
// bar, the first portion, no pitch shift and colour 0, which stands for the index's default
// colour.
void expectDefaultSettings (const FileSettings& s, int slot)
{
    EXPECT_EQ (s.volume, 1.0f) << slot;
    EXPECT_EQ (s.loopBars, 1) << slot;
    EXPECT_EQ (s.selectedPortion, 0.0) << slot;
    EXPECT_EQ (s.pitch, 0.0f) << slot;
    EXPECT_EQ (s.colour, 0u) << slot;
}

// Puts the voice and the kick into a playing state whose values differ from the reset values, so a
// later reset can be told from no change. The kick's 123 and 0.5 are checked again when a restart
// is not expected.
void armVoiceAndKick (KovraAudioProcessor& p)
{
    RendererProbe::voiceActive (p) = true;
    RendererProbe::voiceCode (p) = 5;
    RendererProbe::captureStepTick (p) = 42;
    p.portionPhase = 0.3f;
    RendererProbe::kickPlaying (p) = true;
    RendererProbe::kickTriggerTick (p) = 123;
    p.kickPhase = 0.5f;
}

// A reset voice has code -1, no capture tick and a portion phase of -1.
void expectVoiceReset (const KovraAudioProcessor& p)
{
    EXPECT_FALSE (RendererProbe::voiceActive (p));
    EXPECT_EQ (RendererProbe::voiceCode (p), -1);
    EXPECT_EQ (RendererProbe::captureStepTick (p), RendererProbe::noTick);
    EXPECT_EQ (p.portionPhase.load(), -1.0f);
}

// A restarted kick is stopped, has no trigger tick and has a phase of -1. All three must hold, so
// a partial reset counts as no restart.
bool kickRestarted (const KovraAudioProcessor& p)
{
    return ! RendererProbe::kickPlaying (p) && RendererProbe::kickTriggerTick (p) == RendererProbe::noTick
           && p.kickPhase.load() == -1.0f;
}

//==============================================================================
TEST (Bank, LoadSlotRefusesInvalidSlotsAndUnreadableFilesWithoutChange)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    const auto file = smallWav (temp, "a.wav");
    // Slot -1 and slot 16 lie outside the 16-slot bank, and the last two cases fail while decoding
    // the file.
    const struct { int slot; juce::File file; juce::String message; } cases[] = {
        { -1, file, invalidSlot },
        { 16, file, invalidSlot },
        { 0, temp.file ("missing.wav"), slotLoadFailed },
        // The loader reads AIFF audio too, but a slot takes WAV files only.
        { 0, writeSilentAiff (temp.file ("a.aiff"), 1000, 48000.0), slotLoadFailed },
    };

    for (const auto& c : cases)
    {
        // The third argument turns on loop-bar detection from the file's length; it plays no part
        // in the refusals.
        const auto result = p.loadSlot (c.slot, c.file, true);
        EXPECT_TRUE (result.failed()) << c.slot;
        EXPECT_EQ (result.getErrorMessage(), c.message) << c.slot;
        // A refused load must not grow the bank, even for a valid slot index, so every vector
        // stays empty and both masks stay zero.
        EXPECT_TRUE (ProcessorProbe::samplePaths (p).empty());
        EXPECT_TRUE (ProcessorProbe::samples (p).empty());
        EXPECT_TRUE (ProcessorProbe::slotSettings (p).empty());
        EXPECT_EQ (p.usedSlotsMask.load(), 0u);
        EXPECT_EQ (p.loadedSlotsMask.load(), 0u);
    }
}

TEST (Bank, LoadSlotGrowsTheBankWithEmptyDefaultSlots)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);

    for (int slot = 0; slot < 3; ++slot)
        ASSERT_TRUE (p.loadSlot (slot, smallWav (temp, "f" + juce::String (slot) + ".wav"), false).wasOk());

    // Changing slot 1 before the bank grows checks that growth keeps the settings of the slots
    // already there.
    p.setSlotVolume (1, 0.5f);
    const auto last = smallWav (temp, "last.wav");
    // Loading slot 15 into a three-slot bank grows all three vectors to 16 and pads slots 3 to 14.
    ASSERT_TRUE (p.loadSlot (15, last, false).wasOk());

    ASSERT_EQ (ProcessorProbe::samplePaths (p).size(), 16u);
    ASSERT_EQ (ProcessorProbe::samples (p).size(), 16u);
    ASSERT_EQ (ProcessorProbe::slotSettings (p).size(), 16u);

    for (int slot = 3; slot < 15; ++slot)
    {
        EXPECT_TRUE (ProcessorProbe::samplePaths (p)[(size_t) slot].isEmpty()) << slot;
        EXPECT_EQ (ProcessorProbe::samples (p)[(size_t) slot], nullptr) << slot;
        expectDefaultSettings (ProcessorProbe::slotSettings (p)[(size_t) slot], slot);
    }

    EXPECT_EQ (ProcessorProbe::samplePaths (p)[15], last.getFullPathName());
    EXPECT_EQ (ProcessorProbe::samples (p)[15]->path, last.getFullPathName());
    EXPECT_EQ (ProcessorProbe::slotSettings (p)[1].volume, 0.5f);
    // 0x8007 has bits 0, 1, 2 and 15 set: the three first files and the last one.
    EXPECT_EQ (p.usedSlotsMask.load(), 0x8007u);
    EXPECT_EQ (p.loadedSlotsMask.load(), 0x8007u);
}

TEST (Bank, LoadSlotDetectsLoopBarsKeepsSettingsAndReplacesTheActiveSample)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    ASSERT_TRUE (p.loadSlot (0, smallWav (temp, "short.wav"), false).wasOk());
    ASSERT_TRUE (p.activateSlot (0).wasOk());
    p.setSlotVolume (0, 0.25f);
    p.setSlotPitch (0, 3.0f);
    // Arms the voice so the reload of the active slot below can be seen resetting it.
    armVoiceAndKick (p);

    const auto eightSeconds = smallWav (temp, "eight.wav", 8000);
    // With detection on, 8 seconds without host sync give 4 bars. Volume and pitch survive because
    // a reload keeps the slot's settings.
    ASSERT_TRUE (p.loadSlot (0, eightSeconds, true).wasOk());

    EXPECT_EQ (ProcessorProbe::slotSettings (p)[0].loopBars, 4);
    EXPECT_EQ (ProcessorProbe::slotSettings (p)[0].volume, 0.25f);
    EXPECT_EQ (ProcessorProbe::slotSettings (p)[0].pitch, 3.0f);
    ASSERT_NE (p.getActiveSample(), nullptr);
    EXPECT_EQ (p.getActiveSample(), ProcessorProbe::samples (p)[0]);
    EXPECT_EQ (p.getActiveSample()->audio.getNumSamples(), 8000);
    // The renderer's retained set must point at the new sample too, not only the bank.
    EXPECT_EQ (ProcessorProbe::liveRetainedSet (p).activeSample, p.getActiveSample());
    expectVoiceReset (p);

    // Without auto bars the length stays; while synced the host's tempo decides.
    ASSERT_TRUE (p.loadSlot (0, smallWav (temp, "two.wav", 2000), false).wasOk());
    // Detection is off for this load, so the two-second file keeps the 4 bars set before.
    EXPECT_EQ (ProcessorProbe::slotSettings (p)[0].loopBars, 4);

    p.hostSync = true;
    p.effectiveTempo = 60.0;
    // With host sync at 60 BPM the 8 seconds are 8 beats, which the check expects as 2 bars.
    // Loading slot 1 must not change which sample plays.
    ASSERT_TRUE (p.loadSlot (1, eightSeconds, true).wasOk());
    EXPECT_EQ (ProcessorProbe::slotSettings (p)[1].loopBars, 2);
    EXPECT_EQ (p.getActiveSample(), ProcessorProbe::samples (p)[0]);
}

TEST (Bank, ActivateSlotLoadsMissingFilesAndAcceptsEmptySlots)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    const auto missing = temp.file ("later.wav");

    // Slots: 0 loaded, 1 missing, 2 loaded, 3 empty, 4 loaded.
    ASSERT_TRUE (p.loadSlot (0, smallWav (temp, "a.wav"), false).wasOk());
    ASSERT_TRUE (p.loadSlot (2, smallWav (temp, "c.wav"), false).wasOk());
    // addBankFile puts the missing file into slot 1, the first empty slot, keeping its path
    // without a sample.
    p.addBankFile (missing);
    ASSERT_TRUE (p.loadSlot (4, smallWav (temp, "e.wav"), false).wasOk());
    ASSERT_EQ (ProcessorProbe::samplePaths (p)[1], missing.getFullPathName());

    ASSERT_TRUE (p.activateSlot (0).wasOk());
    EXPECT_EQ (p.getActiveSample(), ProcessorProbe::samples (p)[0]);

    // Activating a slot whose file cannot be decoded fails and leaves both the active and the
    // edited slot where they were.
    const auto vanished = p.activateSlot (1);
    EXPECT_EQ (vanished.getErrorMessage(), "File missing or unreadable.");
    EXPECT_EQ (p.activeSlot.load(), 0);
    EXPECT_EQ (p.editedSlot.load(), 0);
    EXPECT_EQ (p.getActiveSample(), ProcessorProbe::samples (p)[0]);

    armVoiceAndKick (p);
    // An empty slot can be activated. Nothing plays then, and the voice is still reset.
    ASSERT_TRUE (p.activateSlot (3).wasOk());
    EXPECT_EQ (p.getActiveSample(), nullptr);
    EXPECT_EQ (p.activeSlot.load(), 3);
    EXPECT_EQ (p.editedSlot.load(), 3);
    EXPECT_EQ (p.loadedSlotsMask.load() & 8u, 0u);
    expectVoiceReset (p);

    // The bank holds five slots here, so 5 is one past the end.
    for (int slot : { -1, 5 })
    {
        EXPECT_EQ (p.activateSlot (slot).getErrorMessage(), invalidSlot) << slot;
        EXPECT_EQ (p.activeSlot.load(), 3);
    }

    // Writing the file after the failed attempt lets the next activation decode it from the stored
    // path.
    smallWav (temp, "later.wav");
    ASSERT_TRUE (p.activateSlot (1).wasOk());
    ASSERT_NE (ProcessorProbe::samples (p)[1], nullptr);
    EXPECT_EQ (p.getActiveSample(), ProcessorProbe::samples (p)[1]);
    EXPECT_EQ (ProcessorProbe::liveRetainedSet (p).activeSample, ProcessorProbe::samples (p)[1]);
    // 0x17 has bits 0, 1, 2 and 4 set; slot 3 is still empty.
    EXPECT_EQ (p.loadedSlotsMask.load(), 0x17u);
}

TEST (Bank, ClearingTheActiveSlotSilencesItAndKeepsSlotAndSettings)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    ASSERT_TRUE (p.loadSlot (0, smallWav (temp, "a.wav"), false).wasOk());
    ASSERT_TRUE (p.loadSlot (1, smallWav (temp, "b.wav"), false).wasOk());
    ASSERT_TRUE (p.activateSlot (0).wasOk());
    p.setSlotVolume (0, 0.5f);
    p.setSlotLoopBars (0, 2);
    const auto playing = p.getActiveSample();
    armVoiceAndKick (p);

    // Clearing drops the file and the sample, but the slot stays active and keeps its volume and
    // loop bars.
    p.clearSlot (0);

    EXPECT_EQ (p.getActiveSample(), nullptr);
    EXPECT_EQ (ProcessorProbe::samples (p)[0], nullptr);
    EXPECT_TRUE (ProcessorProbe::samplePaths (p)[0].isEmpty());
    EXPECT_EQ (p.activeSlot.load(), 0);
    EXPECT_EQ (ProcessorProbe::slotSettings (p)[0].volume, 0.5f);
    EXPECT_EQ (ProcessorProbe::slotSettings (p)[0].loopBars, 2);
    // Only slot 1 still has a file, so both masks are 2.
    EXPECT_EQ (p.usedSlotsMask.load(), 2u);
    EXPECT_EQ (p.loadedSlotsMask.load(), 2u);
    expectVoiceReset (p);
    // The renderer reads the bank only under the locks the clear held, so the retained set
    // lets the cleared loop go with the clear, which releases it after them.
    EXPECT_EQ (ProcessorProbe::liveRetainedSet (p).activeSample, nullptr);
    EXPECT_EQ (ProcessorProbe::liveRetainedSet (p).samples[0], nullptr);
    // A use count of 1 means only the local copy still holds the cleared sample, so the bank, the
    // renderer and the retained set have all let it go.
    EXPECT_EQ (playing.use_count(), 1);
}

TEST (Bank, ClearSlotIgnoresSlotsOutsideTheBank)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    ASSERT_TRUE (p.loadSlot (0, smallWav (temp, "a.wav"), false).wasOk());
    ASSERT_TRUE (p.activateSlot (0).wasOk());
    const auto paths = ProcessorProbe::samplePaths (p);

    // The bank has one slot, so 1 is past its end; the most negative int is included as well.
    for (int slot : { -1, 1, std::numeric_limits<int>::min() })
    {
        p.clearSlot (slot);
        EXPECT_EQ (ProcessorProbe::samplePaths (p), paths) << slot;
        EXPECT_NE (p.getActiveSample(), nullptr) << slot;
        EXPECT_EQ (p.usedSlotsMask.load(), 1u) << slot;
        EXPECT_EQ (p.loadedSlotsMask.load(), 1u) << slot;
    }
}

TEST (Bank, SelectEditedSlotActivatesOnlyOutsideFileSequenceMode)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    ASSERT_TRUE (p.loadSlot (0, smallWav (temp, "a.wav"), false).wasOk());
    ASSERT_TRUE (p.loadSlot (1, smallWav (temp, "b.wav"), false).wasOk());
    ASSERT_TRUE (p.activateSlot (0).wasOk());

    // In file sequence mode selecting only changes which slot is edited, and playback stays on
    // slot 0.
    p.fileSequenceEnabled = true;
    ASSERT_TRUE (p.selectEditedSlot (1).wasOk());
    EXPECT_EQ (p.editedSlot.load(), 1);
    EXPECT_EQ (p.activeSlot.load(), 0);
    EXPECT_EQ (p.getActiveSample(), ProcessorProbe::samples (p)[0]);

    // The windows draw the waveform and the pads from the slot that plays, not the edited one.
    p.setSlotLoopBars (0, 2);
    // Slot 1 gets settings that differ from slot 0's on every checked field, so the window state
    // shows which slot it was built from.
    p.setSlotPitch (0, -3.0f);
    p.setSlotLoopBars (1, 4);
    p.setSlotPortion (1, 2.0);
    p.setSlotPitch (1, 5.0f);
    const auto shown = p.getWindowState();
    EXPECT_EQ (shown->activeSample, ProcessorProbe::samples (p)[0]);
    EXPECT_EQ (shown->activeSettings.loopBars, 2);
    EXPECT_EQ (shown->activeSettings.selectedPortion, 0.0);
    EXPECT_EQ (shown->activeSettings.pitch, -3.0f);

    // Outside file sequence mode the same call also activates the slot.
    p.fileSequenceEnabled = false;
    ASSERT_TRUE (p.selectEditedSlot (1).wasOk());
    EXPECT_EQ (p.editedSlot.load(), 1);
    EXPECT_EQ (p.activeSlot.load(), 1);
    EXPECT_EQ (p.getActiveSample(), ProcessorProbe::samples (p)[1]);

    // Invalid slots are refused in both modes and move neither index.
    for (bool fileSequence : { true, false })
        for (int slot : { -1, 2 })
        {
            p.fileSequenceEnabled = fileSequence;
            EXPECT_EQ (p.selectEditedSlot (slot).getErrorMessage(), invalidSlot) << slot << " " << fileSequence;
            EXPECT_EQ (p.editedSlot.load(), 1);
            EXPECT_EQ (p.activeSlot.load(), 1);
        }
}

//==============================================================================
// Six slots, 0..5, all loaded except 4 (emptied); slot 3 has its own colour.
struct MoveFixture
{
    // An opaque colour, so it survives the forced alpha and can be told apart from the 0 default
    // marker.
    static constexpr juce::uint32 ownColour = 0xff102030;
    static constexpr int slots = 6;

    TempFolder temp;
    KovraAudioProcessor p { false };
    // Copies of the bank taken after setup, which the move tests compare against.
    SamplePaths paths;
    std::vector<SamplePtr> samples;
    // The colours as shown, taken before any move, including the default colours of slots whose
    // stored colour is 0.
    std::vector<juce::Colour> shownColours;

    // Each slot gets its own volume of 0.1 times its index plus one, so every moved slot can be
    // identified by its volume.
    MoveFixture()
    {
        for (int i = 0; i < slots; ++i)
        {
            p.loadSlot (i, smallWav (temp, "f" + juce::String (i) + ".wav"), false);
            p.setSlotVolume (i, 0.1f * (float) (i + 1));
        }

        // Clearing slot 4 leaves an empty slot among the loaded ones.
        p.clearSlot (4);
        p.setSlotColour (3, ownColour);

        for (int i = 0; i < kovra::laneFileSteps; ++i)
        {
            // The active and the inactive rhythm get offset patterns over the six slots, so both
            // remappings are checked independently.
            p.fileSteps[(size_t) i] = i % slots;
            ProcessorProbe::inactiveRhythm (p).fileSteps[(size_t) i] = (i + 1) % slots;
        }

        // Every index the move has to remap points at a different slot, and the active one is the
        // empty slot.
        p.activeSlot = 4;
        p.editedSlot = 2;
        p.fileCaptureIndex = 5;
        p.ringtracerCursorFile = 1;

        paths = ProcessorProbe::samplePaths (p);
        samples = ProcessorProbe::samples (p);
        for (int i = 0; i < slots; ++i)
            shownColours.push_back (p.getSlotColour (i));
    }
};

TEST (Bank, MoveSlotReordersTheBankAndRemapsEveryIndex)
{
    // order[n] is the old slot that ends up at slot n; slots from 6 up are padding.
    const struct { int from; int to; std::vector<int> order; } cases[] = {
        { 2, 5, { 0, 1, 3, 4, 5, 2 } },
        { 5, 1, { 0, 5, 1, 2, 3, 4 } },
        { 1, 9, { 0, 2, 3, 4, 5, 6, 7, 8, 9, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " to " + juce::String (c.to));
        MoveFixture f;
        auto& p = f.p;
        const int size = (int) c.order.size();
        std::vector<int> newIndexOf ((size_t) size);
        // Inverts order so each old slot can be looked up by where it went.
        for (int n = 0; n < size; ++n)
            newIndexOf[(size_t) c.order[(size_t) n]] = n;

        p.moveSlot (c.from, c.to);

        ASSERT_EQ (ProcessorProbe::samplePaths (p).size(), (size_t) size);
        ASSERT_EQ (ProcessorProbe::samples (p).size(), (size_t) size);
        ASSERT_EQ (ProcessorProbe::slotSettings (p).size(), (size_t) size);

        juce::uint32 expectedMask = 0;

        for (int n = 0; n < size; ++n)
        {
            const int old = c.order[(size_t) n];
            // Padding slots have no old counterpart and must hold the defaults: no path, no sample
            // and full volume.
            const bool existed = old < MoveFixture::slots;
            EXPECT_EQ (ProcessorProbe::samplePaths (p)[(size_t) n], existed ? f.paths[old] : juce::String()) << n;
            EXPECT_EQ (ProcessorProbe::samples (p)[(size_t) n], existed ? f.samples[(size_t) old] : nullptr) << n;
            EXPECT_FLOAT_EQ (ProcessorProbe::slotSettings (p)[(size_t) n].volume, existed ? 0.1f * (float) (old + 1) : 1.0f) << n;

            if (ProcessorProbe::samplePaths (p)[(size_t) n].isNotEmpty())
            {
                // A moved file must keep the colour it showed before, even if that was its old
                // index's default colour.
                EXPECT_EQ (p.getSlotColour (n), f.shownColours[(size_t) old]) << n;
                expectedMask |= 1u << n;
            }
        }

        // Only files that moved freeze their colour; the empty slot and slot 0 keep the marker.
        EXPECT_EQ (ProcessorProbe::slotSettings (p)[0].colour, 0u);
        // newIndexOf[4] is where the empty slot went; its colour must stay 0.
        EXPECT_EQ (ProcessorProbe::slotSettings (p)[(size_t) newIndexOf[4]].colour, 0u);
        EXPECT_EQ (p.usedSlotsMask.load(), expectedMask);
        EXPECT_EQ (p.loadedSlotsMask.load(), expectedMask);

        for (int i = 0; i < kovra::laneFileSteps; ++i)
        {
            // Each step's slot index follows its file to the new position, in the active and in
            // the inactive rhythm.
            EXPECT_EQ (p.fileSteps[(size_t) i].load(), newIndexOf[(size_t) (i % 6)]) << i;
            EXPECT_EQ (ProcessorProbe::inactiveRhythm (p).fileSteps[(size_t) i], newIndexOf[(size_t) ((i + 1) % 6)]) << i;
        }

        // The active, edited, capture and cursor indices were set to slots 4, 2, 5 and 1 in the
        // fixture.
        EXPECT_EQ (p.activeSlot.load(), newIndexOf[4]);
        EXPECT_EQ (p.editedSlot.load(), newIndexOf[2]);
        EXPECT_EQ (p.fileCaptureIndex.load(), newIndexOf[5]);
        EXPECT_EQ (p.ringtracerCursorFile.load(), newIndexOf[1]);
    }
}

TEST (Bank, MoveSlotWithInvalidArgumentsChangesNothing)
{
    // Negative indices, a source past the six-slot bank, a target at 16 beyond the maximum, and a
    // move onto itself must all be refused.
    const struct { int from; int to; } cases[] = {
        { -1, 2 }, { 2, -1 }, { -3, -3 }, { 6, 1 }, { 1, 16 }, { 3, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " to " + juce::String (c.to));
        MoveFixture f;
        auto& p = f.p;

        p.moveSlot (c.from, c.to);

        EXPECT_EQ (ProcessorProbe::samplePaths (p), f.paths);
        EXPECT_EQ (ProcessorProbe::samples (p), f.samples);
        ASSERT_EQ (ProcessorProbe::slotSettings (p).size(), (size_t) MoveFixture::slots);
        for (int i = 0; i < MoveFixture::slots; ++i)
        {
            // Nothing may be written back, not even the frozen colours a real move stores.
            EXPECT_EQ (ProcessorProbe::slotSettings (p)[(size_t) i].colour, i == 3 ? MoveFixture::ownColour : 0u) << i;
            EXPECT_FLOAT_EQ (ProcessorProbe::slotSettings (p)[(size_t) i].volume, 0.1f * (float) (i + 1)) << i;
        }
        for (int i = 0; i < kovra::laneFileSteps; ++i)
            EXPECT_EQ (p.fileSteps[(size_t) i].load(), i % 6) << i;
        EXPECT_EQ (p.activeSlot.load(), 4);
        EXPECT_EQ (p.editedSlot.load(), 2);
        // 0x2f has bits 0, 1, 2, 3 and 5 set; slot 4 is the emptied one.
        EXPECT_EQ (p.usedSlotsMask.load(), 0x2fu);
    }
}

//==============================================================================
TEST (Bank, AddBankFileReusesItsSlotOrTheFirstEmptyOne)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    const auto a = smallWav (temp, "a.wav");
    ASSERT_TRUE (p.loadSlot (0, a, false).wasOk());
    ASSERT_TRUE (p.loadSlot (2, smallWav (temp, "c.wav"), false).wasOk());
    p.setSlotLoopBars (0, 2);
    const auto loaded = ProcessorProbe::samples (p)[0];

    // Adding a file that is already in the bank reuses its slot and keeps both its sample and its
    // settings.
    p.addBankFile (a);
    EXPECT_EQ (ProcessorProbe::samplePaths (p).size(), 3u);
    EXPECT_EQ (ProcessorProbe::samples (p)[0], loaded);
    EXPECT_EQ (ProcessorProbe::slotSettings (p)[0].loopBars, 2);

    const auto fourSeconds = smallWav (temp, "d.wav", 4000);
    // A new file takes slot 1, the first empty slot, and gets detected loop bars: 4 seconds give
    // 2, half the 4 bars of the 8-second file.
    p.addBankFile (fourSeconds);
    ASSERT_EQ (ProcessorProbe::samplePaths (p).size(), 3u);
    EXPECT_EQ (ProcessorProbe::samplePaths (p)[1], fourSeconds.getFullPathName());
    ASSERT_NE (ProcessorProbe::samples (p)[1], nullptr);
    EXPECT_EQ (ProcessorProbe::slotSettings (p)[1].loopBars, 2);
    EXPECT_EQ (p.loadedSlotsMask.load(), 7u);

    // A missing file keeps its path without a sample, and is decoded again once it exists.
    const auto later = temp.file ("later.wav");
    // With no empty slot left, the missing file is appended as slot 3, used but not loaded: masks
    // 15 and 7.
    p.addBankFile (later);
    ASSERT_EQ (ProcessorProbe::samplePaths (p).size(), 4u);
    EXPECT_EQ (ProcessorProbe::samplePaths (p)[3], later.getFullPathName());
    ASSERT_EQ (ProcessorProbe::samples (p).size(), 4u);
    ASSERT_EQ (ProcessorProbe::slotSettings (p).size(), 4u);
    EXPECT_EQ (ProcessorProbe::samples (p)[3], nullptr);
    EXPECT_EQ (p.usedSlotsMask.load(), 15u);
    EXPECT_EQ (p.loadedSlotsMask.load(), 7u);

    smallWav (temp, "later.wav");
    // Adding the same path again once the file exists decodes it in its slot instead of taking
    // another.
    p.addBankFile (later);
    EXPECT_EQ (ProcessorProbe::samplePaths (p).size(), 4u);
    EXPECT_NE (ProcessorProbe::samples (p)[3], nullptr);
    EXPECT_EQ (p.loadedSlotsMask.load(), 15u);
    EXPECT_EQ (ProcessorProbe::liveRetainedSet (p).samples, ProcessorProbe::samples (p));
}

TEST (Bank, AddBankFileLeavesAFullBankAlone)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);

    // Sixteen adds fill every slot, since each one takes a new path.
    for (int i = 0; i < KovraAudioProcessor::maxSlots; ++i)
        p.addBankFile (smallWav (temp, "f" + juce::String (i) + ".wav"));

    ASSERT_EQ (ProcessorProbe::samplePaths (p).size(), 16u);
    ASSERT_EQ (p.loadedSlotsMask.load(), 0xffffu);
    const auto paths = ProcessorProbe::samplePaths (p);
    const auto samples = ProcessorProbe::samples (p);

    p.addBankFile (smallWav (temp, "seventeenth.wav"));
    const auto eighteenth = smallWav (temp, "eighteenth.wav");
    // A new file added to a full bank returns -1.
    EXPECT_EQ (p.addBankSample (eighteenth, KovraAudioProcessor::loadSampleFile (eighteenth)), -1);

    // A file the bank holds answers with its slot and keeps its sample.
    const auto known = temp.file ("f5.wav");
    // A path the bank already holds returns its slot even when the bank is full, and the bank
    // keeps the sample it had.
    EXPECT_EQ (p.addBankSample (known, KovraAudioProcessor::loadSampleFile (known)), 5);

    EXPECT_EQ (ProcessorProbe::samplePaths (p), paths);
    EXPECT_EQ (ProcessorProbe::samples (p), samples);
    EXPECT_EQ (ProcessorProbe::slotSettings (p).size(), 16u);
}

// The audio thread tries the bank and engine locks before every block, so adding a file and
// selecting one that came back decode before them: under them a decode's buffer is a heap call,
// and so is the release of a sample or path the bank drops, which goes out with the locks.
TEST (Bank, AddingAndActivatingAReturnedFileMakeNoHeapCallUnderTheLocks)
{
    if (! kovra::test::LockedHeapWatch::isAvailable())
        GTEST_SKIP() << "the sanitizers own the lock functions the watch needs";

    const TempFolder temp;
    const struct
    {
        const char* name;
        std::function<void (KovraAudioProcessor&, const juce::File& added)> edit;
    } cases[] = {
        { "add of a decoded file, then activateSlot",
          [] (KovraAudioProcessor& p, const juce::File& added)
          {
              const auto decoded = KovraAudioProcessor::loadSampleFile (added);
              EXPECT_EQ (p.addBankSample (added, decoded), 0);
              EXPECT_EQ (ProcessorProbe::samples (p)[0], decoded);
              EXPECT_TRUE (p.activateSlot (2).wasOk());
          } },
        { "addBankFile, then selectEditedSlot",
          [] (KovraAudioProcessor& p, const juce::File& added)
          {
              p.addBankFile (added);
              EXPECT_TRUE (p.selectEditedSlot (2).wasOk());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KovraAudioProcessor p (false);

        // Slot 0 is emptied, so the add goes there; slot 1 plays; slot 2's file was missing when
        // it was added and has come back since. LockedEditTests.cpp drives both from a state
        // with a last reference to drop.
        ASSERT_TRUE (p.loadSlot (0, writeRampWav (temp.file ("dropped.wav"), 48000), false).wasOk());
        ASSERT_TRUE (p.loadSlot (1, writeRampWav (temp.file ("playing.wav"), 48000), false).wasOk());
        ASSERT_TRUE (p.activateSlot (1).wasOk());
        const auto returned = temp.file ("returned.wav");
        returned.deleteFile();
        // The returned file is deleted first, so the add keeps its path in slot 2 without a
        // sample.
        p.addBankFile (returned);
        p.clearSlot (0);
        // The ten-second files make each decode large enough that its buffer would be a heap call.
        writeRampWav (returned, 48000 * 10);
        const auto added = writeRampWav (temp.file ("added.wav"), 48000 * 10);
        // Slot 2 must still lack a sample, or the activation inside the watch would decode
        // nothing.
        ASSERT_EQ (ProcessorProbe::samples (p)[2], nullptr);

        {
            // The watch counts heap calls made while either the bank lock or the engine lock is
            // held, and stacks() gives their traces for the failure message.
            const kovra::test::LockedHeapWatch watch { &ProcessorProbe::bankLock (p), &ProcessorProbe::engineLock (p) };
            c.edit (p, added);
            EXPECT_EQ (watch.heapCalls(), 0u) << watch.stacks();
        }

        // Slot 0 was the first empty one, so the added file went there; the returned one plays.
        EXPECT_EQ (ProcessorProbe::samplePaths (p)[0], added.getFullPathName());
        ASSERT_NE (ProcessorProbe::samples (p)[0], nullptr);
        // The second case reaches the same state because selectEditedSlot activates outside file
        // sequence mode.
        EXPECT_EQ (p.activeSlot.load(), 2);
        ASSERT_NE (ProcessorProbe::samples (p)[2], nullptr);
        EXPECT_EQ (p.getActiveSample(), ProcessorProbe::samples (p)[2]);
        // The retained set must match the bank after the edit, so it holds the new samples too.
        EXPECT_EQ (ProcessorProbe::liveRetainedSet (p).samples, ProcessorProbe::samples (p));
        EXPECT_EQ (ProcessorProbe::liveRetainedSet (p).activeSample, ProcessorProbe::samples (p)[2]);
    }
}

//==============================================================================
TEST (Bank, KickSettingsAreClamped)
{
    // in, applied to default settings, gives the input, and expected gives the clamped result. in
    // stays within 0 to 99.9, out is raised to at least in plus 0.1 and capped at 100, volume
    // stays within 0 to 4, pitch within plus or minus 24, and triggerBeats of 0 or 3 becomes 1.
    const struct { const char* name; std::function<void (KickSettings&)> in, expected; } cases[] = {
        { "in near the end", [] (auto& k) { k.in = 99.95f; k.out = 50.0f; }, [] (auto& k) { k.in = 99.9f; k.out = 100.0f; } },
        { "below and above range", [] (auto& k) { k.in = -5.0f; k.out = 150.0f; }, [] (auto& k) { k.in = 0.0f; k.out = 100.0f; } },
        { "out at in", [] (auto& k) { k.in = 30.0f; k.out = 30.0f; }, [] (auto& k) { k.in = 30.0f; k.out = 30.1f; } },
        { "loud, low, 3 beats", [] (auto& k) { k.volume = 5.0f; k.pitch = -30.0f; k.triggerBeats = 3; },
          [] (auto& k) { k.volume = 4.0f; k.pitch = -24.0f; k.triggerBeats = 1; } },
        { "negative, high, 2 beats", [] (auto& k) { k.volume = -1.0f; k.pitch = 30.0f; k.triggerBeats = 2; },
          [] (auto& k) { k.volume = 0.0f; k.pitch = 24.0f; k.triggerBeats = 2; } },
        { "4 beats", [] (auto& k) { k.triggerBeats = 4; }, [] (auto& k) { k.triggerBeats = 4; } },
        { "0 beats", [] (auto& k) { k.triggerBeats = 0; }, [] (auto& k) { k.triggerBeats = 1; } },
    };

    for (const auto& c : cases)
    {
        KovraAudioProcessor p (false);
        KickSettings input, expected;
        c.in (input);
        c.expected (expected);

        p.setKickSettings (input);
        const auto stored = p.getKickInfo().settings;

        EXPECT_FLOAT_EQ (stored.volume, expected.volume) << c.name;
        EXPECT_FLOAT_EQ (stored.in, expected.in) << c.name;
        EXPECT_FLOAT_EQ (stored.out, expected.out) << c.name;
        EXPECT_FLOAT_EQ (stored.pitch, expected.pitch) << c.name;
        EXPECT_EQ (stored.triggerBeats, expected.triggerBeats) << c.name;
    }
}

TEST (Bank, KickSettingsWithANonFiniteValueAreIgnored)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each case spoils one field with NaN or an infinity.
    const std::function<void (KickSettings&)> cases[] = {
        [nan] (auto& k) { k.volume = nan; },
        [inf] (auto& k) { k.in = inf; },
        [nan] (auto& k) { k.out = nan; },
        [inf] (auto& k) { k.pitch = -inf; },
    };

    for (const auto& spoil : cases)
    {
        KovraAudioProcessor p (false);
        KickSettings stored;
        stored.volume = 2.0f;
        stored.in = 10.0f;
        stored.pitch = 5.0f;
        // Stores known finite settings first, so an ignored update can be told from a partly
        // applied one.
        p.setKickSettings (stored);

        auto k = stored;
        // The spoiled update also carries enabled and 4 beats. Seeing them unchanged shows the
        // whole update was dropped, not just the bad field.
        k.enabled = true;
        k.triggerBeats = 4;
        spoil (k);
        p.setKickSettings (k);

        const auto now = p.getKickInfo().settings;
        EXPECT_FALSE (now.enabled);
        EXPECT_EQ (now.triggerBeats, 1);
        EXPECT_EQ (now.volume, 2.0f);
        EXPECT_EQ (now.in, 10.0f);
        // 100 is out's value in the stored settings, which never set it.
        EXPECT_EQ (now.out, 100.0f);
        EXPECT_EQ (now.pitch, 5.0f);
    }
}

TEST (Bank, KickRestartsOnlyWhenItsTimingChanges)
{
    // Only the fields that move the kick in time restart it: enabled, in, out and trigger beats.
    // Volume and pitch must leave a playing kick alone.
    const struct { const char* name; std::function<void (KickSettings&)> change; bool restarts; } cases[] = {
        { "enabled", [] (auto& k) { k.enabled = false; }, true },
        { "in", [] (auto& k) { k.in = 20.0f; }, true },
        { "out", [] (auto& k) { k.out = 80.0f; }, true },
        { "trigger beats", [] (auto& k) { k.triggerBeats = 2; }, true },
        { "volume", [] (auto& k) { k.volume = 0.5f; }, false },
        { "pitch", [] (auto& k) { k.pitch = -7.0f; }, false },
        { "nothing", [] (auto&) {}, false },
    };

    for (const auto& c : cases)
    {
        KovraAudioProcessor p (false);
        KickSettings k;
        k.enabled = true;
        k.in = 10.0f;
        k.out = 90.0f;
        p.setKickSettings (k);
        // Arms after the first setKickSettings, so only the second call can cause the reset.
        armVoiceAndKick (p);

        c.change (k);
        p.setKickSettings (k);

        EXPECT_EQ (kickRestarted (p), c.restarts) << c.name;
        // Without a restart, every armed value must survive unchanged.
        if (! c.restarts)
        {
            EXPECT_TRUE (RendererProbe::kickPlaying (p)) << c.name;
            EXPECT_EQ (RendererProbe::kickTriggerTick (p), 123) << c.name;
            EXPECT_EQ (p.kickPhase.load(), 0.5f) << c.name;
        }
    }
}

TEST (Bank, LoadKickWantsAWavFileAndKeepsTheSettings)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    KickSettings k;
    k.enabled = true;
    k.volume = 3.0f;
    p.setKickSettings (k);

    // WAV data under an .aiff name is refused, so the name is checked as well as the contents.
    const auto wavData = writeRampWav (temp.file ("kick.aiff"), 64);
    EXPECT_EQ (p.loadKick (wavData).getErrorMessage(), kickLoadFailed);
    EXPECT_EQ (p.loadKick (temp.file ("missing.wav")).getErrorMessage(), kickLoadFailed);
    EXPECT_EQ (ProcessorProbe::kick (p), nullptr);
    EXPECT_TRUE (ProcessorProbe::kickPath (p).isEmpty());

    // An upper-case .WAV name is accepted, so the extension check ignores case.
    const auto upper = writeRampWav (temp.file ("KICK.WAV"), 64);
    armVoiceAndKick (p);
    ASSERT_TRUE (p.loadKick (upper).wasOk());

    const auto info = p.getKickInfo();
    ASSERT_NE (info.kick, nullptr);
    EXPECT_EQ (info.path, upper.getFullPathName());
    EXPECT_TRUE (info.settings.enabled);
    EXPECT_EQ (info.settings.volume, 3.0f);
    // Loading a kick restarts it and keeps the settings set before.
    EXPECT_TRUE (kickRestarted (p));
    EXPECT_EQ (ProcessorProbe::liveRetainedSet (p).kick, info.kick);
    EXPECT_EQ (ProcessorProbe::liveRetainedSet (p).kickPath, upper.getFullPathName());

    // A failed load after a successful one keeps the kick already loaded.
    EXPECT_EQ (p.loadKick (wavData).getErrorMessage(), kickLoadFailed);
    EXPECT_EQ (ProcessorProbe::kick (p), info.kick);
}

//==============================================================================
TEST (Bank, SlotColoursAreOpaqueOrTheDefaultOfTheIndex)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    ASSERT_TRUE (p.loadSlot (1, smallWav (temp, "b.wav"), false).wasOk());

    // Slot 0 is beyond the bank's single slot, which is still empty, and it shows its index's
    // default colour.
    EXPECT_EQ (p.getSlotColour (0).getARGB(), 0xffeb6363u);

    // An alpha of 0 is forced to opaque when stored.
    p.setSlotColour (1, 0x00123456u);
    EXPECT_EQ (ProcessorProbe::slotSettings (p)[1].colour, 0xff123456u);
    EXPECT_EQ (p.getSlotColour (1).getARGB(), 0xff123456u);

    // Colour 0 is stored as the marker, and the shown colour falls back to the index's default.
    p.setSlotColour (1, 0u);
    EXPECT_EQ (ProcessorProbe::slotSettings (p)[1].colour, 0u);
    EXPECT_EQ (p.getSlotColour (1), kovra::defaultColourForIndex (1));

    // Setting a colour outside the bank, or on a slot the bank has not grown to, is ignored and
    // does not grow it.
    p.setSlotColour (-1, 0xff000000u);
    p.setSlotColour (2, 0xff000000u);
    EXPECT_EQ (ProcessorProbe::slotSettings (p).size(), 2u);
    // The expectations for 9 and -1 match a default palette that repeats every 8 indices.
    EXPECT_EQ (p.getSlotColour (9), kovra::defaultColourForIndex (1));
    EXPECT_EQ (p.getSlotColour (-1), kovra::defaultColourForIndex (7));
}

TEST (Bank, SampleMemoryCountsEachSampleOnce)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    ASSERT_TRUE (p.loadSlot (0, writeRampWav (temp.file ("stereo.wav"), 1000, 1000.0, 2), false).wasOk());
    ASSERT_TRUE (p.activateSlot (0).wasOk());
    const auto shared = ProcessorProbe::samples (p)[0];
    // The same sample is held by the bank, the active voice, the kick and the retained set.
    ProcessorProbe::kick (p) = shared;
    p.retainSampleSet();

    // A preset instance in slot 5 holds the same sample again in its bank, voice and retained set.
    auto& preset = ProcessorProbe::localPresetInstances (p)[5];
    preset = std::make_unique<KovraAudioProcessor> (false);
    ProcessorProbe::samples (*preset) = { shared };
    RendererProbe::activeSample (*preset) = shared;
    ProcessorProbe::liveRetainedSet (*preset).samples = { shared };

    // The stereo file has 1000 frames of 4-byte floats in 2 channels, 8000 bytes, counted once no
    // matter how many holders there are.
    EXPECT_EQ (p.getSampleMemoryBytes(), 2 * 1000 * 4);

    // A sample only the preset holds adds its own 500 mono frames, 2000 bytes.
    ProcessorProbe::kick (*preset) = KovraAudioProcessor::loadSampleFile (writeRampWav (temp.file ("mono.wav"), 500, 1000.0, 1));
    ASSERT_NE (ProcessorProbe::kick (*preset), nullptr);
    EXPECT_EQ (p.getSampleMemoryBytes(), 2 * 1000 * 4 + 500 * 4);
}

TEST (Bank, RetainedSetReservesRoomForAFullBank)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    ASSERT_TRUE (p.loadSlot (0, smallWav (temp, "a.wav"), false).wasOk());

    // Room for all 16 slots is reserved up front, so growing the bank later does not reallocate
    // these vectors.
    EXPECT_GE (ProcessorProbe::samples (p).capacity(), 16u);
    EXPECT_GE (ProcessorProbe::slotSettings (p).capacity(), 16u);
    EXPECT_EQ (ProcessorProbe::liveRetainedSet (p).paths, ProcessorProbe::samplePaths (p));
    EXPECT_EQ (ProcessorProbe::liveRetainedSet (p).samples, ProcessorProbe::samples (p));

    // The path storage has room for 32 entries: filling it up never moves it.
    const auto* storage = ProcessorProbe::samplePaths (p).data();
    // Resizing to 32 must keep the same storage, which the pointer comparison confirms.
    ProcessorProbe::samplePaths (p).resize (32, "x");
    EXPECT_EQ (ProcessorProbe::samplePaths (p).data(), storage);
}
} // namespace
