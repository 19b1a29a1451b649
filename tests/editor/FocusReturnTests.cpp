#include "tests/editor/PopupRig.h"

#include <gtest/gtest.h>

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
