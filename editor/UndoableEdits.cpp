#include "editor/KovraAudioProcessorEditor.h"

#include "engine/KovraAudioProcessor.h"

void KovraAudioProcessorEditor::wrapUndoable (std::function<void()>& callback)
{
    callback = [editor = juce::Component::SafePointer<KovraAudioProcessorEditor> (this), previous = std::move (callback)]
    {
        if (editor == nullptr)
            return;

        auto& p = editor->processor;
        p.beginEditTransaction();

        if (previous != nullptr)
            previous();

        // A handler that closed the window: its destructor has closed this transaction.
        if (editor == nullptr)
            return;

        p.endEditTransaction();
        const auto state = p.getWindowState();
        editor->undoButton.setEnabled (state->undoAvailable);
        editor->redoButton.setEnabled (state->redoAvailable);
    };
}

void KovraAudioProcessorEditor::makeSliderUndoable (juce::Slider& slider)
{
    wrapUndoable (slider.onValueChange);

    // The first click of a double-click would jump the slider to the pointer as an edit of its
    // own, and undoing the reset would return the clicked value: such sliders drag relative.
    if (slider.isDoubleClickReturnEnabled())
        slider.setSliderSnapsToMousePosition (false);

    juce::Component::SafePointer<KovraAudioProcessorEditor> editor (this);
    slider.onDragStart = [editor]
    {
        if (editor != nullptr)
            editor->processor.beginEditTransaction();
    };
    slider.onDragEnd = [editor]
    {
        if (editor != nullptr)
            editor->processor.endEditTransaction();
    };
}
