#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace kovra
{
/** The program's one stacking rule: the shown tool windows stand above the main window, and
    under a dialog of the program while one is up.

    A tool window is a transient of the window on the desktop that holds the main window (the
    main window's own, or a host's window around an embedded editor): window managers keep a
    transient above that window alone, so the click that raises it raises the tools with it
    before the press arrives, and nothing of the program moves while the list that press opens
    shows (the framework closes an open list whenever one of the program's windows moves);
    minimising that window minimises the tools with it. Where nothing keeps the order (no window
    manager, one that ignores transients, a host docking the editor anew), the tools are put
    back above it when the main window is pressed, gains the focus or is brought to the front,
    moving only what is out of order and never asking for the focus. While a dialog shows, the
    tools are no transients, so a click in the main window cannot raise them over it. */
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
        meanwhile and puts the tools back above the main window; minimises the tools with the
        main window and brings them back with it. */
    void update();

    /** Puts the shown tools where they belong now; run when the main window gets a new native
        window (a host docking the plug-in anew), which comes up above them and above a dialog.
        A window of the main window's own that has not shown yet gets its first picture here,
        so that it stays where it was put when a window manager frames it (as a tool does). */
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
    void componentVisibilityChanged (juce::Component&) override;
    void watchMainWindow();
    void followMinimising();
    /** Puts a tool window on the desktop, tied to the main window's holder, and shows it where
        the user left it. */
    void show (juce::Component& tool);
    bool isInMainWindow (const juce::Component*) const;
    void restack();

    juce::Component& main;
    juce::Component::SafePointer<juce::Component> watchedWindow;
    std::function<std::vector<juce::Component*>()> tools;
    std::vector<juce::Component::SafePointer<juce::Component>> waiting;
    std::vector<juce::Component::SafePointer<juce::ResizableWindow>> minimisedWithMain;
    /** Each tool window shown so far, and where it was when it was last hidden (empty before). */
    std::vector<std::pair<juce::Component::SafePointer<juce::Component>, juce::Rectangle<int>>> leftAt;
    bool mainWasMinimised = false;
    bool dialogWasUp = false;
    bool focusWasInMain = false;
};

/** A file chooser whose dialog, where the framework draws it, is a window of its own on the
    desktop: a box drawn inside the window that opens it would stand under the tool windows. */
std::unique_ptr<juce::FileChooser> makeChooser (const juce::String& title, const juce::File& start, const juce::String& pattern);
} // namespace kovra
