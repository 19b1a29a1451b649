/*
 * Checks that ScopeHistory can draw frames from the processor while an audio thread keeps
 * publishing scope blocks and another thread holds the processor's state, bank, engine,
 * local-preset and alias locks. LockHolder takes those locks and keeps them until releaseAndJoin
 * or until 30 s pass. If a draw waited for one of them, the frames could only finish after that
 * timeout, and releaseAndJoin would then return false. The test also checks that blocks were
 * published, that something was drawn, and that not every read was refused.
 */
#include "editor/parts/DisplayCaches.h"
#include "engine/KovraAudioProcessor.h"
#include "tests/support/RendererProbe.h"
#include "tests/support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
/** Holds every processor lock on its own thread until released, as a busy message thread or
    renderer would; anything that waits for one of them meanwhile waits until then. */
class LockHolder
{
public:
    // The lambda captures this, but it only touches mutex, changed and the flags, which are
    // constructed before the thread member because they are declared earlier.
    explicit LockHolder (KovraAudioProcessor& p)
        : thread ([this, &p]
                  {
                      // The five locks are taken in this order on the holder thread. They are
                      // released in reverse when the lambda returns, which happens only after the
                      // wait below ends.
                      const juce::ScopedLock state (ProcessorProbe::stateLock (p)), bank (ProcessorProbe::bankLock (p)), engine (ProcessorProbe::engineLock (p)),
                          presets (ProcessorProbe::localPresetsLock (p)), aliases (ProcessorProbe::aliasesLock (p));
                      // The mutex is taken only after all five processor locks are held, so locked
                      // becomes true only once the processor is fully blocked.
                      std::unique_lock<std::mutex> lock (mutex);
                      locked = true;
                      changed.notify_all();
                      // The wait returns true once release is set and false after 30 s. In both
                      // cases the lambda then ends, and the processor locks are freed.
                      releasedInTime = changed.wait_for (lock, std::chrono::seconds (30), [this] { return release; });
                  })
    {
        std::unique_lock<std::mutex> lock (mutex);
        // The constructor returns only once the holder thread holds every lock, so each frame the
        // test draws runs while they are held.
        changed.wait (lock, [this] { return locked; });
    }

    /** Lets go of the locks; false when they had to be dropped because nobody asked in 30 s. */
    bool releaseAndJoin()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            // Setting the flag under the mutex keeps the waiting predicate from missing it between
            // its check and its sleep.
            release = true;
        }
        changed.notify_all();
        // Joining first makes the read of releasedInTime happen after the holder thread has
        // written it.
        thread.join();
        return releasedInTime;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool locked = false;
    bool release = false;
    bool releasedInTime = false;
    std::thread thread;
};

TEST (ScopeHistoryThreads, FramesReadWhileTheAudioThreadPublishesAndTakeNoLock)
{
    KovraAudioProcessor processor (false);
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
                       {
                           float phase = 0.0f;

                           while (! stop.load())
                           {
                               for (int i = 0; i < 256; ++i)
                               {
                                   // The audio thread writes 256 samples of a 0.8-amplitude sine,
                                   // publishes them as one block and sleeps 1 ms, until stop is
                                   // set.
                                   RendererProbe::pushScopeSample (processor, 0.8f * std::sin (phase));
                                   // Wrapping the phase into [0, 2π) keeps the float from growing,
                                   // which would lose precision in the sine.
                                   phase = std::fmod (phase + 0.05f, juce::MathConstants<float>::twoPi);
                               }

                               RendererProbe::publishScopeBlock (processor, 256);
                               blocks.fetch_add (1);
                               std::this_thread::sleep_for (std::chrono::milliseconds (1));
                           }
                       });

    LockHolder holder (processor);

    ScopeHistory history;
    juce::Image target (juce::Image::ARGB, 400, 150, true);
    const juce::Rectangle<float> bounds { 10.0f, 10.0f, 324.0f, 73.0f };
    const auto colour = juce::Colour::fromHSV (0.55f, 1.0f, 0.9f, 1.0f).withAlpha ((juce::uint8) 0xa6);
    constexpr int frames = 100;

    // 100 frames with 4 ms sleeps take about 0.4 s plus drawing time, far inside the holder's 30
    // s.
    for (int frame = 0; frame < frames; ++frame)
    {
        juce::Graphics g (target);
        history.draw (g, processor, bounds, colour);
        std::this_thread::sleep_for (std::chrono::milliseconds (4));
    }

    // The locks are released before the audio thread is stopped, so publishing goes on under held
    // locks for the whole drawing loop.
    EXPECT_TRUE (holder.releaseAndJoin()) << "a frame waited for a processor lock";
    stop.store (true);
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (history.getDrawnUpTo(), 0u);
    // At least one of the 100 reads was not refused, so frames really read the published data.
    EXPECT_LT (history.getRefusedReadCount(), frames);
}
} // namespace
