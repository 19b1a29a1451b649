#include "editor/logic/ChooserFolders.h"
#include "editor/logic/SessionFiles.h"
#include "editor/parts/Chooser.h"
#include "tests/support/Fixtures.h"
#include "tests/support/WindowRig.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using Browser = juce::FileBrowserComponent;
using kovra::test::pumpMessagesUntil;

/** A chooser launched as the program launches its own, except that it always draws its dialog
    itself, as the framework does where the desktop has no system dialog: none is ever opened.
    The dialog shows on the desktop and is never waited on. */
struct LaunchedChooser
{
    LaunchedChooser (const juce::File& start, int flags) : chooser ("Choose", start, "*.kovra", false)
    {
        kovra::launchChooser (chooser, flags, [this] (const juce::FileChooser& c) { results = c.getResults(); });
        dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    }

    /** The browser's file field, the one text box among its children. */
    juce::TextEditor* field() const
    {
        for (auto* child : dialog->getContentComponent()->getChildren())
            if (auto* browser = dynamic_cast<Browser*> (child))
                for (auto* inside : browser->getChildren())
                    if (auto* editor = dynamic_cast<juce::TextEditor*> (inside))
                        return editor;
        return nullptr;
    }

    void press (const juce::KeyPress& key) { dialog->getPeer()->handleKeyPress (key); }

    void type (const juce::String& text)
    {
        for (auto c : text)
            press (juce::KeyPress ((int) c, {}, c));
    }

    bool finished() const { return results.has_value(); }

    juce::FileChooser chooser;
    juce::FileChooserDialogBox* dialog = nullptr;
    std::optional<juce::Array<juce::File>> results;
};
} // namespace

// Every chooser the program launches takes a typed name (a folder chooser a typed path) at once,
// and Escape still cancels it. The dialog's window gets the focus either as it shows (on a bare
// display) or after it shows (a window manager focuses a new window later), when the framework
// picks what takes the keys.
TEST (Chooser, TheDrawnDialogOpensWithTheKeysInItsFileField)
{
    struct Case
    {
        const char* chooser;
        int flags;
    };

    using kovra::session::chooserSpec;
    using kovra::session::Purpose;
    const Case cases[] = {
        { "save", chooserSpec (Purpose::save).flags },
        { "add", kovra::addChooserFlags (false) },
        { "folder", chooserSpec (Purpose::collect).flags },
    };

    const kovra::test::TempFolder folder;
    for (const auto& c : cases)
    {
        for (const bool focusedLater : { false, true })
        {
            SCOPED_TRACE (juce::String (c.chooser) + (focusedLater ? ", focused later" : ", focused as it shows"));
            LaunchedChooser launched (folder.get(), c.flags);
            ASSERT_NE (launched.dialog, nullptr) << "the framework draws the dialog";
            ASSERT_NE (launched.field(), nullptr);

            if (focusedLater)
            {
                juce::Component::unfocusAllComponents();
                launched.dialog->getPeer()->handleFocusGain();
            }

            EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), launched.field());
            launched.type ("take");
            EXPECT_EQ (launched.field()->getText(), "take");

            launched.press (juce::KeyPress (juce::KeyPress::escapeKey));
            EXPECT_TRUE (pumpMessagesUntil ([&] { return launched.finished(); })) << "Escape closes the dialog";
            EXPECT_TRUE (launched.finished() && launched.results->isEmpty()) << "Escape chooses nothing";
        }
    }
}

// Return in a folder chooser's field chooses the folder typed there, wherever it is; with nothing
// typed, the folder shown. The framework's own only opened the folder named, so a typed path
// chose nothing and Return chose the folder the chooser started in.
TEST (Chooser, AFolderChooserChoosesTheFolderTypedWithReturn)
{
    const kovra::test::TempFolder shown, elsewhere;
    shown.file ("takes").createDirectory();
    elsewhere.file ("samples").createDirectory();

    const std::pair<juce::String, juce::File> cases[] = {
        { elsewhere.file ("samples").getFullPathName(), elsewhere.file ("samples") },
        { "takes", shown.file ("takes") },
        { "", shown.get() },
    };

    for (const auto& [typed, chosen] : cases)
    {
        SCOPED_TRACE ("typed \"" + typed + "\"");
        LaunchedChooser launched (shown.get(), Browser::openMode | Browser::canSelectDirectories);
        ASSERT_NE (launched.dialog, nullptr) << "the framework draws the dialog";

        launched.type (typed);
        launched.press (juce::KeyPress (juce::KeyPress::returnKey));

        EXPECT_TRUE (pumpMessagesUntil ([&] { return launched.finished(); })) << "Return chose nothing";
        EXPECT_EQ (launched.results.value_or (juce::Array<juce::File>()).getFirst().getFullPathName(), chosen.getFullPathName());
    }
}
