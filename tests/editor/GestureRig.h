#pragma once

#include "tests/support/AllocationGuard.h"
#include "tests/support/WindowRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kovra::test
{
/** The main window at its opening size on a processor with a ramp loop in slot 0, so the edited
    slot exists and the file controls act. */
struct EditorRig
{
    explicit EditorRig (std::unique_ptr<KovraAudioProcessor> processorToUse = nullptr)
        : rig (std::move (processorToUse))
    {
        const auto loop = writeRampWav (folder.file ("loop.wav"), 96000);
        EXPECT_TRUE (rig.processor.loadSlot (0, loop, false).wasOk());
        EXPECT_TRUE (rig.processor.activateSlot (0).wasOk());
        rig.processor.prepareToPlay (48000.0, 512);
        rig.show (1200, 830);
        rig.tick();
        rig.processor.clearEditHistory();
    }

    KovraAudioProcessorEditor& editor() { return *rig.editor; }
    KovraAudioProcessor& processor() { return rig.processor; }
    kovra::gesture::Areas areas() { return EditorTestAccess::gestureAreas (editor()); }
    const juce::String& status() { return EditorTestAccess::statusText (editor()); }

    /** The centre of a control in editor coordinates. */
    juce::Point<int> centreOf (juce::Component& c)
    {
        return editor().getLocalArea (&c, c.getLocalBounds()).getCentre();
    }

    juce::Point<int> centreOf (const juce::String& componentID)
    {
        auto* c = rig.find (componentID);
        EXPECT_NE (c, nullptr) << componentID;
        return c != nullptr ? centreOf (*c) : juce::Point<int>();
    }

    /** Moves the pointer with no button held, as the window's mouse events see it. */
    void moveTo (juce::Point<int> p)
    {
        editor().getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p.toFloat(), {},
                                              juce::MouseInputSource::defaultPressure,
                                              juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    std::array<int, kovra::laneSteps> cells()
    {
        std::array<int, kovra::laneSteps> c {};
        for (size_t i = 0; i < c.size(); ++i)
            c[i] = processor().cells[i].load();
        return c;
    }

    std::array<int, kovra::laneFileSteps> fileSteps()
    {
        std::array<int, kovra::laneFileSteps> f {};
        for (size_t i = 0; i < f.size(); ++i)
            f[i] = processor().fileSteps[i].load();
        return f;
    }

    std::array<float, kovra::lanePoints> decayPoints()
    {
        std::array<float, kovra::lanePoints> d {};
        for (size_t i = 0; i < d.size(); ++i)
            d[i] = processor().decayPoints[i].load();
        return d;
    }

    TempFolder folder;
    WindowRig rig;
};

/** Keyboard modifiers as the window sees them with the next mouse events; mouse events take
    their keyboard modifiers from this global, not from the event. */
struct HeldKeys
{
    explicit HeldKeys (int flags) { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (flags); }
    ~HeldKeys() { juce::ModifierKeys::currentModifiers = {}; }
};

/** Renders blocks on a thread of its own, as an audio device does, each under the allocation guard. */
class RenderThread
{
public:
    explicit RenderThread (KovraAudioProcessor& p) : processor (p), thread ([this] { run(); }) {}

    ~RenderThread() { stop(); }

    void stop()
    {
        running.store (false);
        if (thread.joinable())
            thread.join();
    }

    /** Waits until at least samples more have been rendered. */
    void waitFor (juce::int64 samples)
    {
        const auto target = rendered.load() + samples;
        while (rendered.load() < target)
            std::this_thread::yield();
    }

    std::atomic<int> allocatingBlocks { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        while (running.load())
        {
            if (processUnderGuard (processor, buffer, midi) != AllocationCounts {})
                allocatingBlocks.fetch_add (1);
            rendered.fetch_add (512);
        }
    }

    KovraAudioProcessor& processor;
    std::atomic<bool> running { true };
    std::atomic<juce::int64> rendered { 0 };
    std::thread thread;
};
} // namespace kovra::test
