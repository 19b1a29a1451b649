#include "engine/KovraAudioProcessor.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using kovra::test::TempFolder;
using kovra::test::writeRampWav;
} // namespace

// A host restores a state on a thread of its own while the message thread stores presets,
// selects slots (slot 2's file is missing, so selecting it looks for the file among those a
// read decoded) and counts the decoded audio. The restore replaces the preset instances and
// the read's decoded files; nothing here may read either while it does. ThreadSanitizer
// reports any such read; without it, the test shows that every operation still works.
TEST (StateRestoreThread, ARestoreOnAHostThreadRacesNoPresetStoreOrSlotSelection)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    ASSERT_TRUE (p.loadSlot (0, writeRampWav (temp.file ("a.wav"), 64, 1000.0, 1), false).wasOk());
    ASSERT_TRUE (p.loadSlot (1, writeRampWav (temp.file ("b.wav"), 64, 1000.0, 1), false).wasOk());
    p.addBankFile (temp.file ("missing.wav"));
    for (int n = 0; n < 4; ++n)
        p.storeLocalPreset (n);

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

    for (int i = 0; i < 40; ++i)
    {
        p.storeLocalPreset (i % 4);
        const int slot = i % 3;
        EXPECT_EQ (p.selectEditedSlot (slot).getErrorMessage(), slot == 2 ? "File missing or unreadable." : "");
        EXPECT_GT (p.getSampleMemoryBytes(), 0);
    }

    messageThreadDone.store (true);
    host.join();

    EXPECT_GE (restores.load(), minimumRestores);
    for (int n = 0; n < 4; ++n)
        EXPECT_TRUE (p.hasLocalPreset (n)) << n;
    EXPECT_EQ (p.getSamplePaths().size(), 3);
}
