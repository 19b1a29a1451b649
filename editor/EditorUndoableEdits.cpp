#include "editor/KovraAudioProcessorEditor.h"

#include "engine/KovraAudioProcessor.h"

#include <memory>
#include <utility>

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
        editor->showUndoState();
    };
}

void KovraAudioProcessorEditor::showUndoState()
{
    const auto state = processor.getWindowState();
    undoButton.setEnabled (state->undoAvailable);
    redoButton.setEnabled (state->redoAvailable);
}

/** The edit transaction of one slider drag. The framework may never report the end of a drag:
    a popup that closes mid-drag deletes its slider (a RightClickResetSlider clears its callbacks
    first) or disables it before the release. The transaction belongs to the drag callbacks
    instead, so it closes with them, however the popup went. */
class KovraAudioProcessorEditor::DragTransaction
{
public:
    explicit DragTransaction (KovraAudioProcessorEditor& e) : editor (&e) {}
    ~DragTransaction() { end(); }

    void begin()
    {
        if (editor == nullptr || open)
            return;

        open = true;
        editor->processor.beginEditTransaction();
    }

    void end()
    {
        if (! std::exchange (open, false) || editor == nullptr)
            return;

        editor->processor.endEditTransaction();
        editor->showUndoState();
    }

private:
    juce::Component::SafePointer<KovraAudioProcessorEditor> editor;
    bool open = false;
};

void KovraAudioProcessorEditor::makeSliderUndoable (juce::Slider& slider)
{
    wrapUndoable (slider.onValueChange);

    // The first click of a double-click would jump the slider to the pointer as an edit of its
    // own, and undoing the reset would return the clicked value: such sliders drag relative.
    if (slider.isDoubleClickReturnEnabled())
        slider.setSliderSnapsToMousePosition (false);

    const auto drag = std::make_shared<DragTransaction> (*this);
    slider.onDragStart = [drag] { drag->begin(); };
    slider.onDragEnd = [drag] { drag->end(); };
}
