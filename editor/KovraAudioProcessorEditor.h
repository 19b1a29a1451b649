#pragma once

#include "editor/logic/AddReport.h"
#include "editor/logic/GestureGeometry.h"
#include "editor/logic/SessionFiles.h"
#include "editor/parts/CaptureProgress.h"
#include "editor/parts/Controls.h"
#include "editor/parts/DisplayCaches.h"
#include "editor/parts/FocusKeeper.h"
#include "editor/parts/LayerCache.h"
#include "editor/parts/LocalPresetButton.h"
#include "editor/parts/MenuDismissal.h"
#include "editor/parts/ServerEventWake.h"
#include "editor/parts/StatusText.h"
#include "editor/parts/Theme.h"
#include "editor/parts/ViewSnapshot.h"
#include "editor/parts/WindowStacking.h"
#include "engine/Sample.h"
#include "engine/Trajectory.h"
#include "tools/AboutWindow.h"
#include "tools/MissingFilesWindow.h"
#include "tools/MpcWindow.h"
#include "tools/OrbitWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class KovraAudioProcessor;
struct PopupContext;

/** The main window: matrix, lanes, waveform, file list, transport, kick and preset strip.
    It polls its processor (a 50 ms timer and every vertical blank) and changes it only through
    the processor's operations and capture words.

    Where things live: editor/ holds this class alone, one Editor<Concern>.cpp per concern,
    each named by a banner below; editor/parts/ the components, caches and look it is built
    from; editor/logic/ free functions with no component (layout, geometry and hit tests,
    status texts, session-file rules), tested without a window. */
class KovraAudioProcessorEditor : public juce::AudioProcessorEditor,
                                  public juce::Timer,
                                  public juce::KeyListener,
                                  public juce::FileDragAndDropTarget,
                                  public juce::DragAndDropContainer,
                                  public juce::DragAndDropTarget
{
public:
    using Theme = kovra::Theme;
    using RandomButton = kovra::RandomButton;
    using MetronomeButton = kovra::MetronomeButton;
    using RightClickResetSlider = kovra::RightClickResetSlider;
    using ProcessorComboBox = kovra::ProcessorComboBox;
    using LocalPresetButton = kovra::LocalPresetButton;
    using FixedFontButton = kovra::FixedFontButton;
    using BankButton = kovra::BankButton;
    using PlayButton = kovra::PlayButton;

    explicit KovraAudioProcessorEditor (KovraAudioProcessor&);
    ~KovraAudioProcessorEditor() override;

    //==============================================================================
    // Framework overrides
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    /** Ties the tool windows shown now to the main window's native window, which a host that
        docks the plug-in anew replaces (EditorToolWindows.cpp). */
    void parentHierarchyChanged() override;

    void timerCallback() override;

    // The file list's rows (EditorFileList.cpp), asked through fileListModel
    int getNumRows();
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected);
    void selectedRowsChanged (int lastRowSelected);
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows);
    juce::String getTooltipForRow (int row);

    bool keyPressed (const juce::KeyPress&, juce::Component* origin) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    // EditorHandlers.cpp: the volume sliders' texts, which the file popup's slider shares
    /** Text of a volume slider value in percent of unit gain. */
    static juce::String percentToDecibelText (double percent);
    /** Makes a volume slider show its value with percentToDecibelText and read typed decibels,
        "-inf" among them, back into percent. */
    static void showVolumeInDecibels (juce::Slider& slider);

private:
    friend struct EditorTestAccess;

    //==============================================================================
    // EditorConstruction.cpp: the control inventory and its wiring
    void configureHeaderControls();
    void configureTransportControls();
    void configureLaneControls();
    void configureKickControls();
    void configureComboBoxes();
    void configureSliders();
    void configurePresetStrip();
    void cacheControlImages();

    //==============================================================================
    // EditorLayout.cpp: `resized` and the resize limits

    //==============================================================================
    // EditorTimer.cpp: the 50 ms refresh and the per-frame animation
    /** What a capture strip shows: its rows, the value it marks and whether it captures. */
    struct CaptureStripState
    {
        int rows = 0;
        int value = -1;
        bool capturing = false;

        bool operator== (const CaptureStripState& o) const noexcept
        {
            return rows == o.rows && value == o.value && capturing == o.capturing;
        }
        bool operator!= (const CaptureStripState& o) const noexcept { return ! operator== (o); }
    };

    /** The slice-order, repeat and FILE SEQ capture strips as painting shows them now. */
    std::array<CaptureStripState, 3> captureStripStates() const;
    /** The level the decay lane's header and value strip show now. */
    float decayLaneLevel() const;
    /** "DECAY  /  n ms" for that level. */
    juce::String decayHeaderText() const;

    /** The drawn state of the last frame, to find what a new frame must repaint: the values
        that change what is drawn, and the areas of what moves. */
    struct FrameRepaintState
    {
        bool lanesCapturing = false;
        bool playingStep = false;
        bool blinkOn = false;
        int activeSlot = -1;
        int editLoopBar = -1;
        int playingLoopBar = -1;
        int currentStep = -1;
        int fileStep = -1;
        int sliceStrip = -1;
        float meterLevel = 0.0f;
        float beatPhase = -1.0f;
        float decayLevel = 0.0f;
        /** Slice, row and whether a matrix gesture colours it. */
        std::array<int, 3> cursor { -1, -1, 0 };
        juce::Rectangle<int> cursorColumn;
        std::array<CaptureStripState, 3> captureStrips {};
        /** The kick line and the matrix, step, reverse, decay, transport and FILE SEQ playheads. */
        std::array<juce::Rectangle<int>, 7> movers {};
        std::array<juce::Rectangle<int>, CursorTrailCache::maxSegments> trailAreas {};
        int trailCount = 0;
        bool valid = false;
    };

    /** What one frame repaints: rectangles, and a mask of file-list rows. */
    struct RepaintList
    {
        // Two frames of a full trail and every play head fit.
        static constexpr int capacity = 128;
        std::array<juce::Rectangle<int>, capacity> areas {};
        int count = 0;
        juce::uint16 rowMask = 0;

        /** Empty areas are left out; once the list is full, an area joins the last one. */
        void add (juce::Rectangle<int> area) noexcept;
    };

    void animateFrame (double timestampSeconds);
    RepaintList collectRepaintAreas();
    void updateRamLabel (juce::int64 sampleMemoryBytes);
    void syncRhythmControls();
    juce::String repeatRateLabel (int row) const;
    void updateFilePortionChoices();
    void syncSelectedFileControls();
    // The same for settings the caller already read: a tick reads the edited slot's once.
    void updateFilePortionChoices (int slot, const FileSettings& settings);
    void syncSelectedFileControls (int slot, const FileSettings& settings);
    void refreshDisplayedSample();
    void pushCursorTrail();

    /** Counters the processor moves whenever something under its locks may have changed. */
    /** A slot's settings as the processor's window state has them. */
    FileSettings settingsOfSlot (int slot);
    bool ramLabelStale = true;
    // One group of timer steps each, in the order the tick runs them.
    void reportLoadsAndPresets (double now);
    /** Repaints the status line for a new report, and again when its flash ends. */
    void refreshStatusLine (double now);
    static constexpr double statusFlashMilliseconds = 400.0;
    /** After an undo, a redo or a load: the sliders show the restored values even while the
        user holds their keyboard focus, and the open popups do the same on their next tick. */
    void showRestoredValues();
    bool restorePending = false;
    juce::uint32 restoreCount = 0;
    void syncBankPaths (juce::StringArray paths);
    void syncTransportAndKick (const ViewSnapshot& view);
    void syncSelectionsAndToggles (int editedLoopBars);
    void repaintWhenViewChanged (ViewSnapshot snapshot);

    /** Full-window repaints the timer has asked for; a probe for the repaint economy. */
    juce::uint32 fullRepaintCount = 0;

    //==============================================================================
    // EditorCaptureProgress.cpp: capture progress of the lanes
    void updateCaptureProgress();

    //==============================================================================
    // EditorPainting.cpp: painting of the window
    void drawTextLine (juce::Graphics&, juce::String text, juce::Rectangle<int> area, float fontHeight, juce::Colour colour) const;
    void drawScopeArea (juce::Graphics&);
    void drawKickLane (juce::Graphics&);
    void drawCursorTrail (juce::Graphics&);
    void updateBorderFlash (double nowMs);
    void buildMatrixConnectorPath();
    void buildFileConnectorPath();
    // One region of `paint` each, in the order it draws them.
    void fillBackground (juce::Graphics&);
    void drawScopeFrame (juce::Graphics&);
    void drawKickPanel (juce::Graphics&);
    void drawLevelMeter (juce::Graphics&);
    void drawTitle (juce::Graphics&);
    void drawSeparator (juce::Graphics&);
    void drawBeatLamps (juce::Graphics&);
    /** The name and path of the displayed loop over the scope; its colour follows the transport. */
    void updateScopeLabel();
    void updateScopeLabelColour();
    void drawSliceStrip (juce::Graphics&, juce::Rectangle<int> strip);
    void drawFileColumnHeader (juce::Graphics&);
    void drawMatrix (juce::Graphics&);
    void drawMatrixPlayhead (juce::Graphics&);
    void drawCursorCell (juce::Graphics&);
    void drawLaneTitles (juce::Graphics&);
    void drawCaptureStrips (juce::Graphics&);
    void drawStepPlayhead (juce::Graphics&);
    void drawStatusLine (juce::Graphics&);

    /** A connector as painted: its path, the bounds and the pieces its stroke reaches, and the
        stroke's outline. */
    struct Connector
    {
        juce::Path path;
        juce::Rectangle<int> bounds;
        juce::RectangleList<int> reach;
        StrokeOutline outline;
    };

    /** Installs a rebuilt connector and repaints where the old and the new one lie. */
    void replaceConnector (Connector&, juce::Path replacement);

    //==============================================================================
    // EditorLanePainting.cpp: the lanes, capture strips and transport bar
    void drawStepLane (juce::Graphics&, juce::Rectangle<int> area, bool repeat);
    /** A step lane under its off shade and grids: the steps, `current` lit (−1: none). */
    void drawStepLaneSteps (juce::Graphics&, juce::Rectangle<int> area, bool repeat, int steps, int slices, int current);
    /** Over the FILE SEQ layer of a lane that is on: the playing run lit, the playhead and the grid. */
    void drawPlayingFileRun (juce::Graphics&, int rows, int fileSteps);
    /** The FILE SEQ box under its playhead and overlays: the runs, the one at playingStep lit. */
    void drawFileLaneRuns (juce::Graphics&, int rows, int fileSteps, int playingStep);
    /** The run the FILE SEQ plays now, in whole pixels; empty when none plays. */
    juce::Rectangle<int> playingFileRunArea (int rows, int fileSteps, int playingStep) const;
    /** The decay lane's panels, curve and grid, under its playhead and value. */
    void drawDecayLaneFrame (juce::Graphics&, juce::Colour curve);
    void drawReverseLaneCells (juce::Graphics&);
    void drawTransportFrame (juce::Graphics&, int loopBar, bool editing, bool dim);
    void drawFileSequenceLane (juce::Graphics&);
    void drawDecayLane (juce::Graphics&);
    void drawReverseLane (juce::Graphics&);
    void drawTransportBar (juce::Graphics&);
    void drawStartOffsetMarkers (juce::Graphics&);
    void drawCaptureStrip (juce::Graphics&, juce::Rectangle<int> area, int rows, int value, bool bottomUp, bool repeatLabels, bool capturing);
    void drawLaneOverlay (juce::Graphics&, juce::Rectangle<int> area, int progressIndex);
    void drawStepGrid (juce::Graphics&, juce::Rectangle<int> area);
    void drawBarGrid (juce::Graphics&, juce::Rectangle<int> area, int columns);
    void drawFileLaneGrid (juce::Graphics&, int rows, int fileSteps);
    void drawFileRuns (juce::Graphics&, int rows, int fileSteps, int playingStep);
    void drawTransportTicks (juce::Graphics&, int steps, float stepWidth);

    //==============================================================================
    // EditorHandlers.cpp: what the controls do
    void setFileMode (int mode);
    void updateFileModeButtons();
    void togglePlayback();
    void switchRhythm();
    void resetStartOffset();
    void applyStartOffset();
    void releaseEditLoop();
    void initialiseLanes();
    void setMetronomeFromButton();
    void setDualFromButton();
    void resetSliceOrder();
    void randomizeSliceOrder();
    void setSliceOrderFromSwitch();
    void randomizeRepeats();
    void resetRepeats();
    void setRepeatFromSwitch();
    void randomizeReverse();
    void resetReverse();
    void setReverseFromSwitch();
    void randomizeFileSequence();
    void fillFileSequence();
    void randomizeDecay();
    void resetDecay();
    void setEnvelopeFromSwitch();
    void toggleKick();
    void setKickLockFromButton();
    void loopBarsChanged();
    void portionChanged();
    void slicesPerBarChanged();
    void quantizeChanged();
    void workspaceChanged();
    void matrixSlicesChanged();
    void launchModeChanged();
    void tempoChanged();
    void filePitchChanged();
    void fileVolumeChanged();
    void masterVolumeChanged();
    void loadGlobalPreset();
    void saveGlobalPreset();
    void exportWorkspace();
    void collectPresetFiles();
    /** A file button: the chooser, the replace question where the purpose overwrites, then action. */
    void runSessionFileAction (kovra::session::Purpose purpose, std::function<void (const juce::File&)> action);
    void chooseSessionFile (kovra::session::Purpose purpose, std::function<void (const juce::File&)> done);
    void confirmReplace (const juce::File& file, std::function<void (bool)> done);

    /** The file buttons' chooser and replace question. Empty: the system's dialogs; tests hand
        the answers in here. */
    kovra::session::Dialogs sessionDialogs;

    //==============================================================================
    // EditorUndoableEdits.cpp: one edit transaction per handler call or slider drag
    void wrapUndoable (std::function<void()>& callback);
    void makeSliderUndoable (juce::Slider& slider);
    /** Enables "undo" and "redo" as the history allows now. */
    void showUndoState();
    class DragTransaction;

    //==============================================================================
    // EditorGestures.cpp: drawing and recording in the matrix and lanes
    void handleMatrixDrag (juce::Point<int> position);
    kovra::gesture::Areas gestureAreas() const;
    /** Inner slice markers of the current slice count, entries 0..count. */
    std::array<double, kovra::markerEntries> currentSliceMarkers() const;
    void beginGesture (const juce::MouseEvent&, kovra::gesture::Code code);
    void dragCaptureStrip (juce::Point<int> position);
    void dragMatrixCell (juce::Point<int> position);
    void dragStepLane (juce::Point<int> position);
    void dragMarker (juce::Point<int> position);
    void dragFileSequence (juce::Point<int> position);
    void dragDecayValue (juce::Point<int> position);
    void dragDecayLane (juce::Point<int> position);
    void fillDecayLane (juce::Point<int> position);
    void fillStepLane (juce::Point<int> position);
    void dragStartOffset (juce::Point<int> position);
    void dragReverseLane (juce::Point<int> position);

    //==============================================================================
    // EditorKeyboard.cpp: keys, hover hints and the status line
    void addKeyListenerRecursively (juce::Component& component);
    void stepStartOffset (int steps);
    void undoOrRedo (bool redo);
    void updateHoverHint();
    juce::String findOpenComboBoxTooltip (juce::Component& root);
    juce::String tooltipTextFor (juce::Component* target, juce::Component* root);

    /** The status report the hover hint last saw, and the target whose hint a new report hid;
        the target is compared, never dereferenced. */
    juce::uint32 hintSeenReports = 0;
    bool hintStatusSeen = false;
    juce::Component* hintHiddenTarget = nullptr;
    juce::String hintHiddenText;
    juce::Point<int> hintHiddenPointer;
    bool hintHidden = false;

    /** Where the pointer last moved over the window itself (not over a child), in window
        coordinates: the hints of the painted areas go by it. And where it last was over the
        window or any child, on the screen: a result hides the hint until the pointer moves. */
    struct PointerTracker : juce::MouseListener
    {
        juce::Component* window = nullptr;
        juce::Point<int> position;
        juce::Point<int> screenPosition;
        void track (const juce::MouseEvent& e)
        {
            screenPosition = e.getScreenPosition();
            if (e.eventComponent == window)
                position = e.getPosition();
        }
        void mouseMove (const juce::MouseEvent& e) override { track (e); }
        void mouseDrag (const juce::MouseEvent& e) override { track (e); }
        void mouseUp (const juce::MouseEvent& e) override { track (e); }
    };
    PointerTracker pointerTracker;
    bool pointerTracked = false;

    //==============================================================================
    // EditorFileList.cpp: the file bank list and file drops
    void refreshFileList();
    int fileRowAt (juce::Point<int> position);
    juce::Colour getFileDisplayColour (int slot) const;
    void addFilesToBank (const juce::Array<juce::File>& files);
    /** Adds one file of an add: the slot that holds it (-1 when none) and what became of it. */
    std::pair<int, kovra::addreport::FileOutcome> addFileToBank (const juce::File& file);
    void addFiles();
    void replaceSelectedFile();
    /** Puts a chosen file into row as "replace" does and reports it as an add would. */
    void replaceFile (int row, const juce::File& file);
    void clearSelectedFile();
    /** Rows take the right button themselves: the framework would select a right-clicked row
        first, which switches the playing slot, while the file popup edits a slot unselected. */
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing);
    void openFilePopup (int row);
    /** The slot colour as painted: from the view snapshot, so painting takes no processor lock. */
    juce::Colour slotPaintColour (int slot) const;
    /** Builds a chooser for a kind of file, starting where that kind was last chosen, keeps it in
        `windows.fileChooser` (deleting the one held before) and launches it; a choice is remembered. */
    void launchFileChooser (kovra::FileKind kind, const juce::String& title, const juce::String& pattern, int flags,
                            std::function<void (const juce::Array<juce::File>&)> done);

    /** The file list's model: it hands each question of the list to the editor's function of
        the same name. Clicks are left to the list: a left click acts through the selection,
        and the rows take the right button before the list sees it. */
    struct FileListModel : juce::ListBoxModel
    {
        explicit FileListModel (KovraAudioProcessorEditor& owner) : editor (owner) {}

        int getNumRows() override { return editor.getNumRows(); }
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override
        {
            editor.paintListBoxItem (row, g, width, height, selected);
        }
        juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override
        {
            return editor.refreshComponentForRow (row, selected, existing);
        }
        void selectedRowsChanged (int lastRowSelected) override { editor.selectedRowsChanged (lastRowSelected); }
        juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override { return editor.getDragSourceDescription (rows); }
        juce::String getTooltipForRow (int row) override { return editor.getTooltipForRow (row); }

        KovraAudioProcessorEditor& editor;
    };

    /** Shows a chooser that starts at `start` and later hands its results to done (empty when
        cancelled). Empty: the system's dialog. Tests put a function here that hands files in
        without any dialog. */
    std::function<void (juce::FileChooser&, const juce::File& start, int browserFlags,
                        std::function<void (const juce::Array<juce::File>&)> done)> fileChooserLauncher;
    /** Where the dialogs start; tests give a window a set of its own. */
    kovra::ChooserFolders* chooserFolders = &kovra::ChooserFolders::shared();

    //==============================================================================
    // EditorPresetStrip.cpp: the local preset strip
    void refreshLocalPresetButtons();
    void beginLocalPresetTargetAction (int mode);
    void handleLocalPresetClick (int index);
    void moveLocalPresetByDrag (int preset, const juce::MouseEvent&, bool finished);
    void showLocalPresetSettings (int preset);
    void showBank (int bank);
    void applyLocalPresetSettings (int preset, const juce::String& name, juce::Colour colour);

    //==============================================================================
    // EditorPopups.cpp: kick, envelope and metronome popups
    /** Shows a popup in a call-out box pointing at area (editor coordinates). */
    void launchPopup (std::unique_ptr<juce::Component> popup, juce::Rectangle<int> area);
    juce::Rectangle<int> areaOf (juce::Component& anchor);
    void showKickPopup();
    void showEnvelopePopup();
    void showMetronomePopup();
    /** What the popups edit through. */
    PopupContext popupContext();
    /** Asks for a kick WAV and loads it. */
    void chooseKickFile();
    /** Loads a chosen kick WAV as one edit transaction and reports it. */
    void loadChosenKick (const juce::File& file);

    /** Starts a program from an argument list (never a shell); false when it did not start.
        Empty: a child process. Tests put a recorder here. */
    std::function<bool (const juce::StringArray& arguments)> processLauncher;

    //==============================================================================
    // EditorToolWindows.cpp: opening the tool windows
    void showMpcWindow();
    void showRingtracerWindow();
    void showAboutWindow();
    void showMissingFilesWindow();
    /** Shows a tool window on the desktop with the editor's theme, centred only when new. */
    void presentToolWindow (juce::DocumentWindow& window, bool created);
    /** After a relink reloaded the session: the file list and the whole window follow it. */
    void refreshAfterRelink();
    /** The tool windows on the screen now. */
    std::vector<juce::Component*> shownToolWindows() const;

    //==============================================================================
    // EditorDemoChooser.cpp: pointing the demo session at its samples folder
    void chooseDemoSamplesFolder();
    void loadDemoSamplesFolder (const juce::FileChooser& chooser);
    /** Loads the demo against a folder the user chose; an empty or missing folder changes nothing. */
    void loadDemoSamplesFolder (const juce::File& result);

    /** Shows a chooser and later hands its result to the done callback. Empty: the system's
        dialog. Tests put a function here that hands a folder in without any dialog. */
    std::function<void (juce::FileChooser&, std::function<void (const juce::File&)> done)> demoChooserLauncher;

    //==============================================================================
    //==============================================================================
    // The window's state by concern: values and caches, no component, so where they stand
    // among the members changes no construction, child or destruction order.

    //==============================================================================
    // Areas: the painted regions of the window, as `resized` lays them out
    struct Areas
    {
        juce::Rectangle<int> matrix, sliceOrderLane, repeatLane, reverseLane, fileSequenceLane, decayLane,
            decayValueStrip, transportBar, sliceCaptureStrip, repeatCaptureStrip, fileCaptureStrip, waveform,
            kickPanel, meter, fileColumn, statusLine, editFile, presetStrip;
    } areas;

    //==============================================================================
    // Gesture state: the press being dragged in the matrix, a lane or a strip (EditorGestures.cpp)
    struct GestureState
    {
        kovra::gesture::Code code = kovra::gesture::Code::none;
        /** The edit transaction of the running gesture, closed by the release whatever a handler
            did to `code` meanwhile. */
        bool transactionOpen = false;
        LaneSnapshot laneSnapshot;
        int slice = -1;
        int row = -1;
        int marker = -1;
        int captureRow = -1;
        int reverseStep = -1;
        bool reverseValue = false;
        int fileStep = -1;
        int file = 0;
        int runStart = -1;
        int runEnd = -1;
        int fileRows = 2;
        int fileStepCount = 8;
        int decayIndex = -1;
        float decayValue = 0.5f;
        float decayCaptureDisplay = 0.5f;
        float startHandleGrab = 0.0f;
    } gestureState;

    //==============================================================================
    // Preset strip state: the pending store or clear, the lit slot and the flashes (EditorPresetStrip.cpp)
    struct PresetStripState
    {
        /** Everything the strip's buttons show, read on every tick; a tick that reads what the
            strip shows already changes nothing. */
        struct Look
        {
            bool blinkOn = false;
            int mode = 0, pending = -1, active = -1, view = -1;
            /** The slot a recall flashes now, or -1. */
            int flashing = -1;
            juce::uint32 banksWithPresets = 0, slotsWithPresets = 0;
            std::array<juce::String, 16> names, colours;

            bool operator== (const Look&) const noexcept;
        };

        Look shown;
        int targetMode = 0;
        int lastActive = -2;
        int flashSlot = -1;
        double flashUntil = 0.0;
        juce::uint64 lastSwitchCount = 0;
        double borderFlashStart = 0.0;
        float borderFlashAlpha = 0.0f;
    } presetStrip;

    //==============================================================================
    // Windows: the tool windows and choosers the editor opens (EditorToolWindows.cpp,
    // EditorDemoChooser.cpp). The destructor closes the tool windows before any member goes, and
    // a chooser's dialog hangs on the editor, not on a child, so their place here is free too.
    struct Windows
    {
        std::unique_ptr<AboutWindow> about;
        std::unique_ptr<MissingFilesWindow> missingFiles;
        std::unique_ptr<OrbitWindow> ringtracer;
        std::unique_ptr<MpcWindow> mpc;
        std::unique_ptr<juce::FileChooser> fileChooser;
        std::unique_ptr<juce::FileChooser> demoChooser;
        bool demoChooserShown = false;
        /** Keeps the shown tool windows above this window and under the program's dialogs. */
        std::unique_ptr<kovra::WindowStacking> stack;
    } windows;

    //==============================================================================
    // File list state: the bank as the list shows it and the slot the file controls follow
    // (EditorFileList.cpp, EditorTimer.cpp)
    struct FileListState
    {
        /** Set while the editor moves the selection itself, so the list's callback changes no slot. */
        bool updating = false;
        int lastSyncedSlot = -2;
        int dropTargetRow = -1;
        juce::StringArray bankPaths;
    } fileListState;

    //==============================================================================
    // Paint state: what the last frame drew and the caches painting draws from
    // (EditorPainting.cpp, EditorLanePainting.cpp, EditorTimer.cpp)

    struct PaintState
    {
        FrameRepaintState frameState;
        juce::uint32 lastPaintedReports = 0;
        /** The status line shows a new report brighter for a moment, so that a result equal to
            the one before is seen to arrive. */
        double statusFlashUntil = 0.0;
        bool statusFlashing = false;
        int lastCursorSlice = -1;
        int lastCursorRow = -1;
        bool lastCursorRecording = false;
        double lastFrameTime = 0.0;
        std::vector<CursorTrailEntry> cursorTrail;

        Connector fileConnector, matrixConnector;
        std::array<float, 8> fileConnectorKey {};
        StrokeOutline waveformOutline;
        juce::Rectangle<int> waveformOutlineArea;

        ScopeHistory scopeHistory;
        CursorTrailCache cursorTrailCache;
        LanePathCache decayPathCache;
        WaveformImageCache waveformCache;
        SamplePtr displayedSample;
        FileSettings displayedSlotSettings;
        /** The view snapshot (counted by its replacements) the displayed sample was last refreshed
            for. Refreshing takes the engine lock, so painting does it once per changed view rather
            than on every frame, where each lock could silence an audio block. */
        juce::uint32 displayedSampleView = 0xffffffffu;
    } painted;

    /** The static parts of the window, each painted once per key, and the controls on its plain
        background; the key is scratch space. */
    struct PaintLayers
    {
        explicit PaintLayers (juce::Component& window) : controls (window) {}

        LayerImageCache scope, kick, sliceOrderLane, repeatLane, fileSequence, decay, reverse, transport;
        LayerKey key;
        ControlLayer controls;
    } layers { *this };

    //==============================================================================
    // The components and the rest, in construction order (EditorConstruction.cpp); destroyed in reverse.
    // The components stay direct members: this order is their construction, child and destruction order.
    FixedFontButton rhythmButton { "straight", 12.0f };
    int rhythmControlsTriplet = -1;
    juce::TextButton collectButton { "collect" };
    juce::Label titleLabel;
    juce::TextButton findMissingButton { "find missing" };
    int lastLoadCounter = -1;
    juce::TextButton listModeButton { "List" };
    juce::TextButton ringButton { "Ring" };
    juce::TextButton mpcButton { "MPC" };
    std::array<CaptureProgress, 4> captureProgress {};
    juce::TextButton startLeftButton { "<" };
    juce::TextButton startRightButton { ">" };
    juce::TextButton startResetButton { "reset" };
    juce::TextButton startApplyButton { "apply" };
    juce::TextButton editLoopFullButton { "full" };
    juce::Label startLabel;
    ViewSnapshot viewSnapshot;
    bool viewSnapshotValid = false;
    juce::Label fileNameLabel;
    juce::String hoverHint;
    RandomButton reverseRandomButton { "random" };
    juce::TextButton reverseResetButton { "reset" };
    juce::TextButton reverseSwitch { "on" };
    juce::TextButton sliceOrderSwitch;
    juce::TextButton repeatSwitch;
    juce::TextButton fileSequenceSwitch { "off" };
    KovraAudioProcessor& processor;
    Theme theme;
    // The standalone program's own menus (its Options button) are watched as the theme watches
    // ours: the click that closes one does nothing else either.
    juce::SharedResourcePointer<kovra::MenuWatchingLook> menuWatchingLook;
    // No event of the server waits unseen while a window of the program shows.
    juce::SharedResourcePointer<kovra::ServerEventWake> serverEventWake;
    FixedFontButton initButton { "init", 12.0f };
    PlayButton playButton { 1.0f };
    juce::TextButton addButton { "add" };
    juce::TextButton sliceOrderResetButton { "reset" };
    RandomButton sliceOrderRandomButton { "random" };
    FixedFontButton undoButton { "undo", 12.0f };
    FixedFontButton redoButton { "redo", 12.0f };
    juce::TextButton loadPresetButton { "Load preset..." };
    FixedFontButton aboutButton { "about", 12.0f };
    MetronomeButton metronomeButton;
    FixedFontButton saveButton { "save", 12.0f };
    FixedFontButton exportButton { "export", 12.0f };
    PlayButton kickPlayButton { 0.75f };
    juce::TextButton kickSettingsButton { "settings" };
    juce::TextButton kickLockButton { "lock" };
    RandomButton repeatRandomButton { "random" };
    RandomButton fileSequenceRandomButton { "random" };
    RandomButton decayRandomButton { "random" };
    juce::TextButton repeatResetButton { "reset" };
    juce::TextButton fileSequenceResetButton { "reset" };
    juce::TextButton decayResetButton { "reset" };
    juce::TextButton adsrButton { "adsr" };
    juce::TextButton envelopeSwitch { "on" };
    std::array<LocalPresetButton, 16> localPresetButtons;
    std::array<BankButton, 8> bankButtons;
    FixedFontButton storeButton { "store", 10.0f };
    FixedFontButton stripClearButton { "clear", 10.0f };
    juce::TextButton replaceButton { "replace" };
    juce::TextButton fileClearButton { "clear" };
    ProcessorComboBox loopBarsBox;
    ProcessorComboBox portionBox;
    ProcessorComboBox slicesPerBarBox;
    ProcessorComboBox quantizeBox;
    ProcessorComboBox workspaceBox;
    ProcessorComboBox matrixSlicesBox;
    ProcessorComboBox launchModeBox;
    juce::TextButton seqButton { "Seq" };
    juce::TextButton dualButton { "dual" };
    juce::ToggleButton quantizeCursorToggle { "Quantize cursor" };
    int portionChoicesKey = -1;
    juce::Slider tempoSlider;
    RightClickResetSlider filePitchSlider { 0.0 };
    RightClickResetSlider fileVolumeSlider { 100.0 };
    RightClickResetSlider masterSlider { 100.0 };
    float meterLevel = 0.0f;
    FileListModel fileListModel { *this };
    juce::ListBox fileList { "Loops" };
    juce::Label ramLabel;
    double lastRamLabelTime = 0.0;
    StatusText statusText { "Load a WAV, press PLAY, then draw in the matrix." };
    std::unique_ptr<juce::VBlankAttachment> frameCallback;
    // Space, Ctrl+Z and the arrows must work again as soon as whatever took the focus closes.
    kovra::FocusKeeper focusKeeper { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KovraAudioProcessorEditor)
};
