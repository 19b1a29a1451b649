#include "tests/support/AllocationGuard.h"
#include "tests/support/PlayRig.h"
#include "tests/support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace kovra::test;

namespace
{
/** After a MIDI switch, which the audio thread makes by copying preset 3's bank over the live
    one, the loop and the kick the live session played before it have one holder left: the set
    retained so that the audio thread never drops a last reference. Whatever refreshes that set
    in place, or lets go of anything else under the locks, frees them there. */
class StrandedLoopRig : public PlayRig
{
public:
    StrandedLoopRig()
    {
        EXPECT_TRUE (processor.loadKick (writeDcWav (folder.file ("presetKick.wav"), 2400)).wasOk());
        processor.launchMode.store (1);
        processor.storeLocalPreset (3);

        EXPECT_TRUE (processor.loadSlot (0, writeRampWav (folder.file ("stranded.wav"), 96000), false).wasOk());
        EXPECT_TRUE (processor.loadKick (writeDcWav (folder.file ("strandedKick.wav"), 4800)).wasOk());
        EXPECT_TRUE (processor.loadSlot (1, writeDcWav (folder.file ("second.wav"), 4800), false).wasOk());
        strandedLoop = ProcessorProbe::samples (processor)[0];
        strandedKick = ProcessorProbe::kick (processor);

        block (1000);
        block (512, { { 3, 0 } });
        for (int i = 0; i < 100 && processor.presetSwitchCounter.load() == 0; ++i)
            block (512);
        processor.clearEditHistory();
    }

    /** One host block with note-ons (note, sample position). */
    void block (int n, std::initializer_list<std::pair<int, int>> notes = {}) { renderBlock (n, notes); }

    juce::File freshWav (const char* name) { return writeDcWav (folder.file (name), 4800); }

    std::weak_ptr<Sample> strandedLoop, strandedKick;
};

// Every operation that takes the bank or the engine lock, each from the state in which a last
// reference waits to be dropped: an edit prepares what it needs before the locks and hands what
// it replaces out after them, or its heap call meets the audio thread's next block.
TEST (LockedEdits, NoOperationMakesAHeapCallUnderTheBankOrEngineLock)
{
    if (! LockedHeapWatch::isAvailable())
        GTEST_SKIP() << "the sanitizers own the lock functions the watch needs";

    using Rig = StrandedLoopRig;
    const struct
    {
        const char* name;
        std::function<void (Rig&)> prepare, operation;
    } cases[] = {
        { "init", {}, [] (Rig& r) { r.processor.resetPattern(); } },
        { "kick load", {}, [] (Rig& r) { EXPECT_TRUE (r.processor.loadKick (r.freshWav ("kick.wav")).wasOk()); } },
        { "kick settings and launch mode",
          {},
          [] (Rig& r)
          {
              r.processor.setKickSettings ({ true, 2, 0.5f, 10.0f, 90.0f, 3.0f });
              r.processor.setLaunchMode (2);
          } },
        { "drop on a row", {}, [] (Rig& r) { EXPECT_TRUE (r.processor.loadSlot (2, r.freshWav ("dropped.wav"), true).wasOk()); } },
        { "replace the playing loop", {}, [] (Rig& r) { EXPECT_TRUE (r.processor.loadSlot (0, r.freshWav ("replacing.wav"), false).wasOk()); } },
        { "add", {}, [] (Rig& r) { r.processor.addBankFile (r.freshWav ("added.wav")); } },
        { "select a slot", {}, [] (Rig& r) { EXPECT_TRUE (r.processor.selectEditedSlot (0).wasOk()); } },
        { "clear the playing slot", {}, [] (Rig& r) { r.processor.clearSlot (0); } },
        { "move a slot", {}, [] (Rig& r) { r.processor.moveSlot (0, 1); } },
        { "slot settings",
          {},
          [] (Rig& r)
          {
              auto& p = r.processor;
              p.setSlotVolume (0, 0.5f);
              p.setSlotPitch (0, 2.0f);
              p.setSlotLoopBars (0, 2);
              p.setSlotPortion (0, 1.0);
              p.setEditedLoopBars (1);
              p.setEditedPortion (0.0);
              p.requantizePortions (8);
              p.setSlotColour (0, 0xff102030);
          } },
        { "lane edits",
          {},
          [] (Rig& r)
          {
              auto& p = r.processor;
              p.setMatrixSlices (32);
              p.setDecaySettings (p.getDecaySettings());
              p.setWorkspaceBars (4);
              p.setTriplet (true);
              p.setStartOffset (3);
              p.commitStartOffset();
              auto lane = p.takeLaneSnapshot();
              lane.editedSteps[0] = 0;
              p.applyLaneSnapshot (lane);
          } },
        { "what the windows read",
          {},
          [] (Rig& r)
          {
              auto& p = r.processor;
              p.lockedStateEdits.fetch_add (1);
              EXPECT_NE (p.getWindowState(), nullptr);
              EXPECT_EQ (p.getSamplePaths().size(), 1);
              EXPECT_NE (p.getActiveSampleInfo().first, nullptr);
              EXPECT_EQ (p.getActiveSample(), p.getActiveSampleInfo().first);
              EXPECT_EQ (p.getSlotVolume (0), p.getSlotSettings (0).volume);
              EXPECT_GE (p.getEditedLoopBars(), 1);
              EXPECT_EQ (p.getSlotColour (0).getAlpha(), 255);
              EXPECT_NE (p.getKickInfo().kick, nullptr);
              EXPECT_GT (p.getSampleMemoryBytes(), 0);
          } },
        { "store a preset over one", {}, [] (Rig& r) { r.processor.storeLocalPreset (3); } },
        { "clear a preset", {}, [] (Rig& r) { r.processor.clearLocalPreset (3); } },
        { "move a preset", {}, [] (Rig& r) { r.processor.moveLocalPreset (3, 7); } },
        { "immediate launch",
          [] (Rig& r) { r.processor.setLaunchMode (0); },
          [] (Rig& r) { EXPECT_TRUE (r.processor.launchLocalPreset (3)); } },
        { "quantised launch", {}, [] (Rig& r) { EXPECT_TRUE (r.processor.launchLocalPreset (3)); } },
        { "quantised switch on the audio thread",
          [] (Rig& r) { EXPECT_TRUE (r.processor.launchLocalPreset (3)); },
          [] (Rig& r)
          {
              for (int i = 0; i < 100 && r.processor.pendingLocalPreset.load() >= 0; ++i)
                  r.block (512);
              EXPECT_EQ (r.processor.pendingLocalPreset.load(), -1);
          } },
        { "MIDI switch", {}, [] (Rig& r) { r.block (512, { { 3, 0 } }); } },
        { "edit step",
          {},
          [] (Rig& r)
          {
              r.processor.beginEditTransaction();
              r.processor.setTempo (97.0);
              r.processor.endEditTransaction();
          } },
        { "undo and redo",
          [] (Rig& r)
          {
              r.processor.beginEditTransaction();
              r.processor.setTempo (97.0);
              r.processor.endEditTransaction();
          },
          [] (Rig& r)
          {
              EXPECT_TRUE (r.processor.undoLastEdit());
              EXPECT_TRUE (r.processor.redoLastEdit());
          } },
        { "host save and restore",
          {},
          [] (Rig& r)
          {
              juce::MemoryBlock state;
              r.processor.getStateInformation (state);
              r.processor.setStateInformation (state.getData(), (int) state.getSize());
          } },
        { "relink",
          {},
          [] (Rig& r)
          {
              const auto path = r.processor.getSamplePaths()[0];
              EXPECT_TRUE (r.processor.relinkFiles ({ { path, juce::File (path) } }).wasOk());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StrandedLoopRig rig;
        ASSERT_EQ (rig.processor.presetSwitchCounter.load(), 1u);
        // The retained set holds the loop as its slot 0's and as its active sample, and the kick.
        const auto& retained = ProcessorProbe::liveRetainedSet (rig.processor);
        ASSERT_EQ (rig.strandedLoop.use_count(), 2);
        ASSERT_EQ (retained.samples[0], rig.strandedLoop.lock());
        ASSERT_EQ (retained.activeSample, rig.strandedLoop.lock());
        ASSERT_EQ (rig.strandedKick.use_count(), 1);
        ASSERT_EQ (retained.kick, rig.strandedKick.lock());

        if (c.prepare)
            c.prepare (rig);

        const LockedHeapWatch watch { &ProcessorProbe::bankLock (rig.processor), &ProcessorProbe::engineLock (rig.processor) };
        c.operation (rig);
        EXPECT_EQ (watch.heapCalls(), 0u) << watch.stacks();
    }
}

// The lock that guards the preset entries is the last one a store or a clear takes after the
// audio thread's: a state write holds it only to copy the entries, documents by reference.
TEST (LockedEdits, AStateWriteCopiesThePresetEntriesWithoutAHeapCallUnderTheirLock)
{
    if (! LockedHeapWatch::isAvailable())
        GTEST_SKIP() << "the sanitizers own the lock functions the watch needs";

    PlayRig rig;
    auto& p = rig.processor;
    p.storeLocalPreset (3);
    p.setTempo (97.0);
    p.storeLocalPreset (40);

    juce::MemoryBlock state;
    {
        const LockedHeapWatch watch { &ProcessorProbe::localPresetsLock (p) };
        p.getStateInformation (state);
        EXPECT_EQ (watch.heapCalls(), 0u) << watch.stacks();
    }

    const auto document = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (document, nullptr);
    const auto* presets = document->getChildByName ("LocalPresets");
    ASSERT_NE (presets, nullptr);
    ASSERT_EQ (presets->getNumChildElements(), 2);
    for (const auto& [slot, tempo] : { std::pair { 0, 120.0 }, std::pair { 1, 97.0 } })
    {
        const auto* stored = presets->getChildElement (slot)->getChildByName ("Kovra");
        ASSERT_NE (stored, nullptr) << slot;
        EXPECT_EQ (stored->getDoubleAttribute ("tempo"), tempo) << slot;
    }
}

// A host may ask for the state on its own thread while the user stores a preset. The state
// write holds the local-presets lock while it copies the entries out; the store waits for it
// only once it holds no lock the audio thread tries, so blocks keep playing meanwhile.
TEST (LockedEdits, AStoreDuringAStateWriteWaitsWithTheAudioThreadsLocksFree)
{
    PlayRig rig;
    auto& p = rig.processor;
    std::atomic<bool> writing { false }, release { false }, stored { false };
    std::thread stateWrite ([&]
    {
        const juce::ScopedLock presets (ProcessorProbe::localPresetsLock (p));
        writing.store (true);
        while (! release.load())
            std::this_thread::yield();
    });
    while (! writing.load())
        std::this_thread::yield();

    std::thread store ([&]
    {
        p.storeLocalPreset (9);
        stored.store (true);
    });

    // Its work under the bank and engine locks ends with preset 9's instance in place.
    const auto instanceBuilt = [&p]
    {
        const juce::ScopedTryLock bank (ProcessorProbe::bankLock (p));
        return bank.isLocked() && ProcessorProbe::localPresetInstances (p)[9] != nullptr;
    };
    const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + 30000.0;
    while (! instanceBuilt() && juce::Time::getMillisecondCounterHiRes() < giveUpAt)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    const bool built = instanceBuilt();
    const auto silenced = p.lockSilencedBlocks.load();
    rig.renderBlock (512);
    const bool storeWaited = ! stored.load();

    release.store (true);
    stateWrite.join();
    store.join();

    EXPECT_TRUE (built) << "the store waited for the state write while holding the bank lock";
    EXPECT_EQ (p.lockSilencedBlocks.load(), silenced) << "a block met the store's locks while it waited";
    EXPECT_TRUE (storeWaited) << "the entry goes in under the local-presets lock";
    EXPECT_TRUE (p.hasLocalPreset (9));
    EXPECT_EQ (p.activeLocalPreset.load(), 9);
}
} // namespace
