/*
 * Runs the editor inside a real desktop window for tests. A rig owns or builds a processor, builds
 * the editor on it, and puts it inside a Frame component placed on the desktop. It pumps the Linux
 * message loop on the test thread so that timers, repaints and window events run. Mouse and key
 * input go through the frame's peer rather than straight to components, so hit-testing and focus
 * work as they do for a user. close() deletes the editor, then the frame, then dispatches what is
 * due. Helpers find controls by ID, snapshot the editor to a PNG and compare colours channel by
 * channel.
 */
#include "tests/support/WindowRig.h"

namespace juce
{
// The Linux message loop's own dispatcher: one pass over due messages, timers and window events.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace kovra::test
{
// The do-while drains the queue at least once, even for zero milliseconds. Passing true makes the
// inner loop return once nothing is pending instead of blocking. With a duration, each pass sleeps
// 1 ms so that timers not yet due get time to come due.
void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    do
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }

        if (milliseconds > 0)
            juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounterHiRes() < end);
}

// done() is checked before each 5 ms pump and once more at the end, so a condition that turns true
// during the last pump still counts. A zero timeout evaluates done() without pumping at all.
bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;

    while (! done() && juce::Time::getMillisecondCounterHiRes() < end)
        pumpMessages (5);

    return done();
}

namespace
{
/** The desktop window around the editor: it takes the keyboard focus as a top-level window
    does, and keeps the editor's size. */
struct Frame final : juce::Component
{
    // Wanting focus lets the grabKeyboardFocus in show() land on the frame, so a key that no child
    // takes ends at the frame.
    Frame() { setWantsKeyboardFocus (true); }

    // Sizes the frame to the child's right and bottom edges. For the editor at 0,0 and 1200x830,
    // the frame becomes 1200x830 and follows the editor whenever it resizes.
    void childBoundsChanged (juce::Component* child) override { setSize (child->getRight(), child->getBottom()); }
    // show() waits for this count to rise, which proves a paint happened.
    void paintOverChildren (juce::Graphics&) override { ++paints; }

    int paints = 0;
};
} // namespace

// A null argument builds the rig's own processor. processor binds after ownedProcessor because
// ownedProcessor is declared first, so the reference always names the owned object.
WindowRig::WindowRig (std::unique_ptr<KovraAudioProcessor> processorToUse)
    : ownedProcessor (processorToUse != nullptr ? std::move (processorToUse) : std::make_unique<KovraAudioProcessor> (false)),
      processor (*ownedProcessor)
{
}

WindowRig::~WindowRig()
{
    // close() deletes the editor before the frame that holds it and before the processor it was
    // built on.
    close();
}

KovraAudioProcessorEditor& WindowRig::open()
{
    // A second call replaces the editor and deletes the previous one.
    editor = std::make_unique<KovraAudioProcessorEditor> (processor);
    return *editor;
}

void WindowRig::show (int width, int height)
{
    if (editor == nullptr)
        open();

    if (frame == nullptr)
        frame = std::make_unique<Frame>();

    editor->setBounds (0, 0, width, height);
    frame->setSize (width, height);
    frame->addAndMakeVisible (*editor);

    // Only the first show puts the frame on the desktop and takes focus; later calls only resize
    // and repaint.
    if (! frame->isOnDesktop())
    {
        // Style flags 0 ask the framework for no title bar or native decorations, so the frame is
        // a bare window.
        frame->addToDesktop (0);
        frame->setVisible (true);
        // As a window manager gives a new window the focus.
        frame->grabKeyboardFocus();
    }

    // Painted once: the window paints when the framework's repaint comes round, on a loaded
    // machine well after the usual few milliseconds.
    auto& shown = static_cast<Frame&> (*frame);
    // When show() returns, the frame has painted at least once after this call. The wait is up to
    // 10 s for the paint count to rise past this value.
    const int paintsBefore = shown.paints;
    shown.repaint();
    pumpMessages (50);
    pumpMessagesUntil ([&shown, paintsBefore] { return shown.paints > paintsBefore; }, 10000);
}

void WindowRig::close()
{
    editor.reset();
    frame.reset();
    pumpMessages();
}

void WindowRig::tick()
{
    // Calls the editor's timer callback directly through its Timer base, outside the message loop,
    // so a test gets exactly one refresh without waiting. This needs open() first.
    static_cast<juce::Timer&> (*editor).timerCallback();
}

juce::Component* WindowRig::find (const juce::String& componentID) const
{
    // The search is depth-first: each child is checked before its own descendants, so with
    // duplicate IDs the earliest in this order wins. The editor itself is never matched.
    std::function<juce::Component* (juce::Component&)> search = [&] (juce::Component& c) -> juce::Component*
    {
        for (auto* child : c.getChildren())
        {
            if (child->getComponentID() == componentID)
                return child;
            if (auto* found = search (*child))
                return found;
        }
        return nullptr;
    };

    return editor != nullptr ? search (*editor) : nullptr;
}

juce::ComponentPeer& WindowRig::peer() const
{
    // This needs show() first: an editor that is not on the desktop has no peer. The peer returned
    // is the frame's.
    auto* p = editor->getPeer();
    jassert (p != nullptr);
    return *p;
}

void WindowRig::sendMouse (juce::Point<int> position, juce::ModifierKeys mods)
{
    // Positions are relative to the frame's peer, and the editor sits at 0,0 in the frame, so
    // editor coordinates pass through unchanged.
    peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::Time::currentTimeMillis());
}

void WindowRig::mouseDown (juce::Point<int> position, juce::ModifierKeys buttons)
{
    // A move with no buttons comes first, so the peer sees the pointer arrive before the press, as
    // it does with a real mouse.
    sendMouse (position, {});
    heldButtons = buttons;
    sendMouse (position, buttons);
}

void WindowRig::mouseDrag (juce::Point<int> position, juce::ModifierKeys buttons)
{
    sendMouse (position, buttons);
}

void WindowRig::mouseUp (juce::Point<int> position)
{
    // The release keeps any held keyboard modifiers and drops the buttons recorded by mouseDown,
    // so mouseUp should follow a mouseDown.
    sendMouse (position, heldButtons.withoutMouseButtons());
    heldButtons = {};
}

void WindowRig::click (juce::Point<int> position, juce::ModifierKeys buttons)
{
    mouseDown (position, buttons);
    mouseUp (position);
}

bool WindowRig::pressKey (const juce::KeyPress& key)
{
    // Goes through the peer, so the key reaches the focused component first and falls back to the
    // frame. The result says whether any component used it.
    return peer().handleKeyPress (key);
}

juce::Image WindowRig::snapshot() const
{
    // Renders the editor and its children into a new image, independent of what is on screen.
    return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
}

juce::File WindowRig::writeScreenshot (const juce::String& name) const
{
    const auto folder = screenshotFolder();
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    // The old file is deleted because FileOutputStream writes at the end of an existing file.
    file.deleteFile();

    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (snapshot(), out);
    return file;
}

juce::File screenshotFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("screenshots");
}

bool coloursClose (juce::Colour a, juce::Colour b, int tolerance)
{
    // Every channel, alpha included, must lie within tolerance. The casts to int keep differences
    // signed. With tolerance 2, red 16 against 18 passes and 16 against 19 fails.
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
        && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance
        && std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance;
}
} // namespace kovra::test
