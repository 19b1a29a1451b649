#include "tests/editor/PopupRig.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace kovra::test;
using Access = EditorTestAccess;

namespace
{
// A call-out box ignores a dismissal in its first 200 ms; the typing waits as a user would.
constexpr int settleMilliseconds = 260;

const juce::KeyPress spaceKey (juce::KeyPress::spaceKey);
const juce::KeyPress rightKey (juce::KeyPress::rightKey);

/** The window of the standalone program, where Space is the window's own key. */
struct StandaloneRig : BankRig
{
    StandaloneRig() : BankRig ((juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone), 2))
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }

    /** Space and Right through the window's peer reach the window's keys. */
    void expectKeysWork()
    {
        const int offset = processor().startOffset.load();
        rig.pressKey (rightKey);
        EXPECT_EQ (processor().startOffset.load(), offset + 1) << "Right moves the start";
        rig.pressKey (spaceKey);
        EXPECT_TRUE (processor().playing.load()) << "Space starts playback";
        processor().playing.store (false);
    }
};

/** A dialog window of its own on the desktop, modal, its text field holding the focus; Return
    in the field closes it and runs closed. As the framework's file dialog and the standalone
    program's settings window behave. */
class Dialog final : public juce::Component
{
public:
    explicit Dialog (std::function<void()> closedToUse) : closed (std::move (closedToUse))
    {
        setBounds (300, 200, 320, 60);
        field.setBounds (10, 10, 300, 40);
        addAndMakeVisible (field);
        field.onReturnKey = [this]
        {
            exitModalState (1);
            juce::MessageManager::callAsync ([this]
            {
                auto done = closed;
                delete this;
                done();
            });
        };
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
        enterModalState (true);
        field.grabKeyboardFocus();
    }

    juce::TextEditor field;

private:
    std::function<void()> closed;
};

/** A window of another program: its own connection to the display, a plain X window that takes
    the input focus as a click into it would (no window manager runs), and the display's own key
    presses (the XTest extension), which the server sends to whichever window holds the focus.
    Declared by hand, as the X headers' macros clash with the framework's names. */
class OtherProgramWindow
{
public:
    OtherProgramWindow()
    {
        x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        xtst = dlopen ("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (x11 == nullptr || xtst == nullptr || (display = symbol<void* (const char*)> (x11, "XOpenDisplay") (nullptr)) == nullptr)
            return;

        const auto root = symbol<unsigned long (void*)> (x11, "XDefaultRootWindow") (display);
        window = symbol<unsigned long (void*, unsigned long, int, int, unsigned, unsigned, unsigned, unsigned long, unsigned long)> (
            x11, "XCreateSimpleWindow") (display, root, 40, 40, 200, 120, 0, 0, 0xffffff);
        symbol<int (void*, unsigned long, long)> (x11, "XSelectInput") (display, window, keyPressMask);
        symbol<int (void*, unsigned long)> (x11, "XMapWindow") (display, window);
        sync();
    }

    ~OtherProgramWindow()
    {
        if (display != nullptr)
        {
            symbol<int (void*, unsigned long)> (x11, "XDestroyWindow") (display, window);
            symbol<int (void*)> (x11, "XCloseDisplay") (display);
        }
        if (xtst != nullptr)
            dlclose (xtst);
        if (x11 != nullptr)
            dlclose (x11);
    }

    bool isOpen() const { return display != nullptr && window != 0; }

    /** Gives the input focus to window (this one, or one of ours by its native handle). */
    void focus (unsigned long target)
    {
        symbol<int (void*, unsigned long, int, unsigned long)> (x11, "XSetInputFocus") (display, target, revertToParent, currentTime);
        sync();
    }
    void takeFocus() { focus (window); }

    /** Moves a window of the display (ours, by its native handle) as a window manager would. */
    void move (unsigned long target, int x, int y)
    {
        symbol<int (void*, unsigned long, int, int)> (x11, "XMoveWindow") (display, target, x, y);
        sync();
    }

    unsigned long focusedWindow()
    {
        unsigned long focused = 0;
        int revert = 0;
        symbol<int (void*, unsigned long*, int*)> (x11, "XGetInputFocus") (display, &focused, &revert);
        return focused;
    }

    /** Space pressed and released on the display's keyboard. */
    void pressSpace() { press (spaceKeysym); }

    /** Whether a key press reached this window since the last call. */
    bool receivedKeyPress()
    {
        long event[24] {}; // an XEvent
        return symbol<int (void*, unsigned long, int, void*)> (x11, "XCheckTypedWindowEvent") (display, window, keyPressType, event) != 0;
    }

    unsigned long window = 0;

private:
    template <typename Signature>
    static Signature* symbol (void* library, const char* name)
    {
        return reinterpret_cast<Signature*> (dlsym (library, name));
    }

    void sync() { symbol<int (void*, int)> (x11, "XSync") (display, 0); }

    void press (unsigned long keysym)
    {
        const auto keycode = symbol<unsigned char (void*, unsigned long)> (x11, "XKeysymToKeycode") (display, keysym);
        const auto fake = symbol<int (void*, unsigned, int, unsigned long)> (xtst, "XTestFakeKeyEvent");
        fake (display, keycode, 1, 0);
        fake (display, keycode, 0, 0);
        sync();
    }

    static constexpr long keyPressMask = 1L << 0;
    static constexpr int keyPressType = 2, revertToParent = 2;
    static constexpr unsigned long currentTime = 0, spaceKeysym = 0x20;

    void* x11 = nullptr;
    void* xtst = nullptr;
    void* display = nullptr;
};

/** Return in the open dialog's name field, through the dialog's own peer; then the window
    manager gives the main window the focus back, as it does when a dialog window goes away. */
void closeWithReturn (Dialog*& dialog, StandaloneRig& r)
{
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (dialog->field.hasKeyboardFocus (false));
    auto* peer = dialog->getPeer();
    for (const auto c : juce::String ("a.wav"))
        peer->handleKeyPress (juce::KeyPress ((int) c, {}, c));
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessagesUntil ([&dialog] { return dialog == nullptr; });
    ASSERT_EQ (dialog, nullptr);

    r.editor().getPeer()->handleFocusGain();
    pumpMessages (20);
}
} // namespace

// Space, Ctrl+Z and the arrows did nothing after a value typed into a popup's box and Escape,
// until the user clicked into the window.
TEST (FocusReturn, AfterAValueTypedIntoAPopupsBoxAndEscapeTheWindowsKeysWork)
{
    struct Case
    {
        const char* box;
        std::function<void (KovraAudioProcessorEditor&)> show;
        int slider;
    };

    const auto kick = [] (KovraAudioProcessorEditor& e) { Access::showKickPopup (e); };
    const auto envelope = [] (KovraAudioProcessorEditor& e) { Access::showEnvelopePopup (e); };
    const auto file = [] (KovraAudioProcessorEditor& e) { Access::openFilePopup (e, 1); };
    const Case cases[] = {
        { "kick volume", kick, 0 },        { "kick in", kick, 1 },        { "kick out", kick, 2 },
        { "kick pitch", kick, 3 },         { "attack", envelope, 0 },     { "release", envelope, 1 },
        { "sustain", envelope, 2 },        { "min decay", envelope, 3 },  { "max decay", envelope, 4 },
        { "file volume", file, 0 },        { "file pitch", file, 1 },
        { "metronome", [] (KovraAudioProcessorEditor& e) { Access::showMetronomePopup (e); }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.box);
        StandaloneRig r;
        c.show (r.editor());
        pumpMessages (settleMilliseconds);
        auto* box = findInside<juce::CallOutBox> (r.editor());
        ASSERT_NE (box, nullptr);

        int index = c.slider;
        juce::Slider* slider = nullptr;
        for (auto* child : box->getChildren().getFirst()->getChildren())
            if (auto* s = dynamic_cast<juce::Slider*> (child); s != nullptr && index-- == 0)
                slider = s;
        ASSERT_NE (slider, nullptr);

        typeInto (*slider, "3");
        r.rig.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_TRUE (pumpMessagesUntil ([&r] { return findInside<juce::CallOutBox> (r.editor()) == nullptr; }));
        pumpMessages (20);

        r.expectKeysWork();
    }
}

// The same after a file dialog closed with Return in its name field, and after a dialog that
// the window did not open itself (the standalone program's settings) closed.
TEST (FocusReturn, AfterADialogClosesWithReturnTheWindowsKeysWork)
{
    {
        SCOPED_TRACE ("the add chooser");
        StandaloneRig r;
        Dialog* dialog = nullptr;
        const auto loop = r.wav ("added.wav");
        Access::setFileChooserLauncher (r.editor(), [&dialog, loop] (juce::FileChooser&, const juce::File&, int,
                                                                     std::function<void (const juce::Array<juce::File>&)> done)
        {
            dialog = new Dialog ([&dialog, loop, done] { dialog = nullptr; done ({ loop }); });
        });

        r.rig.click (r.centreOf (Access::addButton (r.editor())));
        pumpMessages (20);
        closeWithReturn (dialog, r);

        EXPECT_TRUE (r.pathOf (2).endsWith ("added.wav")) << "the chooser's answer arrived";
        r.expectKeysWork();
    }
    {
        SCOPED_TRACE ("a dialog of the program around the window");
        StandaloneRig r;
        r.editor().grabKeyboardFocus();
        Dialog* dialog = nullptr;
        dialog = new Dialog ([&dialog] { dialog = nullptr; });
        pumpMessages (20);
        closeWithReturn (dialog, r);
        r.expectKeysWork();
    }
}

// A user who clicks into another program's window types there: the window that lost the focus
// leaves it where the user put it, and Space on the keyboard starts no playback. Once the user
// comes back, the keyboard reaches the window again.
TEST (FocusReturn, FocusInAnotherProgramsWindowStaysThereAndSpaceStartsNoPlayback)
{
    StandaloneRig r;
    OtherProgramWindow other;
    ASSERT_TRUE (other.isOpen()) << "the display's X and XTest libraries";
    auto& peer = *r.editor().getPeer();
    const auto ours = (unsigned long) (juce::pointer_sized_uint) peer.getNativeHandle();

    // The framework reads the display's events in order: once it has seen our window moved by
    // a pixel, it has read every focus change sent before.
    const auto readDisplayEvents = [&]
    {
        const auto before = peer.getBounds();
        other.move (ours, before.getX(), before.getY() + 1);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return peer.getBounds() != before; }));
        // Every focus listener has its notice of them by the next messages.
        pumpMessages (100);
    };

    // The user works in our window: it holds the display's focus, and the editor the keys.
    other.takeFocus();
    readDisplayEvents();
    other.focus (ours);
    readDisplayEvents();
    ASSERT_TRUE (peer.isFocused());
    ASSERT_TRUE (pumpMessagesUntil ([&r] { return r.editor().hasKeyboardFocus (true); }));

    // A click into the other program's window.
    other.takeFocus();
    readDisplayEvents();
    EXPECT_EQ (other.focusedWindow(), other.window) << "the focus stays in the other program's window";
    EXPECT_FALSE (peer.isFocused());

    other.pressSpace();
    bool typedThere = false;
    pumpMessagesUntil ([&]
    {
        typedThere = typedThere || other.receivedKeyPress();
        return typedThere || r.processor().playing.load();
    });
    EXPECT_TRUE (typedThere) << "Space went to the other program";
    EXPECT_FALSE (r.processor().playing.load());

    // Back in our window, the same key reaches it.
    other.focus (ours);
    readDisplayEvents();
    ASSERT_TRUE (pumpMessagesUntil ([&r] { return r.editor().hasKeyboardFocus (true); }));
    other.pressSpace();
    EXPECT_TRUE (pumpMessagesUntil ([&r] { return r.processor().playing.load(); })) << "Space from the keyboard starts playback";
}
