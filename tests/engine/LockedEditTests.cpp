#include "tests/support/AllocationGuard.h"
#include "tests/support/PlayRig.h"
#include "tests/support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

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
//==============================================================================
/** True while the thread sleeps in the kernel for the lock, that is in a futex wait on the
    mutex that a juce::CriticalSection holds as its only member. */
bool waitsFor (long thread, const juce::CriticalSection& lock)
{
    std::ifstream call ("/proc/self/task/" + std::to_string (thread) + "/syscall");
    long number = -1;
    std::string address;
    call >> number >> address;
    return number == SYS_futex && std::stoull (address, nullptr, 16) == (std::uintptr_t) &lock;
}

/** Runs an operation on a thread of its own while this thread holds the state lock whenever
    the operation is not waiting for it: from before the operation starts, and again as soon as
    the operation is through each of the sections that come before the one checked. During the
    hold that covers the checked section, what that section changes must not change: the
    operation has to wait for the lock there. Everything here waits on events, with a deadline
    only against a hang: a loaded machine that lets the operation through its earlier section
    late only makes the hold begin after the checked section, which then shows nothing. */
class StateLockHolder
{
public:
    StateLockHolder (KovraAudioProcessor& processor, std::function<void()> operation)
        : lock (ProcessorProbe::stateLock (processor))
    {
        lock.enter();
        worker = std::thread ([this, op = std::move (operation)]
        {
            thread.store ((long) ::syscall (SYS_gettid));
            while (! go.load())
                std::this_thread::yield();
            op();
            done.store (true);
        });
    }

    ~StateLockHolder()
    {
        go.store (true);
        if (held)
            lock.exit();
        worker.join();
    }

    /** Lets the operation through one section under the lock and takes the lock back after it. */
    void letThroughOneSection()
    {
        go.store (true);
        if (! untilWaitingOrDone ({}))
            return;
        lock.exit();
        held = false;
        // Taken back only once the operation is not waiting for it any more: a try that comes
        // first, while the operation is still waking, hands the lock straight back.
        until ([this]
        {
            if (! lock.tryEnter())
                return false;
            if (waitsFor (thread.load(), lock))
            {
                lock.exit();
                return false;
            }
            return (held = true);
        });
    }

    /** Holds the lock until the operation waits for it or ends; whether the value changed meanwhile. */
    bool changesWhileHeld (const std::function<std::uintptr_t()>& value)
    {
        if (! held)
            return false;
        const auto before = value();
        go.store (true);
        untilWaitingOrDone ([&] { return value() != before; });
        return value() != before;
    }

    bool timedOut = false;

private:
    bool untilWaitingOrDone (const std::function<bool()>& changed)
    {
        until ([&] { return waitsFor (thread.load(), lock) || (changed && changed()); });
        return ! done.load() && ! timedOut;
    }

    void until (const std::function<bool()>& condition)
    {
        const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + 60000.0;
        while (! condition() && ! done.load())
        {
            if (juce::Time::getMillisecondCounterHiRes() > giveUpAt)
            {
                timedOut = true;
                return;
            }
            std::this_thread::yield();
        }
    }

    const juce::CriticalSection& lock;
    std::atomic<long> thread { 0 };
    std::atomic<bool> go { false }, done { false };
    bool held = true;
    std::thread worker;
};

// A state restored on a host's thread replaces the preset instances, the partner's and the files
// a read decoded, under the state lock. So every other operation that swaps an instance, or looks
// a file up among a read's, holds that lock to do it, and waits for it while another thread has
// it. A store takes the lock once before, to gather the samples the instance may share.
TEST (LockedEdits, SwappingAPresetInstanceOrLookingUpAReadsFileWaitsForTheStateLock)
{
    using Instance = const KovraAudioProcessor*;
    struct Case
    {
        const char* name;
        std::function<void (KovraAudioProcessor&)> prepare, operation;
        int sectionsBefore;
        std::function<std::uintptr_t (KovraAudioProcessor&)> changed;
    };

    const auto instance = [] (int n)
    {
        return [n] (KovraAudioProcessor& p)
        {
            const juce::ScopedLock bank (ProcessorProbe::bankLock (p));
            return (std::uintptr_t) (Instance) ProcessorProbe::localPresetInstances (p)[(size_t) n].get();
        };
    };
    std::atomic<int> decodes { 0 };

    const Case cases[] = {
        { "clear a preset", [] (KovraAudioProcessor& p) { p.storeLocalPreset (3); },
          [] (KovraAudioProcessor& p) { p.clearLocalPreset (3); }, 0, instance (3) },
        { "store a preset", {}, [] (KovraAudioProcessor& p) { p.storeLocalPreset (5); }, 1, instance (5) },
        { "launch a preset at the next beat",
          [] (KovraAudioProcessor& p)
          {
              p.storeLocalPreset (3);
              p.setLaunchMode (1);
              p.setPlaying (true);
          },
          [] (KovraAudioProcessor& p) { EXPECT_TRUE (p.launchLocalPreset (3)); }, 0,
          [] (KovraAudioProcessor& p)
          {
              const juce::ScopedLock bank (ProcessorProbe::bankLock (p));
              return (std::uintptr_t) (Instance) ProcessorProbe::partnerInstance (p).get();
          } },
        // Slot 1 names a file that is missing: the look-up comes before its decode.
        { "select a slot whose file is not decoded",
          [&decodes] (KovraAudioProcessor& p)
          {
              p.addBankFile (juce::File ("/nonexistent/kovra/missing.wav"));
              ProcessorProbe::slotFileDecoder (p) = [&decodes] (const juce::File&)
              {
                  decodes.fetch_add (1);
                  return SamplePtr();
              };
          },
          [] (KovraAudioProcessor& p) { EXPECT_EQ (p.activateSlot (1).getErrorMessage(), "File missing or unreadable."); }, 0,
          [&decodes] (KovraAudioProcessor&) { return (std::uintptr_t) decodes.load(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlayRig rig;
        auto& p = rig.processor;
        if (c.prepare)
            c.prepare (p);

        StateLockHolder holder (p, [&] { c.operation (p); });
        for (int i = 0; i < c.sectionsBefore; ++i)
            holder.letThroughOneSection();

        EXPECT_FALSE (holder.changesWhileHeld ([&] { return c.changed (p); }))
            << "done while another thread held the state lock";
        EXPECT_FALSE (holder.timedOut);
    }
}
} // namespace
