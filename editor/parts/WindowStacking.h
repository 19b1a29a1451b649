#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace kovra
{
/** The program's one stacking rule: the shown tool windows stand above the main window, and
    under a dialog of the program while one is up.

    A tool window is not made a transient of the main window: window managers iconify a
    transient with its owner, and several iconify the owner with the transient too, so
    minimising a tool window would minimise the main window. Instead the tool windows are put
    back above the main window whenever it may have been raised over them: when it is pressed,
    gains the focus, or is brought to the front (which the framework does with an activation
    when a list closes). Every move is relative to a window of the program, so the tool windows
    never drop behind other programs, and none asks for the focus, so an open list keeps it. */
class WindowStacking : private juce::MouseListener,
                       private juce::FocusChangeListener,
                       private juce::ComponentListener
{
public:
    /** mainWindow is the component whose window the tools stay above; shownTools lists the
        tool windows shown now. */
    WindowStacking (juce::Component& mainWindow, std::function<std::vector<juce::Component*>()> shownTools);
    ~WindowStacking() override;

    /** Run by the main window's refresh: once a dialog has gone, shows the tools asked for
        meanwhile and puts the tools back above the main window. */
    void update();

    /** Puts the shown tools where they belong now; run when the main window gets a new native
        window (a host docking the plug-in anew), which comes up above them and above a dialog. */
    void restackNow();

    /** Shows a tool window in front with the keys; while a dialog is up, once it has gone. */
    void present (juce::Component& tool);

    /** Marks a dialog of the program open as long as the token lives: a dialog run by another
        program (the system's file chooser) is not seen by the framework's modal state. */
    using DialogToken = std::shared_ptr<const void>;
    static DialogToken dialogOpened();

    /** A dialog of the program is up: a marked one, or a modal window of its own on the desktop.
        An open list or menu is modal too, but no dialog. */
    static bool isDialogUp();

private:
    void mouseDown (const juce::MouseEvent&) override;
    void globalFocusChanged (juce::Component* focused) override;
    void componentBroughtToFront (juce::Component&) override;
    void watchMainWindow();
    bool isInMainWindow (const juce::Component*) const;
    void restack();

    juce::Component& main;
    juce::Component::SafePointer<juce::Component> watchedWindow;
    std::function<std::vector<juce::Component*>()> tools;
    std::vector<juce::Component::SafePointer<juce::Component>> waiting;
    bool dialogWasUp = false;
    bool focusWasInMain = false;
};

/** A file chooser whose dialog, where the framework draws it, is a window of its own on the
    desktop: a box drawn inside the window that opens it would stand under the tool windows. */
std::unique_ptr<juce::FileChooser> makeChooser (const juce::String& title, const juce::File& start, const juce::String& pattern);
} // namespace kovra
