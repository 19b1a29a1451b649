#include "editor/parts/Chooser.h"

namespace kovra
{
namespace
{
template <class Wanted>
Wanted* findInside (juce::Component& parent, const std::function<bool (Wanted&)>& matches)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* c = dynamic_cast<Wanted*> (child); c != nullptr && matches (*c))
            return c;
        if (auto* inside = findInside (*child, matches))
            return inside;
    }

    return nullptr;
}

/** The browser's own file field: the one text box among its children (the path box above it
    is a combo box, whose text box lives inside it). */
juce::TextEditor* fileFieldOf (juce::FileBrowserComponent& browser)
{
    for (auto* child : browser.getChildren())
        if (auto* field = dynamic_cast<juce::TextEditor*> (child))
            return field;

    return nullptr;
}

/** Clicks the dialog's button that key is the shortcut of: a focused text box keeps the key from
    it. The dialog may have gone meanwhile. */
void pressButtonFor (const juce::Component::SafePointer<juce::Component>& dialog, int keyCode)
{
    if (dialog == nullptr)
        return;

    const juce::KeyPress key (keyCode);
    if (auto* button = findInside<juce::Button> (*dialog, [&key] (auto& b) { return b.isRegisteredForShortcut (key); }))
        button->triggerClick();
}

/** Puts the keys of a dialog the framework draws for a file chooser in its file field, now and
    whenever the dialog gets the focus back with nothing inside focused (the window manager
    focuses a new window only after it has shown it). A field that takes no typing is left alone. */
void keysToFileField (juce::FileChooserDialogBox& dialog, bool choosesFolders)
{
    auto* browser = findInside<juce::FileBrowserComponent> (dialog, [] (auto&) { return true; });
    auto* field = browser != nullptr ? fileFieldOf (*browser) : nullptr;

    if (field == nullptr || field->isReadOnly())
        return;

    // A window that gets the focus with nothing inside focused takes the keys itself, where only
    // the buttons' shortcuts hear them; one that does not want them hands them to the first of its
    // components in focus order, which goes by position unless an order is set.
    dialog.setWantsKeyboardFocus (false);
    for (juce::Component* c = field; c != &dialog; c = c->getParentComponent())
        c->setExplicitFocusOrder (1);

    const juce::Component::SafePointer<juce::Component> safeDialog (&dialog);
    field->onEscapeKey = [safeDialog] { pressButtonFor (safeDialog, juce::KeyPress::escapeKey); };

    // The framework's Return in the field of a folder chooser only opens the folder named there,
    // and with nothing typed opens the folder shown again: the user means to choose it, as the
    // dialog's own Return does.
    if (choosesFolders)
    {
        field->onReturnKey = [safeDialog, safeBrowser = juce::Component::SafePointer<juce::FileBrowserComponent> (browser),
                              opensTheFolder = field->onReturnKey]
        {
            if (safeBrowser != nullptr && safeBrowser->getSelectedFile (0).isDirectory())
                pressButtonFor (safeDialog, juce::KeyPress::returnKey);
            else if (opensTheFolder != nullptr)
                opensTheFolder();
        };
    }

    if (field->isShowing())
        field->grabKeyboardFocus();
}
} // namespace

void launchChooser (juce::FileChooser& chooser, int flags, std::function<void (const juce::FileChooser&)> done)
{
    chooser.launchAsync (flags, std::move (done));

    // The framework's own dialog is now the topmost modal component; a system dialog is none.
    if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::ModalComponentManager::getInstance()->getModalComponent (0)))
        keysToFileField (*dialog, (flags & juce::FileBrowserComponent::canSelectFiles) == 0);
}
} // namespace kovra
