/*
 * Handles keyboard shortcuts and the status-line hover hint. keyPressed handles Escape in preset
 * target mode, the space bar in the standalone app, left and right to nudge the start offset, and
 * Ctrl+Z or Ctrl+Shift+Z for undo and redo. The KeyListener overload forwards to it, and
 * addKeyListenerRecursively attaches the editor to every descendant, so keys reach it whichever
 * child has focus. updateHoverHint builds the hint from an open combo box, the tooltip under the
 * pointer, the helper windows or the gesture area under the pointer. After a new status report it
 * hides the hint until the pointer reaches another target.
 */
#include "editor/KovraAudioProcessorEditor.h"

#include "editor/logic/GestureGeometry.h"
#include "engine/KovraAudioProcessor.h"

bool KovraAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Escape is checked before the text-editor test, so it leaves preset target mode even while a
    // text field has focus.
    if (key.isKeyCode (juce::KeyPress::escapeKey) && presetStrip.targetMode != 0)
    {
        beginLocalPresetTargetAction (presetStrip.targetMode);
        return true;
    }

    // All other keys belong to a focused text editor.
    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;

    const auto mods = key.getModifiers();

    if (! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        if (key.isKeyCode (juce::KeyPress::spaceKey))
        {
            // A host owns its transport and its space bar.
            if (processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
                return false;
            // Calls the play button's click handler, so the space bar takes the same path as a
            // click.
            if (playButton.onClick != nullptr)
                playButton.onClick();
            return true;
        }

        if (key.isKeyCode (juce::KeyPress::leftKey) || key.isKeyCode (juce::KeyPress::rightKey))
        {
            // Left steps the start offset by -1 and right by +1, each step as its own edit
            // transaction.
            stepStartOffset (key.isKeyCode (juce::KeyPress::leftKey) ? -1 : 1);
            return true;
        }
    }

    // X11 reports the key as 'Z' while Shift is held.
    if (mods.isCtrlDown() && juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode()) == 'z')
    {
        undoOrRedo (mods.isShiftDown());
        return true;
    }

    return false;
}

bool KovraAudioProcessorEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return keyPressed (key);
}

void KovraAudioProcessorEditor::addKeyListenerRecursively (juce::Component& component)
{
    // The editor itself is skipped, since its own keyPressed already receives its keys.
    if (&component != this)
        component.addKeyListener (this);

    for (auto* child : component.getChildren())
        addKeyListenerRecursively (*child);
}

void KovraAudioProcessorEditor::stepStartOffset (int steps)
{
    processor.beginEditTransaction();
    const int total = kovra::gesture::workspaceSteps (processor.workspaceBars.load(), processor.triplet.load());
    // Adds the step to the current offset wrapped into the workspace.
    processor.setStartOffset (kovra::wrapIndex (processor.startOffset.load(), total) + steps);
    processor.endEditTransaction();
    timerCallback();
}

void KovraAudioProcessorEditor::undoOrRedo (bool redo)
{
    // When restoreSnapshot reports nothing to restore, the UI is left untouched.
    if (! processor.restoreSnapshot (redo))
        return;

    painted.cursorTrail.clear();
    refreshFileList();
    tempoSlider.setValue (processor.tempo.load(), juce::dontSendNotification);
    restorePending = true;
    timerCallback();
    statusText = redo ? "Last edit redone." : "Last edit undone.";
    repaint();
}

//==============================================================================
void KovraAudioProcessorEditor::updateHoverHint()
{
    // The pointer tracker is attached on the first call. The true flag also delivers mouse events
    // from every nested child, so the pointer position stays known over child components.
    if (! pointerTracked)
    {
        pointerTracked = true;
        pointerTracker.window = this;
        addMouseListener (&pointerTracker, true);
    }

    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    const auto pointer = pointerTracker.screenPosition;

    auto hint = findOpenComboBoxTooltip (*this);
    if (hint.isEmpty())
        hint = tooltipTextFor (under, this);

    // Each open helper window is searched in turn until a hint is found. Windows that are not open
    // are skipped.
    for (juce::Component* window : { static_cast<juce::Component*> (windows.about.get()),
                                     static_cast<juce::Component*> (windows.missingFiles.get()),
                                     static_cast<juce::Component*> (windows.mpc.get()),
                                     static_cast<juce::Component*> (windows.ringtracer.get()) })
    {
        if (hint.isNotEmpty() || window == nullptr)
            continue;
        hint = findOpenComboBoxTooltip (*window);
        if (hint.isEmpty())
            hint = tooltipTextFor (under, window);
    }

    // The gesture-area hint applies only when the pointer is over the editor itself, not over a
    // child.
    if (hint.isEmpty() && under == this)
        hint = kovra::gesture::areaHint (gestureAreas(), pointerTracker.position);

    // A result stays readable: a new status report, even of the same text as the last, hides
    // the hint of the target under the pointer until the pointer reaches another one.
    if (! hintStatusSeen)
    {
        hintStatusSeen = true;
        hintSeenReports = statusText.getReports();
    }
    else if (statusText.getReports() != hintSeenReports)
    {
        hintSeenReports = statusText.getReports();
        hintHiddenTarget = under;
        hintHiddenText = hint;
        hintHiddenPointer = pointer;
        hintHidden = true;
    }
    else if (hintHidden && pointer == hintHiddenPointer)
    {
        // What lies under a resting pointer changed by itself (the dialog that brought the
        // result closed): the result stays over the hint of whatever came to lie there.
        hintHiddenTarget = under;
        hintHiddenText = hint;
    }
    else if (hintHidden && (under != hintHiddenTarget || hint != hintHiddenText))
    {
        hintHidden = false;
    }

    // While a button is down the pointer is over the gesture it drives; its texts must show.
    if (hintHidden || gestureState.code != kovra::gesture::Code::none || juce::Component::isMouseButtonDownAnywhere())
        hint.clear();

    // Repaints the status line only when the hint text actually changed.
    if (hint != hoverHint)
    {
        hoverHint = hint;
        repaint (areas.statusLine);
    }
}

juce::String KovraAudioProcessorEditor::findOpenComboBoxTooltip (juce::Component& root)
{
    // Searches depth first and returns the tooltip of the first combo box found with an open
    // popup.
    if (auto* box = dynamic_cast<juce::ComboBox*> (&root); box != nullptr && box->isPopupActive())
        return tooltipTextFor (box, box);

    for (auto* child : root.getChildren())
        if (auto text = findOpenComboBoxTooltip (*child); text.isNotEmpty())
            return text;

    return {};
}

juce::String KovraAudioProcessorEditor::tooltipTextFor (juce::Component* target, juce::Component* root)
{
    // The target must be the root or one of its descendants, so a search in one window never
    // returns text from another.
    if (target == nullptr || root == nullptr || (target != root && ! root->isParentOf (target)))
        return {};

    // Walks up from the target to the root, and the first non-empty tooltip wins. For example, a
    // child with no tooltip of its own shows its parent panel's tooltip.
    for (auto* c = target; c != nullptr; c = c->getParentComponent())
    {
        if (auto* client = dynamic_cast<juce::TooltipClient*> (c))
            if (const auto text = client->getTooltip(); text.isNotEmpty())
                return kovra::gesture::tooltipAsStatusLine (text);

        if (c == root)
            break;
    }

    return {};
}
