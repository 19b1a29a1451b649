#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace kovra
{
/** Keeps the shown tool windows above the main window, and under the program's dialogs.

    A tool window is not made a transient of the main window: window managers iconify a
    transient with its owner, and several iconify the owner with the transient too, so
    minimising a tool window would minimise the main window. Instead the tool windows are
    raised whenever the main window is pressed or gains the focus, which is when a window
    manager raises it. While a dialog of the program is up (a file chooser, an alert, the
    audio settings) they are lowered instead, so no dialog is ever covered by them, and raised
    again once it has gone. */
class ToolWindowStack : private juce::MouseListener,
                        private juce::FocusChangeListener
{
public:
    /** mainWindow is the component whose window the tools stay above; shownTools lists the
        tool windows shown now. */
    ToolWindowStack (juce::Component& mainWindow, std::function<std::vector<juce::Component*>()> shownTools);
    ~ToolWindowStack() override;

    /** Run by the main window's refresh: lowers the tools when a dialog has come up since the
        last call, raises them when it has gone. */
    void update();

    /** Puts the shown tools where they belong now; run when the main window gets a new native
        window (a host docking the plug-in anew), which comes up above them. */
    void restackNow();

    /** Marks a dialog of the program open as long as the token lives: a dialog run by another
        program (the system's file chooser) is not seen by the framework's modal state. */
    using DialogToken = std::shared_ptr<const void>;
    static DialogToken dialogOpened();

    /** A dialog of the program is up: a marked one, or a modal window of its own on the desktop. */
    static bool isDialogUp();

private:
    void mouseDown (const juce::MouseEvent&) override;
    void globalFocusChanged (juce::Component* focused) override;
    bool isInMainWindow (const juce::Component*) const;
    void restack (bool above);

    juce::Component& main;
    std::function<std::vector<juce::Component*>()> tools;
    bool dialogWasUp = false;
    bool focusWasInMain = false;
};

/** Raises or lowers a window to the top or the bottom of the desktop's windows without giving
    it the focus. */
void raiseWindow (juce::Component& window);
void lowerWindow (juce::Component& window);
} // namespace kovra
