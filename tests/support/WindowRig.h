#pragma once

#include "editor/KovraAudioProcessorEditor.h"
#include "engine/KovraAudioProcessor.h"
#include "tests/support/Fixtures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The editor's insides, for window tests (the editor names this struct its friend). */
struct EditorTestAccess
{
    using Editor = KovraAudioProcessorEditor;
    using RepaintList = Editor::RepaintList;

    static Editor::RepaintList collectRepaintAreas (Editor& e) { return e.collectRepaintAreas(); }
    static void animateFrame (Editor& e, double seconds) { e.animateFrame (seconds); }
    static juce::uint32 fullRepaintCount (const Editor& e) { return e.fullRepaintCount; }
    static const juce::String& statusText (const Editor& e) { return e.statusText; }
    static const juce::StringArray& cachedBankPaths (const Editor& e) { return e.fileListState.bankPaths; }
    static int waveformRenders (const Editor& e) { return e.painted.waveformCache.getRenderCount(); }
    static int trailRebuilds (const Editor& e) { return e.painted.cursorTrailCache.getRebuildCount(); }
    static int trailRenders (const Editor& e) { return e.painted.cursorTrailCache.getRenderCount(); }
    static int decayPathRebuilds (const Editor& e) { return e.painted.decayPathCache.getRebuildCount(); }
    static juce::String decayHeaderText (const Editor& e) { return e.decayHeaderText(); }
    static constexpr int layerCount = 8;
    static std::array<LayerImageCache*, layerCount> layers (Editor& e)
    {
        auto& l = e.layers;
        return { &l.scope, &l.kick, &l.sliceOrderLane, &l.repeatLane, &l.fileSequence, &l.decay, &l.reverse, &l.transport };
    }
    static int layerRenders (Editor& e)
    {
        int renders = 0;
        for (const auto* layer : layers (e))
            renders += layer->getRenderCount();
        return renders;
    }
    static void setLayersEnabled (Editor& e, bool on)
    {
        for (auto* layer : layers (e))
            layer->setEnabled (on);
        e.layers.controls.setEnabled (on);
    }
    static juce::ToggleButton& quantizeCursorToggle (Editor& e) { return e.quantizeCursorToggle; }
    static bool demoChooserShown (const Editor& e) { return e.windows.demoChooserShown; }
    static bool demoChooserOpen (const Editor& e) { return e.windows.demoChooser != nullptr; }
    static void setDemoChooserLauncher (Editor& e, decltype (Editor::demoChooserLauncher) launcher)
    {
        e.demoChooserLauncher = std::move (launcher);
    }
    static bool vblankAttached (const Editor& e) { return e.frameCallback != nullptr; }
    static float meterLevel (const Editor& e) { return e.meterLevel; }
    static juce::Rectangle<int> waveformArea (const Editor& e) { return e.areas.waveform; }
    static juce::Rectangle<int> matrixArea (const Editor& e) { return e.areas.matrix; }

    // Tool windows
    static MpcWindow* mpcWindow (const Editor& e) { return e.windows.mpc.get(); }
    static OrbitWindow* ringtracerWindow (const Editor& e) { return e.windows.ringtracer.get(); }
    static AboutWindow* aboutWindow (const Editor& e) { return e.windows.about.get(); }
    static MissingFilesWindow* missingFilesWindow (const Editor& e) { return e.windows.missingFiles.get(); }
    static std::vector<juce::Component*> shownToolWindows (const Editor& e) { return e.shownToolWindows(); }
    static const juce::String& hoverHint (const Editor& e) { return e.hoverHint; }
    static const juce::LookAndFeel& theme (const Editor& e) { return e.theme; }

    // Handlers, gestures, keys and the file buttons
    static kovra::gesture::Code gestureCode (const Editor& e) { return e.gestureState.code; }
    static kovra::gesture::Areas gestureAreas (const Editor& e) { return e.gestureAreas(); }
    static int presetTargetMode (const Editor& e) { return e.presetStrip.targetMode; }
    static void setSessionDialogs (Editor& e, kovra::session::Dialogs dialogs) { e.sessionDialogs = std::move (dialogs); }
    static juce::Button& sliceOrderResetButton (Editor& e) { return e.sliceOrderResetButton; }
    static juce::Button& sliceOrderRandomButton (Editor& e) { return e.sliceOrderRandomButton; }
    static void setStatusText (Editor& e, const juce::String& text) { e.statusText = text; }

    // Painting
    struct PaintAreas
    {
        juce::Rectangle<int> sliceOrderLane, repeatLane, fileSequenceLane, sliceCaptureStrip, repeatCaptureStrip,
            fileCaptureStrip, statusLine, meter, kickPanel;
    };
    static PaintAreas paintAreas (const Editor& e)
    {
        return { e.areas.sliceOrderLane,   e.areas.repeatLane,       e.areas.fileSequenceLane,
                 e.areas.sliceCaptureStrip, e.areas.repeatCaptureStrip, e.areas.fileCaptureStrip,
                 e.areas.statusLine,       e.areas.meter,            e.areas.kickPanel };
    }
    static juce::Point<int> cursorCell (const Editor& e) { return { e.painted.lastCursorSlice, e.painted.lastCursorRow }; }
    /** Scope entries the window has drawn: only painting reads them from the processor. */
    static juce::uint64 scopeEntriesDrawn (const Editor& e) { return e.painted.scopeHistory.getDrawnUpTo(); }

    // File list, preset strip and popups
    static juce::ListBox& fileList (Editor& e) { return e.fileList; }
    static juce::Button& replaceButton (Editor& e) { return e.replaceButton; }
    static juce::Button& fileClearButton (Editor& e) { return e.fileClearButton; }
    static juce::Button& addButton (Editor& e) { return e.addButton; }
    static void setFileChooserLauncher (Editor& e, decltype (Editor::fileChooserLauncher) launcher)
    {
        e.fileChooserLauncher = std::move (launcher);
    }
    static void setChooserFolders (Editor& e, kovra::ChooserFolders& folders) { e.chooserFolders = &folders; }
    static void setProcessLauncher (Editor& e, decltype (Editor::processLauncher) launcher) { e.processLauncher = std::move (launcher); }
    static kovra::LocalPresetButton& presetButton (Editor& e, int index) { return e.localPresetButtons[(size_t) index]; }
    static juce::Rectangle<int> presetStripArea (const Editor& e) { return e.areas.presetStrip; }
    static void openFilePopup (Editor& e, int row) { e.openFilePopup (row); }
    static void showKickPopup (Editor& e) { e.showKickPopup(); }
    static void showEnvelopePopup (Editor& e) { e.showEnvelopePopup(); }
    static void showMetronomePopup (Editor& e) { e.showMetronomePopup(); }
};

namespace kovra::test
{
/** Dispatches every message that is due now; with a duration, keeps dispatching (timers and
    the vertical blank included) for that long. */
void pumpMessages (int milliseconds = 0);

/** Dispatches messages until done() holds or the timeout passes; returns done(). For what the
    windows notice on a timer, whose first frames run late on a loaded machine. */
bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMilliseconds = 3000);

/** An editor on a processor, put on the virtual desktop at a given size inside a desktop window
    of its own, as the standalone program's window and a host hold it: a key that reaches no
    focused component goes to that window, not to the editor. Mouse and key events go through
    the window's peer, so the editor sees them as a user's. */
class WindowRig
{
    std::unique_ptr<KovraAudioProcessor> ownedProcessor;

public:
    /** A secondary processor, unless one is handed in (e.g. a primary for the demo). */
    explicit WindowRig (std::unique_ptr<KovraAudioProcessor> processorToUse = nullptr);
    ~WindowRig();

    /** Builds the editor (not yet on the desktop). */
    KovraAudioProcessorEditor& open();
    /** Puts the editor on the desktop at this size and lets it paint once. */
    void show (int width = 1200, int height = 830);
    /** Deletes the editor; the processor stays. */
    void close();

    /** One call of the 50 ms refresh. */
    void tick();

    /** A control by its component ID (searched among all descendants), or null. */
    juce::Component* find (const juce::String& componentID) const;
    template <typename T>
    T* findAs (const juce::String& componentID) const { return dynamic_cast<T*> (find (componentID)); }

    void mouseDown (juce::Point<int> editorPosition, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void mouseDrag (juce::Point<int> editorPosition, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void mouseUp (juce::Point<int> editorPosition);
    void click (juce::Point<int> editorPosition, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    bool pressKey (const juce::KeyPress&);

    /** The editor as drawn now, at scale 1. */
    juce::Image snapshot() const;
    /** Writes the snapshot as a PNG into the build folder's screenshot directory; returns the file. */
    juce::File writeScreenshot (const juce::String& name) const;

    KovraAudioProcessor& processor;
    std::unique_ptr<KovraAudioProcessorEditor> editor;

private:
    juce::ComponentPeer& peer() const;

    std::unique_ptr<juce::Component> frame;
    void sendMouse (juce::Point<int> position, juce::ModifierKeys mods);

    juce::ModifierKeys heldButtons;
};

/** Records the areas the editor asks to repaint, instead of handing them to
    the window: installed as the editor's cached image, it shows what a frame marks dirty. */
struct RepaintRecorder : juce::CachedComponentImage
{
    juce::RectangleList<int> areas;
    juce::Rectangle<int> bounds;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.add (bounds);
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return false;
    }
    void releaseResources() override {}
};

/** A chooser that hands these files in at once, with no dialog. */
inline auto chooserAnswering (juce::Array<juce::File> files)
{
    return [files] (juce::FileChooser&, const juce::File&, int, std::function<void (const juce::Array<juce::File>&)> done) { done (files); };
}

/** The full path names of files, as a drop hands them in. */
inline juce::StringArray pathsOf (const juce::Array<juce::File>& files)
{
    juce::StringArray paths;
    for (const auto& f : files)
        paths.add (f.getFullPathName());
    return paths;
}

/** Folder for screenshots: the window-test binary's folder. */
juce::File screenshotFolder();

/** Each channel within tolerance. */
bool coloursClose (juce::Colour a, juce::Colour b, int tolerance = 2);
} // namespace kovra::test
