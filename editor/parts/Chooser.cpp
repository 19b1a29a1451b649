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
} // namespace

void keysToFileField (juce::FileChooserDialogBox& dialog)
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

    // A focused text box keeps Escape from the dialog's cancel button, which it is the shortcut of.
    field->onEscapeKey = [safeDialog = juce::Component::SafePointer<juce::Component> (&dialog)]
    {
        if (safeDialog == nullptr)
            return;

        const juce::KeyPress escape (juce::KeyPress::escapeKey);
        if (auto* cancel = findInside<juce::Button> (*safeDialog, [&] (auto& b) { return b.isRegisteredForShortcut (escape); }))
            cancel->triggerClick();
    };

    if (field->isShowing())
        field->grabKeyboardFocus();
}

void launchChooser (juce::FileChooser& chooser, int flags, std::function<void (const juce::FileChooser&)> done)
{
    chooser.launchAsync (flags, std::move (done));

    // In a folder chooser Return in the field only opens the folder named there, while Return on
    // the dialog chooses the folder shown, which is what a user means: the keys stay on the dialog.
    if ((flags & juce::FileBrowserComponent::canSelectFiles) == 0)
        return;

    // The framework's own dialog is now the topmost modal component; a system dialog is none.
    if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::ModalComponentManager::getInstance()->getModalComponent (0)))
        keysToFileField (*dialog);
}
} // namespace kovra
