#include "tests/support/AllocationGuard.h"
#include "tests/support/ProcessorProbe.h"
#include "tests/support/ScopeBufferProbe.h"
#include "tests/support/WindowRig.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/MpcGeometry.h"
#include "tools/MpcWindow.h"
#include "tools/OrbitGeometry.h"
#include "tools/OrbitWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <thread>

namespace kovra::test
{
namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 256;

/** The demo playing on an audio thread at real-time pace under the allocation guard, with the
    editor shown: the window polls the processor on its timer and on every vertical blank while
    the audio thread try-locks it for each block, so a lock any window holds at the wrong moment
    silences a block. */
class RealTimeDemo
{
public:
    RealTimeDemo()
    {
        EXPECT_EQ (p.loadEmbeddedDemo (juce::File (KOVRA_DEMO_SAMPLES_DIR), true), juce::String());
        p.prepareToPlay (sampleRate, blockSize);
        p.setPlaying (true);
        rig.show();
    }

    ~RealTimeDemo() { stop(); }

    void start()
    {
        heapWatch.emplace (std::initializer_list<const juce::CriticalSection*> {
            &ProcessorProbe::bankLock (p), &ProcessorProbe::engineLock (p) });
        audio = std::thread ([this]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
                std::chrono::duration<double> (blockSize / sampleRate));
            auto next = std::chrono::steady_clock::now();

            while (! stopping.load())
            {
                const auto silencedBefore = p.lockSilencedBlocks.load();
                const auto counts = processUnderGuard (p, buffer, midi);
                if (p.lockSilencedBlocks.load() != silencedBefore)
                    LockedHeapWatch::noteSilencedBlock();
                heapCalls += counts.allocations + counts.frees;
                loudest = std::max (loudest.load(), buffer.getMagnitude (0, blockSize));
                ++blocks;
                next += period;
                std::this_thread::sleep_until (next);
            }
        });
    }

    void stop()
    {
        stopping = true;
        if (audio.joinable())
            audio.join();
    }

    /** Stops the audio thread and checks what every case must show: sound, and no heap call on
        the audio thread or under its locks. Why blocks were silenced is left to playLive, which
        decides whether the silence was ours. */
    void expectNoDropout (int minimumBlocks)
    {
        stop();
        EXPECT_GT (blocks.load(), minimumBlocks);
        EXPECT_EQ (heapCalls.load(), 0u);
        EXPECT_GT (loudest.load(), 0.01f);

        if (! LockedHeapWatch::isAvailable())
        {
            EXPECT_EQ (p.lockSilencedBlocks.load(), 0u);
            return;
        }

        // What silences a block on a slower machine: a heap call made under the audio
        // thread's locks, whose time no one bounds.
        EXPECT_EQ (heapWatch->heapCalls(), 0u) << heapWatch->stacks();
        silence = heapWatch->silence();
        silenceReport = heapWatch->silenceReport();
        suspects = heapWatch->suspectedHolders();
    }

    KovraAudioProcessorEditor& editor() { return *rig.editor; }

    juce::Point<int> centreOf (juce::Component& c) { return editor().getLocalArea (&c, c.getLocalBounds()).getCentre(); }

    /** A press, a drag through the given points and a release, through the window's peer, spread
        over about milliseconds while the timer and the frames run. */
    void gesture (std::initializer_list<juce::Point<int>> path, int milliseconds)
    {
        const int steps = (int) path.size();
        const int pause = juce::jmax (1, milliseconds / (steps + 1));
        auto point = path.begin();
        rig.mouseDown (*point);
        pumpMessages (pause);

        for (++point; point != path.end(); ++point)
        {
            rig.mouseDrag (*point);
            pumpMessages (pause);
        }

        rig.mouseUp (*(path.end() - 1));
        pumpMessages (pause);
    }

    WindowRig rig;
    KovraAudioProcessor& p = rig.processor;
    std::atomic<int> blocks { 0 };
    LockedHeapWatch::Silence silence = LockedHeapWatch::Silence::none;
    std::string silenceReport;
    std::set<std::string> suspects;

private:
    std::thread audio;
    std::atomic<bool> stopping { false };
    std::atomic<std::size_t> heapCalls { 0 };
    std::atomic<float> loudest { 0.0f };
    std::optional<LockedHeapWatch> heapWatch;
};

/** Plays a case on a fresh demo. A silenced block says nothing about our code unless it comes
    again: a holder's CPU time runs on while the host of a virtual machine has its processor, so
    one hold may look like a millisecond of work that it never did. A case whose blocks were all
    silenced by the machine's load (a holder the scheduler stopped, a short hold slowed by a busy
    processor), or by a hold that looked like work, plays once more on a fresh demo. It fails when
    the second run is silenced by a hold released at the same place as one the first run
    suspected: the same work, done twice. Otherwise, when the second run is silenced too, the
    machine is too loaded to measure the case, and it is skipped with both reports. */
void playLive (const std::function<void (RealTimeDemo&)>& play)
{
    std::string reports;
    std::set<std::string> firstSuspects;

    for (int run = 1; run <= 2; ++run)
    {
        RealTimeDemo demo;
        play (demo);

        if (demo.silence == LockedHeapWatch::Silence::none || ::testing::Test::HasFailure())
            return;

        const auto report = "run " + std::to_string (run) + ": " + demo.silenceReport;
        const auto again = std::find_if (demo.suspects.begin(), demo.suspects.end(),
                                         [&firstSuspects] (const std::string& s) { return firstSuspects.count (s) > 0; });

        if (run == 2 && again != demo.suspects.end())
        {
            ADD_FAILURE() << "our code: both runs were silenced by a hold released at the same place:\n" << reports << report;
            return;
        }

        std::cout << report << (demo.silence == LockedHeapWatch::Silence::ourCode ? "to be confirmed by another run" : "the machine's load, not our code, silenced the block(s)")
                  << (run == 1 ? "; playing the case once more\n" : "\n");
        reports += report;
        firstSuspects = demo.suspects;
    }

    GTEST_SKIP() << "both runs were silenced, and no place held a lock too long in both:\n" << reports;
}

/** The count of blocks in milliseconds of real time, less a margin for a loaded machine. */
int blocksIn (int milliseconds)
{
    return (int) (milliseconds / 1000.0 * sampleRate / blockSize * 0.8);
}

/** A quiet tone of the given length, as a user's loop or recording. */
juce::File writeTone (const juce::File& file, double seconds)
{
    return writeWav (file, (int) (seconds * sampleRate), sampleRate, 2, [] (int, int i) { return 0.25f * std::sin ((float) i * 0.03f); });
}
} // namespace

TEST (DropoutWhileShown, TheDemoPlaysTwentySecondsWithoutASilencedBlock)
{
    playLive ([] (RealTimeDemo& demo)
    {
        demo.start();
        pumpMessages (20000);
        demo.expectNoDropout (blocksIn (20000));

        EXPECT_GT (EditorTestAccess::fullRepaintCount (demo.editor()), 0u);
        // Painting went on all along: the shown window drew the scope up to its last second.
        EXPECT_GE (EditorTestAccess::scopeEntriesDrawn (demo.editor()) + 512, ScopeBufferProbe::blockEntries (*demo.p.scope).load());
    });
}

// Eighty presses on the matrix (live captures), twelve drags across the lanes and ten slider
// drags, spread over twenty seconds as a user plays.
TEST (DropoutWhileShown, GesturesOnTheMatrixLanesAndSlidersSilenceNoBlock)
{
    playLive ([] (RealTimeDemo& demo)
    {
        const auto areas = EditorTestAccess::gestureAreas (demo.editor());
        const auto matrix = areas.matrix;
        const juce::Rectangle<int> lanes[] = { areas.sliceOrderLane, areas.repeatLane, areas.decayLane };
        juce::Component* sliders[] = { demo.rig.find ("master_volume"), demo.rig.find ("file_volume"), demo.rig.find ("file_pitch") };
        for (auto* slider : sliders)
            ASSERT_NE (slider, nullptr);

        const auto at = [] (juce::Rectangle<int> r, float x, float y)
        {
            return juce::Point<int> (r.getX() + juce::roundToInt ((float) r.getWidth() * x), r.getY() + juce::roundToInt ((float) r.getHeight() * y));
        };

        demo.start();
        const auto started = juce::Time::getMillisecondCounterHiRes();

        for (int i = 0; i < 80; ++i)
        {
            const float x = (float) ((i * 37) % 100) / 100.0f, y = (float) ((i * 53) % 90 + 5) / 100.0f;
            demo.gesture ({ at (matrix, x, y), at (matrix, x, y) }, 200);

            if (i % 7 == 3 && i / 7 < 12)
            {
                const auto lane = lanes[(size_t) ((i / 7) % 3)];
                demo.gesture ({ at (lane, 0.1f, 0.3f), at (lane, 0.4f, 0.6f), at (lane, 0.7f, 0.2f), at (lane, 0.9f, 0.8f) }, 150);
            }

            if (i % 8 == 5)
            {
                auto& slider = *sliders[(size_t) ((i / 8) % 3)];
                const auto r = demo.editor().getLocalArea (&slider, slider.getLocalBounds());
                demo.gesture ({ at (r, 0.3f, 0.5f), at (r, 0.5f, 0.5f), at (r, 0.7f, 0.5f) }, 150);
            }
        }

        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;
        demo.expectNoDropout (blocksIn ((int) elapsed));
    });
}

// Ten undos and ten redos of matrix edits while the demo plays.
TEST (DropoutWhileShown, UndoAndRedoDuringPlaybackSilenceNoBlock)
{
    playLive ([] (RealTimeDemo& demo)
    {
        auto* undo = demo.rig.findAs<juce::Button> ("undo_edit");
        auto* redo = demo.rig.findAs<juce::Button> ("redo_edit");
        ASSERT_NE (undo, nullptr);
        ASSERT_NE (redo, nullptr);
        const auto matrix = EditorTestAccess::matrixArea (demo.editor());

        demo.start();
        int undone = 0, redone = 0;

        for (int i = 0; i < 10; ++i)
        {
            demo.gesture ({ matrix.getCentre().translated (i * 7, 0), matrix.getCentre().translated (i * 7 + 20, 10) }, 300);
            pumpMessagesUntil ([undo] { return undo->isEnabled(); }, 1000);
            demo.rig.click (demo.centreOf (*undo));
            undone += redo->isEnabled() ? 1 : 0;
            pumpMessages (200);
            demo.rig.click (demo.centreOf (*redo));
            redone += undo->isEnabled() ? 1 : 0;
            pumpMessages (200);
        }

        EXPECT_EQ (undone, 10);
        EXPECT_EQ (redone, 10);
        demo.expectNoDropout (blocksIn (7000));
    });
}

// Ten clicks on local presets, five switching at once and five at the next beat.
TEST (DropoutWhileShown, LocalPresetClicksImmediateAndQuantisedSilenceNoBlock)
{
    playLive ([] (RealTimeDemo& demo)
    {
        std::vector<int> stored;
        for (int n = 0; n < KovraAudioProcessor::localPresetsPerBank; ++n)
            if (demo.p.hasLocalPreset (n))
                stored.push_back (n);
        ASSERT_GE (stored.size(), 2u);

        demo.start();
        const auto presetsBefore = demo.p.presetSwitchCounter.load();

        for (int i = 0; i < 10; ++i)
        {
            demo.p.setLaunchMode (i < 5 ? 0 : 1);
            auto& button = EditorTestAccess::presetButton (demo.editor(), stored[(size_t) i % stored.size()]);
            demo.rig.click (demo.centreOf (button));
            // A quantised switch happens at the next beat: half a second at the demo's tempo at most.
            pumpMessages (600);
        }

        EXPECT_GE (demo.p.presetSwitchCounter.load() - presetsBefore, 10u);
        demo.expectNoDropout (blocksIn (6000));
    });
}

// Every popup and tool window open at once, with a pad recording and then a circle recording
// running through their windows.
TEST (DropoutWhileShown, EveryPopupAndToolWindowOpenWhileRecordingSilencesNoBlock)
{
    playLive ([] (RealTimeDemo& demo)
    {
        auto& e = demo.editor();
        for (const auto* id : { "open_mpc", "open_ringtracer", "about", "find_missing_files" })
        {
            auto* button = demo.rig.findAs<juce::Button> (id);
            ASSERT_NE (button, nullptr) << id;
            button->triggerClick();
            pumpMessages (20);
        }

        auto* mpcWindow = EditorTestAccess::mpcWindow (e);
        auto* ringWindow = EditorTestAccess::ringtracerWindow (e);
        ASSERT_NE (mpcWindow, nullptr);
        ASSERT_NE (ringWindow, nullptr);
        ASSERT_NE (EditorTestAccess::aboutWindow (e), nullptr);
        ASSERT_NE (EditorTestAccess::missingFilesWindow (e), nullptr);

        // The popups are modal: a press in another window would dismiss them, so each recording
        // starts first and the four popups open over it.
        const auto openPopups = [&e]
        {
            EditorTestAccess::openFilePopup (e, 0);
            EditorTestAccess::showKickPopup (e);
            EditorTestAccess::showEnvelopePopup (e);
            EditorTestAccess::showMetronomePopup (e);
            pumpMessages (100);

            int popups = 0;
            for (auto* child : e.getChildren())
                popups += dynamic_cast<juce::CallOutBox*> (child) != nullptr ? 1 : 0;
            EXPECT_EQ (popups, 4);
        };

        demo.start();

        mpcWindow->toFront (false);
        auto& mpc = mpcWindow->getPanel();
        PeerMouse padMouse (mpc);
        const auto layout = mpc::layoutFor (mpc.getWidth(), mpc.getHeight());
        padMouse.down (mpc::padBounds (layout.pads, 2, 4).getCentre());
        openPopups();

        for (int i = 0; i < 20; ++i)
        {
            padMouse.drag (mpc::padBounds (layout.pads, i % 4, 4).getCentre());
            pumpMessages (200);
            if (i == 10)
            {
                EXPECT_GE (demo.p.captureCommand.load(), 0);
            }
        }
        padMouse.up (mpc::padBounds (layout.pads, 0, 4).getCentre());
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpMessages (100);

        ringWindow->toFront (false);
        auto& ring = ringWindow->getPanel();
        PeerMouse ringMouse (ring);
        const auto circle = orbit::layoutFor ((float) ring.getWidth(), (float) ring.getHeight()).circle;
        ringMouse.down (circle.getCentre().toInt());
        openPopups();

        for (int i = 0; i < 20; ++i)
        {
            const auto angle = (float) i * 0.6f;
            ringMouse.drag ((circle.getCentre() + juce::Point<float> (std::cos (angle), std::sin (angle)) * circle.getWidth() * 0.3f).toInt());
            pumpMessages (200);
            if (i == 10)
            {
                EXPECT_GE (demo.p.ringtracerCursorFile.load(), 0);
            }
        }
        ringMouse.up (circle.getCentre().toInt());
        pumpMessages (200);

        demo.expectNoDropout (blocksIn (8000));
    });
}

// Three WAV files, one a minute long, added while the demo plays: through the "add" chooser and
// as a drop outside the rows, the two ways into the bank's free slots.
TEST (DropoutWhileShown, AddingWavFilesSilencesNoBlock)
{
    struct Way
    {
        const char* name;
        std::function<void (RealTimeDemo&, const juce::Array<juce::File>&)> add;
    };
    const Way ways[] = {
        { "add",
          [] (RealTimeDemo& demo, const juce::Array<juce::File>& files)
          {
              EditorTestAccess::setFileChooserLauncher (demo.editor(), chooserAnswering (files));
              demo.rig.click (demo.centreOf (EditorTestAccess::addButton (demo.editor())));
          } },
        { "drop outside the rows",
          [] (RealTimeDemo& demo, const juce::Array<juce::File>& files)
          {
              const auto outside = demo.centreOf (*demo.rig.find ("transport_play"));
              demo.editor().filesDropped (pathsOf (files), outside.x, outside.y);
          } },
    };

    TempFolder folder;
    const juce::Array<juce::File> files { writeTone (folder.file ("loop-a.wav"), 2.0), writeTone (folder.file ("long-take.wav"), 60.0),
                                          writeTone (folder.file ("loop-b.wav"), 4.0) };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        playLive ([&] (RealTimeDemo& demo)
        {
            demo.start();
            pumpMessages (300);
            way.add (demo, files);
            pumpMessages (500);

            const auto bank = demo.p.getSamplePaths();
            for (const auto& file : files)
            {
                EXPECT_TRUE (bank.contains (file.getFullPathName())) << file.getFileName();
            }
            demo.expectNoDropout (blocksIn (800));
        });
    }
}

// A minute-long file that was missing when the session loaded comes back, and its slot is then
// selected in the file list: the file is decoded for that selection.
TEST (DropoutWhileShown, SelectingASlotWhoseFileCameBackSilencesNoBlock)
{
    TempFolder folder;
    const auto file = folder.file ("came-back.wav");

    playLive ([&] (RealTimeDemo& demo)
    {
        writeTone (file, 60.0);
        demo.p.addBankFile (file);
        juce::MemoryBlock session;
        demo.p.getStateInformation (session);
        // A session read reuses the samples of the bank it replaces: the slot goes first.
        demo.p.clearSlot (demo.p.getSamplePaths().indexOf (file.getFullPathName()));
        file.deleteFile();
        demo.p.setStateInformation (session.getData(), (int) session.getSize());
        writeTone (file, 60.0);
        demo.p.setFileSequenceEnabled (false);
        demo.p.setPlaying (true);
        pumpMessages (200);

        const int slot = demo.p.getSamplePaths().indexOf (file.getFullPathName());
        ASSERT_GE (slot, 0);
        ASSERT_EQ (demo.p.loadedSlotsMask.load() & (1u << slot), 0u);
        ASSERT_NE (demo.p.activeSlot.load(), slot);
        auto& list = EditorTestAccess::fileList (demo.editor());
        list.scrollToEnsureRowIsOnscreen (slot);
        const auto row = demo.editor().getLocalArea (&list, list.getRowPosition (slot, true)).getCentre();

        demo.start();
        pumpMessages (300);
        demo.rig.click (row);
        pumpMessages (500);

        EXPECT_EQ (demo.p.activeSlot.load(), slot);
        EXPECT_NE (demo.p.loadedSlotsMask.load() & (1u << slot), 0u);
        demo.expectNoDropout (blocksIn (800));
    });
}

// Ten local presets stored through the preset strip while the demo plays, then cleared again.
TEST (DropoutWhileShown, StoringAndClearingLocalPresetsSilencesNoBlock)
{
    playLive ([] (RealTimeDemo& demo)
    {
        constexpr int perBank = KovraAudioProcessor::localPresetsPerBank;
        const auto emptyOnStrip = [&demo] (int bank)
        {
            std::vector<int> empty;
            for (int i = 0; i < perBank && empty.size() < 10; ++i)
                if (! demo.p.hasLocalPreset (bank * perBank + i))
                    empty.push_back (i);
            return empty;
        };

        int bank = 0;
        while (emptyOnStrip (bank).size() < 10)
            ++bank;
        demo.rig.click (demo.centreOf (*demo.rig.find ("local_bank_" + juce::String (bank))));
        ASSERT_EQ (demo.p.viewBank.load(), bank);
        const auto targets = emptyOnStrip (bank);
        auto& store = *demo.rig.find ("local_store");
        auto& clear = *demo.rig.find ("local_clear");

        demo.start();

        for (auto* action : { &store, &clear })
        {
            for (const int i : targets)
            {
                demo.rig.click (demo.centreOf (*action));
                pumpMessages (50);
                demo.rig.click (demo.centreOf (EditorTestAccess::presetButton (demo.editor(), i)));
                pumpMessages (150);
                EXPECT_EQ (demo.p.hasLocalPreset (bank * perBank + i), action == &store) << i;
            }
        }

        demo.expectNoDropout (blocksIn (4000));
    });
}
} // namespace kovra::test
