#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class KovraAudioProcessor;

/** What a popup edits through, built by the main window that opens it. A popup can outlive
    that window, so each entry checks that the window is still there: processor() is then null
    and the others do nothing. */
struct PopupContext
{
    /** The processor the window edits; null once the window closed. */
    std::function<KovraAudioProcessor*()> processor;
    /** Makes each call of a handler one edit transaction: one step to undo. */
    std::function<void (std::function<void()>& handler)> makeUndoable;
    /** The same for a slider, where a whole drag is one step. */
    std::function<void (juce::Slider&)> makeSliderUndoable;
    /** How many times the window has restored values after an undo, a redo or a load; a popup
        then shows the restored values even in a control the user holds. */
    std::function<juce::uint32()> restoreCount;
    /** Repaints the window and its file list after an edit they show. */
    std::function<void()> repaint;
    /** Brings the window's controls of the selected file up to date after a file setting changed. */
    std::function<void()> syncSelectedFile;
};
