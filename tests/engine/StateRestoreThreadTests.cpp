#include "engine/KovraAudioProcessor.h"
#include "tests/support/Fixtures.h"
#include "tests/support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
using kovra::test::TempFolder;
using kovra::test::writeRampWav;
} // namespace

// A host restores a state on a thread of its own while the message thread stores presets,
// selects a slot and counts the decoded audio. The restore replaces the preset instances and
// the read's decoded files; nothing here may read either while it does. ThreadSanitizer
// reports any such read; without it, the test shows that every operation still works.
// The presets' files are not in the live bank, which names only a missing file: a store then
// shares no sample with the restore, whose reference counts would otherwise order the two
// threads' steps and hide an unlocked read from the sanitizer.
// A selection looks the missing file up among the files a read under way has decoded; outside
// a relink that map is empty, and a restore's swap of two empty maps writes nothing a lookup
// reads. So the selection is also made while the session holds files a relink decoded, which
// the next restore takes over: its swap empties the live map, and its read frees the entries.
TEST (StateRestoreThread, ARestoreOnAHostThreadRacesNoPresetStoreOrSlotSelection)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    ASSERT_TRUE (p.loadSlot (0, writeRampWav (temp.file ("a.wav"), 64, 1000.0, 1), false).wasOk());
    ASSERT_TRUE (p.loadSlot (1, writeRampWav (temp.file ("b.wav"), 64, 1000.0, 1), false).wasOk());
    for (int n = 0; n < 4; ++n)
        p.storeLocalPreset (n);
    p.clearSlot (0);
    p.clearSlot (1);
    p.addBankFile (temp.file ("missing.wav"));

    juce::MemoryBlock saved;
    p.getStateInformation (saved);

    constexpr int minimumRestores = 3;
    std::atomic<bool> messageThreadDone { false };
    std::atomic<int> restores { 0 };

    std::thread host ([&]
    {
        while (! messageThreadDone.load() || restores.load() < minimumRestores)
        {
            p.setStateInformation (saved.getData(), (int) saved.getSize());
            restores.fetch_add (1);
        }
    });

    // Each operation runs on its own while at least two restores complete, so that a read it
    // makes without the state lock meets a restore with no step of its own between them.
    const auto selectMissing = [&p] { EXPECT_EQ (p.selectEditedSlot (0).getErrorMessage(), "File missing or unreadable."); };
    const auto missingPath = temp.file ("missing.wav").getFullPathName().toStdString();
    int relinkedAtRestore = -1;

    const std::pair<const char*, std::function<void (int)>> operations[] = {
        { "store a preset", [&p] (int i) { p.storeLocalPreset (i % 4); } },
        { "select the slot whose file is missing", [&] (int) { selectMissing(); } },
        { "select it while a relink's decoded files wait for the read",
          [&] (int)
          {
              // Filled again only once a restore has taken the last files, so that most lookups
              // follow that restore's swap with no step of this thread's under the state lock
              // between them. The key is a string of its own and the entry holds no sample: a
              // reference count shared with the restore would order the two threads.
              if (const int seen = restores.load(); seen != relinkedAtRestore)
              {
                  relinkedAtRestore = seen;
                  const juce::ScopedLock state (ProcessorProbe::stateLock (p));
                  ProcessorProbe::decodedForRead (p).insert_or_assign (juce::String (missingPath), SamplePtr());
              }
              selectMissing();
          } },
        { "count the decoded audio", [&p] (int) { p.getSampleMemoryBytes(); } },
    };

    for (const auto& [what, operation] : operations)
    {
        SCOPED_TRACE (what);
        const int restoresBefore = restores.load();
        for (int i = 0; i < 20 || restores.load() < restoresBefore + 2; ++i)
            operation (i);
    }

    messageThreadDone.store (true);
    host.join();

    // The last restore put back the presets with their audio.
    EXPECT_GE (restores.load(), minimumRestores);
    for (int n = 0; n < 4; ++n)
        EXPECT_TRUE (p.hasLocalPreset (n)) << n;
    EXPECT_EQ (p.getSampleMemoryBytes(), 2 * 64 * (juce::int64) sizeof (float));
    EXPECT_EQ (p.getSamplePaths(), juce::StringArray (temp.file ("missing.wav").getFullPathName(), ""));
}
