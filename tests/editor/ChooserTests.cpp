#include "editor/parts/Chooser.h"
#include "tests/support/Fixtures.h"
#include "tests/support/WindowRig.h"

#include <gtest/gtest.h>

namespace
{
/** The dialog the framework draws for a file chooser where the desktop has no system dialog,
    built as its launch builds it and shown on the desktop, but never waited on. */
struct DrawnChooser
{
    explicit DrawnChooser (int flags)
        : browser (flags, folder.get(), &filter, nullptr),
          dialog ("Save preset", {}, browser, false, juce::Colours::darkgrey, nullptr)
    {
        dialog.centreWithDefaultSize (nullptr);
    }

    /** The browser's file field, the one text box among its children. */
    juce::TextEditor* field() const
    {
        for (auto* child : browser.getChildren())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                return editor;
        return nullptr;
    }

    void type (const juce::String& text)
    {
        for (auto c : text)
            dialog.getPeer()->handleKeyPress (juce::KeyPress ((int) c, {}, c));
    }

    kovra::test::TempFolder folder;
    juce::WildcardFileFilter filter { "*.kovra", "*", "Presets" };
    juce::FileBrowserComponent browser;
    juce::FileChooserDialogBox dialog;
};
} // namespace

// A save or add chooser takes a typed name at once, and Escape still cancels it. The dialog's
// window gets the focus either before the keys are placed (on a bare display) or after it shows
// (a window manager focuses a new window later), when the framework picks what takes the keys.
TEST (Chooser, TheDrawnDialogOpensWithTheKeysInItsFileField)
{
    using Browser = juce::FileBrowserComponent;

    struct Case
    {
        const char* chooser;
        int flags;
        bool focusedLater;
    };

    const Case cases[] = {
        { "save, focused at once", Browser::saveMode | Browser::canSelectFiles, false },
        { "save, focused later", Browser::saveMode | Browser::canSelectFiles, true },
        { "add, focused at once", Browser::openMode | Browser::canSelectFiles, false },
        { "add, focused later", Browser::openMode | Browser::canSelectFiles, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chooser);
        DrawnChooser drawn (c.flags);
        ASSERT_NE (drawn.field(), nullptr);

        drawn.dialog.setVisible (true);
        if (! c.focusedLater)
            drawn.dialog.grabKeyboardFocus(); // what the launch does as it shows the dialog

        kovra::keysToFileField (drawn.dialog);

        if (c.focusedLater)
        {
            juce::Component::unfocusAllComponents();
            drawn.dialog.getPeer()->handleFocusGain();
        }

        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), drawn.field());
        drawn.type ("take");
        EXPECT_EQ (drawn.field()->getText(), "take");

        drawn.dialog.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (kovra::test::pumpMessagesUntil ([&] { return ! drawn.dialog.isVisible(); })) << "Escape closes the dialog";
    }
}
