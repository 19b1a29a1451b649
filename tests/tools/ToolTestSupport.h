#pragma once

#include "engine/KovraAudioProcessor.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/WindowRig.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <vector>
#include <thread>

namespace kovra::test
{
/** Mouse events sent through a component's window peer, so that the framework records the
    held button as it does for a user's press (gesture timers check it). */
class PeerMouse
{
public:
    explicit PeerMouse (juce::Component& targetComponent) : target (targetComponent) {}

    void move (juce::Point<int> p) { send (p, {}); }
    void down (juce::Point<int> p, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        send (p, {});
        held = buttons;
        send (p, buttons);
    }
    void drag (juce::Point<int> p) { send (p, held); }
    void up (juce::Point<int> p)
    {
        send (p, held.withoutMouseButtons());
        held = {};
    }

private:
    void send (juce::Point<int> p, juce::ModifierKeys mods)
    {
        auto* peer = target.getPeer();
        const auto inPeer = peer->getComponent().getLocalPoint (&target, p);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer.toFloat(), mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    juce::Component& target;
    juce::ModifierKeys held;
};

/** Renders the processor on a thread of its own, much faster than real time, like an audio
    device that never waits; every block runs under the allocation guard. */
class RenderThread
{
public:
    explicit RenderThread (juce::AudioProcessor& p) : processor (p)
    {
        worker = std::thread ([this]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            while (! stop.load())
            {
                if (processUnderGuard (processor, buffer, midi) != AllocationCounts {})
                    allocatingBlocks.fetch_add (1);
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        });
    }

    ~RenderThread()
    {
        stop.store (true);
        worker.join();
    }

    std::atomic<int> allocatingBlocks { 0 };

private:
    juce::AudioProcessor& processor;
    std::atomic<bool> stop { false };
    std::thread worker;
};
/** Installs a recorder of the areas the panel asks to repaint, as its cached image, which the
    panel owns from then on; it starts empty. */
inline RepaintRecorder& recordRepaints (juce::Component& panel)
{
    auto* recorder = new RepaintRecorder();
    recorder->bounds = panel.getLocalBounds();
    panel.setCachedComponentImage (recorder);
    recorder->areas.clear(); // installing it repaints the whole panel once
    return *recorder;
}

/** What the screen shows of a panel: its window's kept image of it, painted anew only where
    the panel asked for a repaint since. */
inline juce::Image screenOf (juce::Component& panel)
{
    return panel.getParentComponent()->createComponentSnapshot (panel.getBounds());
}

/** The panel as a repaint of the whole of it draws it now. */
inline juce::Image freshPaintOf (juce::Component& panel)
{
    return panel.createComponentSnapshot (panel.getLocalBounds());
}

/** Where two images of one size differ; empty when they are the same. A clipped repaint may
    round an anti-aliased edge one step apart from a whole one; stale content differs by far more. */
inline juce::Rectangle<int> differingArea (const juce::Image& a, const juce::Image& b)
{
    juce::Rectangle<int> area;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! coloursClose (a.getPixelAt (x, y), b.getPixelAt (x, y), 2))
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
    return area;
}
/** The window shows the panel as a repaint of the whole of it draws it now. */
inline bool showsFreshPaint (juce::Component& panel)
{
    return differingArea (screenOf (panel), freshPaintOf (panel)).isEmpty();
}

/** Dispatches messages until one look finds the window showing what a whole repaint shows, and
    returns where the last look found the two different: empty once one look found them alike.
    A fading trail looks different a moment later without any frame, and the window keeps what
    a look had it draw until the next frame: a second look, with no frame between, would compare
    that picture against one drawn later, which a loaded machine's slow look makes differ. So a
    look that found the window caught up is never taken back. */
inline juce::Rectangle<int> staleAfterFrames (juce::Component& panel)
{
    juce::Rectangle<int> stale;
    bool caughtUp = false;
    pumpMessagesUntil ([&panel, &stale, &caughtUp]
    {
        if (! caughtUp)
        {
            stale = differingArea (screenOf (panel), freshPaintOf (panel));
            caughtUp = stale.isEmpty();
        }
        return caughtUp;
    });
    return stale;
}

/** Makes a change that the panel is not told of, with the window caught up with the panel, and
    expects the window to show it once the panel's frames have run: a frame that repaints less
    than the change touched leaves part of it stale on screen for good. */
inline void expectFramesShow (juce::Component& panel, const std::function<void()>& change)
{
    const auto before = freshPaintOf (panel);
    change();
    ASSERT_FALSE (differingArea (freshPaintOf (panel), before).isEmpty()) << "the change shows";

    const auto stale = staleAfterFrames (panel);
    EXPECT_TRUE (stale.isEmpty()) << "stale on screen: " << stale.toString();
}

/** A copy of a frame with one change made to it. */
template <class Frame, class Change>
Frame changed (Frame frame, Change&& change)
{
    change (frame);
    return frame;
}

/** Expects a frame to repaint exactly the areas its change touched: less leaves stale content
    on screen, more paints what did not change. */
inline void expectRepaints (const juce::RectangleList<int>& parts, const std::vector<juce::Rectangle<int>>& areas, const char* change)
{
    juce::RectangleList<int> expected;
    for (const auto& r : areas)
        expected.add (r);

    auto stale = expected;
    stale.subtract (parts);
    auto extra = parts;
    extra.subtract (expected);
    EXPECT_TRUE (stale.isEmpty()) << change << ": stale where " << stale.getBounds().toString() << " is not repainted";
    EXPECT_TRUE (extra.isEmpty()) << change << ": repaints " << extra.getBounds().toString() << " beyond what changed";
}
} // namespace kovra::test
