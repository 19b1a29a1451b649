/*
 * Builds and tears down the editor window. The constructor styles each control through a fixed
 * series of configure steps, seeding them from the processor's atomics and window state. It takes
 * a first view snapshot so a paint before the first tick has data, then sizes the window and
 * starts a 50 ms timer and a vertical-blank frame callback. The destructor stops the timer and
 * frame callback first, then the stacking helper and tool windows, ends live captures and the edit
 * transaction, and detaches the list model and look-and-feel. The helpers at the top give the
 * configure steps shared colour sets.
 */
#include "editor/KovraAudioProcessorEditor.h"

#include "editor/logic/Layout.h"
#include "editor/logic/RefreshText.h"
#include "editor/parts/Palette.h"
#include "engine/CaptureWords.h"
#include "engine/Grid.h"
#include "engine/KovraAudioProcessor.h"

namespace
{
// Only the on-state colours are set, so a lane button's off state keeps the colours its
// look-and-feel gives it.
void setLaneColours (juce::Button& button)
{
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (kovra::palette::controls::laneOnFill));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (kovra::palette::controls::laneOnText));
}

// Like the lane colours, but the off-state text is set as well; the transport play button and the
// kick play button both use it.
void setPlayColours (juce::Button& button)
{
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (kovra::palette::controls::playOnFill));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (kovra::palette::controls::playOnText));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (kovra::palette::controls::playOffText));
}

// Hides the outline and dims the text and arrow, for the compact slices-per-bar and quantize boxes
// that sit without a frame.
void setCompactBoxColours (juce::ComboBox& box)
{
    const juce::Colour text (kovra::palette::text::light);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    box.setColour (juce::ComboBox::textColourId, text.withAlpha (0.6f));
    box.setColour (juce::ComboBox::arrowColourId, text.withAlpha (0.45f));
}

// Text for the slice order and repeat switches, set once here from the processor's flags at
// construction.
juce::String onOffText (bool on)
{
    return on ? "on" : "off";
}
} // namespace

KovraAudioProcessorEditor::KovraAudioProcessorEditor (KovraAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    // Reserving 24 entries up front means the trail can grow to that length during animation
    // without reallocating.
    painted.cursorTrail.reserve (24);
    // The scope history paints its ground as the window background with the scope frame on top.
    // The lambda captures this, so the history must not outlive the editor.
    painted.scopeHistory.setGround ([this] (juce::Graphics& g)
    {
        g.fillAll (juce::Colour (kovra::palette::window::background));
        drawScopeFrame (g);
    });

    theme.setWindowColours();
    // The theme is a member of the editor, so the destructor clears this pointer again as its last
    // step, before the theme itself is destroyed.
    setLookAndFeel (&theme);

    ramLabel.setComponentID ("wav_ram_usage");
    ramLabel.setTooltip ("RAM used by decoded WAV audio, including local presets, kick and retained edit history. "
                         "Shared buffers count once. Excludes other plugin and DAW memory.");
    ramLabel.setFont (juce::Font (11.0f));
    ramLabel.setColour (juce::Label::textColourId, juce::Colour (kovra::palette::text::muted));
    ramLabel.setJustificationType (juce::Justification::centredRight);
    ramLabel.setBorderSize (juce::BorderSize<int> (0));
    addAndMakeVisible (ramLabel);
    // The label starts from the memory figure already held in the window state, so it shows a
    // value before any timer tick.
    updateRamLabel (processor.getWindowState()->sampleMemoryBytes);

    // Each configure step adds its own controls as children. All of them must run before
    // cacheControlImages, which only sees the children that exist when it is called.
    configureHeaderControls();
    configureTransportControls();
    configureLaneControls();
    configureKickControls();
    configureComboBoxes();
    configureSliders();
    configurePresetStrip();

    undoButton.setComponentID ("undo_edit");
    undoButton.setTooltip ("Undo the last edit (Ctrl+Z)");
    undoButton.onClick = [this] { undoOrRedo (false); };
    addAndMakeVisible (undoButton);

    redoButton.setComponentID ("redo_edit");
    redoButton.setTooltip ("Redo the last edit (Ctrl+Shift+Z)");
    redoButton.onClick = [this] { undoOrRedo (true); };
    addAndMakeVisible (redoButton);

    // Undo and redo start enabled only where the window state says there is something to undo or
    // redo.
    undoButton.setEnabled (processor.getWindowState()->undoAvailable);
    redoButton.setEnabled (processor.getWindowState()->redoAvailable);
    // Runs after every control has been added, since it records only the children present at this
    // moment.
    cacheControlImages();

    setWantsKeyboardFocus (true);
    refreshLocalPresetButtons();
    fileList.setOutlineThickness (0);

    // A paint can come before the first tick: it draws the kick, the decay range and the slot
    // colours from this. The first tick still repaints the whole window.
    viewSnapshot = ViewSnapshot::take (processor);
    refreshDisplayedSample();
    // The window state is read again after refreshDisplayedSample, so the snapshot holds the state
    // as it stands after that call.
    viewSnapshot.state = processor.getWindowState();

    // The bank paths are copied as full path names into the list's state before updateContent, so
    // the list reads them on its first fill.
    for (const auto& path : processor.getWindowState()->bankPaths)
        fileListState.bankPaths.add (kovra::refresh::fullPathName (path));
    fileList.updateContent();

    syncSelectedFileControls();
    syncRhythmControls();
    updateFilePortionChoices();

    // The limits come before the first size, so the initial size is set with the resize bounds
    // already in place.
    setResizable (true, true);
    setResizeLimits (kovra::layout::minWidth, kovra::layout::minHeight, kovra::layout::maxWidth, kovra::layout::maxHeight);
    setSize (kovra::layout::initialWidth, kovra::layout::initialHeight);

    addKeyListenerRecursively (*this);

    // These tooltips are set after the configure steps, so where a configure step already gave a
    // control a tooltip, the text here is the one shown.
    tempoSlider.setComponentID ("tempo");
    tempoSlider.setTooltip ("Tempo in BPM. Used by the standalone; the plugin follows the host tempo.");
    slicesPerBarBox.setTooltip ("Slices per musical bar: changes the duration covered by the matrix.");
    quantizeBox.setTooltip ("Mouse recording quantization: align matrix gestures to this rhythmic subdivision.");
    playButton.setTooltip ("Start or stop playback. Space toggles playback in the standalone.");
    addButton.setTooltip ("Import user WAV files into the file list.");
    replaceButton.setTooltip ("Replace the selected file with another WAV.");
    fileClearButton.setTooltip ("Clear the selected file slot.");
    initButton.setTooltip ("Initialize the sequencing lanes in the active workspace.");
    sliceOrderRandomButton.setTooltip ("Randomize slice order in the active workspace; right-click: twice as slow. Hidden bars are preserved.");
    sliceOrderResetButton.setTooltip ("Reset slice order in the active workspace.");
    repeatRandomButton.setTooltip ("Randomize repeat steps in the active workspace; right-click: twice as slow. Hidden bars are preserved.");
    repeatResetButton.setTooltip ("Reset repeat steps in the active workspace.");
    adsrButton.setTooltip ("Open envelope settings: attack, release, sustain and decay range.");
    envelopeSwitch.setTooltip ("Enable the decay envelope; switching off preserves the pattern.");
    decayResetButton.setTooltip ("Reset decay steps in the active workspace.");
    kickSettingsButton.setTooltip ("Open kick settings and choose its WAV file.");
    findMissingButton.setTooltip ("Locate and relink missing WAV files.");
    startLabel.setTooltip ("Current playback start offset in steps.");

    // The stacking helper asks for the shown tool windows through this callback. The destructor
    // resets it before deleting any tool window.
    windows.stack = std::make_unique<kovra::WindowStacking> (*this, [this] { return shownToolWindows(); });
    // A 50 ms timer gives 20 ticks a second.
    startTimer (50);

    // Each vertical blank calls animateFrame with the time in seconds: a counter reading of
    // 12345.6 ms becomes 12.3456 s.
    frameCallback = std::make_unique<juce::VBlankAttachment> (this, [this]
    {
        animateFrame (juce::Time::getMillisecondCounterHiRes() * 0.001);
    });
}

KovraAudioProcessorEditor::~KovraAudioProcessorEditor()
{
    // The timer and frame callback stop first, so no tick or frame reaches the parts torn down
    // below.
    stopTimer();
    frameCallback.reset();
    windows.stack.reset();

    // Each pointer is emptied before its window is deleted.
    const auto deleteWindow = [] (auto& owner)
    {
        // The member is null before the window's destructor runs, so anything that reads it during
        // that deletion already sees no window.
        auto window = std::move (owner);
        window.reset();
    };
    deleteWindow (windows.about);
    deleteWindow (windows.missingFiles);
    deleteWindow (windows.ringtracer);
    deleteWindow (windows.mpc);

    // Live captures end before the progress indicators are cleared, so no capture is still running
    // once they show inactive.
    processor.endLiveCaptures();

    for (auto& progress : captureProgress)
        progress.active = false;

    // Closes any edit transaction still open, so it is not left pending after the window is gone.
    processor.endEditTransaction();

    // The list holds a pointer to the model member; detaching it here means the list no longer
    // refers to the model when the members are destroyed.
    if (fileList.getModel() != nullptr)
        fileList.setModel (nullptr);

    // Clears the look-and-feel pointer before the theme member is destroyed.
    setLookAndFeel (nullptr);
}

void KovraAudioProcessorEditor::cacheControlImages()
{
    // A full paint of the window is mostly its controls' paths and text: those on the plain
    // background are kept as images. The controls over something the window paints (the kick
    // panel, the scope, the status line, the level meter, the separator under the header) show
    // it through their edges.
    const std::initializer_list<const juce::Component*> overPanels { &kickPlayButton, &kickSettingsButton, &kickLockButton,
                                                                     &fileNameLabel, &titleLabel, &masterSlider, &mpcButton,
                                                                     &fileSequenceRandomButton, &fileSequenceResetButton,
                                                                     &fileSequenceSwitch };
    // Every child present now, whether visible or hidden, goes into the cached layer unless it
    // matches one of the listed pointers. A control added after this call is never cached.
    for (auto* child : getChildren())
        if (std::find (overPanels.begin(), overPanels.end(), child) == overPanels.end())
            layers.controls.add (*child);
}

//==============================================================================
void KovraAudioProcessorEditor::configureHeaderControls()
{
    // The version macro is joined to the literal at compile time, so the title always shows the
    // build's version.
    titleLabel.setText ("Velq Kovra v" JucePlugin_VersionString, juce::dontSendNotification);
    titleLabel.setFont (juce::Font (14.0f, juce::Font::bold | juce::Font::italic));
    titleLabel.setJustificationType (juce::Justification::centredRight);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (kovra::palette::text::muted));
    // The title ignores mouse clicks and renders to a cached image, so it is not redrawn from text
    // on every paint.
    titleLabel.setInterceptsMouseClicks (false, false);
    titleLabel.setBufferedToImage (true);
    addAndMakeVisible (titleLabel);

    // Header buttons get an ID, a handler and visibility, but unlike the lane and transport
    // buttons their handlers are not wrapped as undoable.
    const auto addButton_ = [this] (juce::Button& button, const char* id, std::function<void()> handler)
    {
        button.setComponentID (id);
        button.onClick = std::move (handler);
        addAndMakeVisible (button);
    };

    addButton_ (aboutButton, "about", [this] { showAboutWindow(); });
    aboutButton.setTooltip ("About Kovra: version, build date and build details.");
    addButton_ (loadPresetButton, "global_preset_load", [this] { loadGlobalPreset(); });
    addButton_ (saveButton, "global_preset_save", [this] { saveGlobalPreset(); });
    addButton_ (exportButton, "export_workspace_wav", [this] { exportWorkspace(); });
    addButton_ (collectButton, "collect_preset_files", [this] { collectPresetFiles(); });
    addButton_ (findMissingButton, "find_missing_files", [this] { showMissingFilesWindow(); });

    // List, sequence and ring form one joined strip: the left end is connected on its right, the
    // middle on both sides, the right end on its left. List sets file mode 0 and sequence sets 1.
    addButton_ (listModeButton, "file_mode_list", [this] { setFileMode (0); });
    listModeButton.setTooltip ("Select files manually");
    setLaneColours (listModeButton);
    listModeButton.setConnectedEdges (juce::Button::ConnectedOnRight);

    addButton_ (seqButton, "file_sequence_enable", [this] { setFileMode (1); });
    seqButton.setTooltip ("Enable the file sequencer");
    setLaneColours (seqButton);
    seqButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

    addButton_ (ringButton, "open_ringtracer", [this] { showRingtracerWindow(); });
    ringButton.setTooltip ("Open Ringtracer: edit and record the shared file timeline");
    setLaneColours (ringButton);
    ringButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    // Run once the three mode buttons exist; configureLaneControls runs it again after the file
    // sequence switch is set up, since that switch also reflects the mode.
    updateFileModeButtons();

    addButton_ (mpcButton, "open_mpc", [this] { showMpcWindow(); });
    mpcButton.setTooltip ("MPC: independent slice and repeat recording (16 slices)");

    addButton.onClick = [this] { addFiles(); };
    addAndMakeVisible (addButton);
    replaceButton.onClick = [this] { replaceSelectedFile(); };
    // Replace and clear start disabled; they are enabled separately from here.
    replaceButton.setEnabled (false);
    addAndMakeVisible (replaceButton);
    fileClearButton.onClick = [this] { clearSelectedFile(); };
    fileClearButton.setEnabled (false);
    addAndMakeVisible (fileClearButton);

    fileList.setComponentID ("file_library");
    // The model is a member of the editor; the destructor detaches it before the editor goes.
    fileList.setModel (&fileListModel);
    fileList.setRowHeight (32);
    // Rows are selected when the mouse is released, not when it is pressed.
    fileList.setRowSelectedOnMouseDown (false);
    addAndMakeVisible (fileList);

    fileNameLabel.setComponentID ("scope_filename");
    fileNameLabel.setFont (juce::Font (13.0f));
    fileNameLabel.setJustificationType (juce::Justification::centredRight);
    fileNameLabel.setBorderSize (juce::BorderSize<int> (0));
    fileNameLabel.setColour (juce::Label::textColourId, juce::Colour (kovra::palette::text::light));
    addAndMakeVisible (fileNameLabel);
}

void KovraAudioProcessorEditor::configureTransportControls()
{
    playButton.setComponentID ("transport_play");
    playButton.setColour (juce::TextButton::buttonColourId, juce::Colour (kovra::palette::window::panel));
    setPlayColours (playButton);
    // The toggle state and the accessible title both come from the same playing flag, so they
    // agree when the window opens.
    playButton.setToggleState (processor.playing.load(), juce::dontSendNotification);
    playButton.setTitle (processor.playing.load() ? "Stop playback" : "Start playback");
    playButton.onClick = [this] { togglePlayback(); };
    addAndMakeVisible (playButton);

    rhythmButton.setComponentID ("rhythm_mode");
    rhythmButton.setTooltip ("Straight / Triplet: straight or triplet subdivisions, with separate patterns. Bar duration stays unchanged.");
    rhythmButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (kovra::palette::controls::laneOnFill));
    rhythmButton.onClick = [this] { switchRhythm(); };
    // wrapUndoable is handed the handler itself, so the call must come after the handler is
    // assigned; before that it would receive an empty handler.
    wrapUndoable (rhythmButton.onClick);
    addAndMakeVisible (rhythmButton);

    const auto addStartButton = [this] (juce::TextButton& button, const char* id, const char* tip, std::function<void()> handler)
    {
        button.setComponentID (id);
        button.setTooltip (tip);
        button.onClick = std::move (handler);
        addAndMakeVisible (button);
    };

    // The start offset buttons move by one step each way and are not wrapped as undoable here;
    // only apply bakes the offset into the patterns.
    addStartButton (startLeftButton, "start_offset_left", "Start: move back one step (left arrow)", [this] { stepStartOffset (-1); });
    addStartButton (startRightButton, "start_offset_right", "Start: move forward one step (right arrow)", [this] { stepStartOffset (1); });
    addStartButton (startResetButton, "start_offset_reset", "Restore the original start", [this] { resetStartOffset(); });
    addStartButton (startApplyButton, "start_offset_apply",
                    "Bake Start into the active patterns and reset it to zero. Round to the nearest 1/8 (1/8T in Triplet); "
                    "ties round forward. Undo restores the original.",
                    [this] { applyStartOffset(); });
    addStartButton (editLoopFullButton, "edit_loop_full", "Leave the editing loop at the end of this bar", [this] { releaseEditLoop(); });

    startLabel.setColour (juce::Label::textColourId, juce::Colour (kovra::palette::text::muted).darker (0.25f));
    startLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (startLabel);

    initButton.setComponentID ("initialise_lanes");
    initButton.onClick = [this] { initialiseLanes(); };
    wrapUndoable (initButton.onClick);
    addAndMakeVisible (initButton);

    metronomeButton.setComponentID ("metronome");
    metronomeButton.setTitle ("Metronome");
    metronomeButton.setTooltip ("Metronome: quarter-note clicks with a higher first beat. Right-click to set volume. Not included in WAV exports.");
    // The button flips its own toggle state on click, so the handler reads the new state. A
    // right-click opens the volume popup instead.
    metronomeButton.setClickingTogglesState (true);
    setLaneColours (metronomeButton);
    metronomeButton.setToggleState (processor.metronomeEnabled.load(), juce::dontSendNotification);
    metronomeButton.onClick = [this] { setMetronomeFromButton(); };
    metronomeButton.onRightClick = [this] (const juce::MouseEvent&) { showMetronomePopup(); };
    addAndMakeVisible (metronomeButton);

    dualButton.setComponentID ("dual_slices");
    dualButton.setTooltip ("Dual: play slice pairs (0 to 2, 2 to 4...) without changing the lanes.");
    dualButton.setClickingTogglesState (true);
    dualButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (kovra::palette::controls::dualOnFill));
    dualButton.setColour (juce::TextButton::textColourOnId, juce::Colour (kovra::palette::controls::dualOnText));
    // Set silently from the processor, so opening the window does not run the handler or record an
    // undoable edit.
    dualButton.setToggleState (processor.dualSlices.load(), juce::dontSendNotification);
    dualButton.onClick = [this] { setDualFromButton(); };
    wrapUndoable (dualButton.onClick);
    addAndMakeVisible (dualButton);

    quantizeCursorToggle.setTooltip ("Align the matrix cursor to the recorded quantized position.");
    quantizeCursorToggle.setColour (juce::ToggleButton::textColourId, juce::Colour (kovra::palette::text::light));
    quantizeCursorToggle.setToggleState (processor.quantizeCursor.load(), juce::dontSendNotification);
}

void KovraAudioProcessorEditor::configureLaneControls()
{
    // A null ID leaves the button's component ID unset. Every handler is wrapped as undoable after
    // it is assigned.
    const auto addLaneButton = [this] (juce::Button& button, const char* id, const char* tip, std::function<void()> handler)
    {
        if (id != nullptr)
            button.setComponentID (id);
        button.setTooltip (tip);
        button.onClick = std::move (handler);
        wrapUndoable (button.onClick);
        addAndMakeVisible (button);
    };

    // A switch toggles itself on click and takes the lane colours. Its first state is set without
    // notification, so no handler fires while the window is being built.
    const auto makeSwitch = [] (juce::TextButton& button, bool on)
    {
        button.setClickingTogglesState (true);
        setLaneColours (button);
        button.setToggleState (on, juce::dontSendNotification);
    };

    addLaneButton (sliceOrderResetButton, nullptr, "Reset slice order in the active workspace.", [this] { resetSliceOrder(); });
    addLaneButton (sliceOrderRandomButton, nullptr,
                   "Randomize slice order in the active workspace; right-click: twice as slow. Hidden bars are preserved.",
                   [this] { randomizeSliceOrder(); });
    // The text and the toggle state are set from the same flag, so the switch shows on or off
    // consistently when the window opens.
    sliceOrderSwitch.setButtonText (onOffText (processor.sliceOrderEnabled.load()));
    makeSwitch (sliceOrderSwitch, processor.sliceOrderEnabled.load());
    addLaneButton (sliceOrderSwitch, "slice_order_enable",
                   "Enable slice order. Off plays slices in their natural order; the pattern is kept.",
                   [this] { setSliceOrderFromSwitch(); });

    addLaneButton (repeatRandomButton, nullptr,
                   "Randomize repeat steps in the active workspace; right-click: twice as slow. Hidden bars are preserved.",
                   [this] { randomizeRepeats(); });
    addLaneButton (repeatResetButton, nullptr, "Reset repeat steps in the active workspace.", [this] { resetRepeats(); });
    repeatSwitch.setButtonText (onOffText (processor.repeatEnabled.load()));
    makeSwitch (repeatSwitch, processor.repeatEnabled.load());
    addLaneButton (repeatSwitch, "repeat_enable", "Enable repeats. Off plays at 1/16; the pattern is kept.",
                   [this] { setRepeatFromSwitch(); });

    addLaneButton (reverseRandomButton, "reverse_random",
                   "Random reverse steps in the workspace; right-click: twice as slow. Hidden bars are preserved.",
                   [this] { randomizeReverse(); });
    addLaneButton (reverseResetButton, "reverse_reset", "Reset reverse steps in the workspace.", [this] { resetReverse(); });
    // The reverse switch gets its toggling and colours set up by hand instead of through
    // makeSwitch.
    reverseSwitch.setClickingTogglesState (true);
    setLaneColours (reverseSwitch);
    addLaneButton (reverseSwitch, "reverse_enable",
                   "Enable reverse per step. Off keeps the pattern and plays slices forward.",
                   [this] { setReverseFromSwitch(); });

    addLaneButton (fileSequenceRandomButton, nullptr,
                   "Randomize active steps between 0 and MAX, including empty slots. Right-click: twice as slow.",
                   [this] { randomizeFileSequence(); });
    addLaneButton (fileSequenceResetButton, "file_sequence_reset", "Reset active steps to the selected file.",
                   [this] { fillFileSequence(); });

    // This switch is set up without addLaneButton, so its click is not wrapped as undoable. It
    // maps its new toggle state to file mode 1 or 0, the same modes the list and sequence buttons
    // set.
    fileSequenceSwitch.setComponentID ("file_lane_enable");
    fileSequenceSwitch.setTooltip ("Enable FILE SEQ. Off returns to the selected file.");
    fileSequenceSwitch.setClickingTogglesState (true);
    setLaneColours (fileSequenceSwitch);
    fileSequenceSwitch.onClick = [this] { setFileMode (fileSequenceSwitch.getToggleState() ? 1 : 0); };
    addAndMakeVisible (fileSequenceSwitch);
    // Called again now that the file sequence switch exists, so all the mode controls show the
    // current mode.
    updateFileModeButtons();

    addLaneButton (decayRandomButton, "decay_random",
                   "Random decay steps: 1/16 with Qt 1/16, otherwise 1/8. Right-click: twice as slow. Hidden bars are preserved.",
                   [this] { randomizeDecay(); });
    addLaneButton (decayResetButton, "decay_reset", "Reset decay steps in the active workspace.", [this] { resetDecay(); });

    adsrButton.setTooltip ("Open envelope settings: attack, release, sustain and decay range.");
    // Opens the envelope popup; the handler is not wrapped as undoable.
    adsrButton.onClick = [this] { showEnvelopePopup(); };
    addAndMakeVisible (adsrButton);

    // The envelope switch's first state comes from the decay lane flag.
    makeSwitch (envelopeSwitch, processor.decayLaneEnabled.load());
    addLaneButton (envelopeSwitch, "envelope_enable", "Enable the decay envelope; switching off preserves the pattern.",
                   [this] { setEnvelopeFromSwitch(); });
}

void KovraAudioProcessorEditor::configureKickControls()
{
    const auto& kick = processor.getWindowState()->kick;

    kickPlayButton.setComponentID ("kick_play");
    kickPlayButton.setTooltip ("Enable kick at the interval selected in Settings while the transport is playing.");
    kickPlayButton.setColour (juce::TextButton::buttonColourId, juce::Colour (kovra::palette::window::panel).brighter (0.1f));
    setPlayColours (kickPlayButton);
    // The toggle state and the accessible title both follow the kick's enabled setting from the
    // window state.
    kickPlayButton.setToggleState (kick.settings.enabled, juce::dontSendNotification);
    kickPlayButton.setTitle (kick.settings.enabled ? "Disable kick" : "Enable kick");
    kickPlayButton.onClick = [this] { toggleKick(); };
    wrapUndoable (kickPlayButton.onClick);
    addAndMakeVisible (kickPlayButton);

    kickSettingsButton.setComponentID ("kick_settings");
    kickSettingsButton.onClick = [this] { showKickPopup(); };
    addAndMakeVisible (kickSettingsButton);

    kickLockButton.setComponentID ("kick_lock");
    kickLockButton.setTooltip ("Keep the kick WAV, playback, volume, In/Out and pitch when recalling local presets.");
    kickLockButton.setClickingTogglesState (true);
    kickLockButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (kovra::palette::controls::laneOnFill));
    kickLockButton.setColour (juce::TextButton::textColourOnId, juce::Colour (kovra::palette::window::accent));
    // The lock starts from the processor's flag and is set without notification; its handler is
    // wrapped as undoable.
    kickLockButton.setToggleState (processor.kickLocked.load(), juce::dontSendNotification);
    kickLockButton.onClick = [this] { setKickLockFromButton(); };
    wrapUndoable (kickLockButton.onClick);
    addAndMakeVisible (kickLockButton);
}

void KovraAudioProcessorEditor::configureComboBoxes()
{
    // The tooltip is optional; a null leaves it unset. Only user changes reach the handler, which
    // is wrapped as undoable after it is assigned.
    const auto setUp = [this] (ProcessorComboBox& box, const char* id, const char* tip, std::function<void()> handler)
    {
        box.setComponentID (id);
        if (tip != nullptr)
            box.setTooltip (tip);
        box.onUserChange = std::move (handler);
        wrapUndoable (box.onUserChange);
        addAndMakeVisible (box);
    };

    // Item IDs equal the bar counts, so the slot's loopBars value selects its item directly: 2
    // picks "loop 2 bars".
    loopBarsBox.addItem ("loop 1 bar", 1);
    loopBarsBox.addItem ("loop 2 bars", 2);
    loopBarsBox.addItem ("loop 4 bars", 4);
    loopBarsBox.setSelection (settingsOfSlot (processor.editedSlot.load()).loopBars, false);
    setUp (loopBarsBox, "file_loop_bars", "Musical duration of the selected file (1, 2 or 4 bars).", [this] { loopBarsChanged(); });

    // No items are added to the portion box here.
    setUp (portionBox, "file_portion", "File section used by the matrix.", [this] { portionChanged(); });

    // IDs are the slice counts themselves, so getSlicesPerBar's 8 or 16 selects the matching item.
    slicesPerBarBox.addItem ("8 sl/bar", 8);
    slicesPerBarBox.addItem ("16 sl/bar", 16);
    slicesPerBarBox.setSelection (processor.getSlicesPerBar(), false);
    setCompactBoxColours (slicesPerBarBox);
    setUp (slicesPerBarBox, "slices_per_bar", nullptr, [this] { slicesPerBarChanged(); });

    // IDs are the quantize divisions 16, 8 and 4, so the processor's mouseQuantize value selects
    // its item directly.
    for (const int n : { 16, 8, 4 })
        quantizeBox.addItem ("qt " + kovra::gesture::quantizeName (n, false), n);
    quantizeBox.setSelection (processor.mouseQuantize.load(), false);
    setCompactBoxColours (quantizeBox);
    setUp (quantizeBox, "mouse_quantize", nullptr, [this] { quantizeChanged(); });

    // IDs 1, 2 and 4 give "workspace 1 bar", "workspace 2 bars" and "workspace 4 bars", and
    // workspaceBars selects among them directly.
    for (const int n : { 1, 2, 4 })
        workspaceBox.addItem ("workspace " + juce::String (n) + (n == 1 ? " bar" : " bars"), n);
    workspaceBox.setSelection (processor.workspaceBars.load(), false);
    setUp (workspaceBox, "workspace_bars", "Lane loop length. Hidden bars are preserved.", [this] { workspaceChanged(); });

    // One item for each straight slice count, with the count as its ID.
    for (const int n : kovra::grid::straightSliceCounts)
        matrixSlicesBox.addItem (juce::String (n) + " slices", n);
    matrixSlicesBox.setSelection (processor.matrixSlices.load(), false);
    setUp (matrixSlicesBox, "matrix_slices",
           "Number of matrix slices. Marker positions are stored separately for 8, 16, 32 and 64 slices.",
           [this] { matrixSlicesChanged(); });

    launchModeBox.addItem ("launch off", 1);
    launchModeBox.addItem ("launch beat", 2);
    launchModeBox.addItem ("launch bar", 3);
    // ComboBox item IDs cannot be 0 in JUCE, so the IDs run from 1 and the mode is shifted by one:
    // launch mode 0 selects ID 1, "launch off", and mode 2 selects ID 3.
    launchModeBox.setSelection (processor.launchMode.load() + 1, false);
    launchModeBox.fontReduction = 2.0f;
    setUp (launchModeBox, "launch_mode",
           "Preset recall: immediate, next beat or next bar. Click the pending preset again to cancel.",
           [this] { launchModeChanged(); });
}

void KovraAudioProcessorEditor::configureSliders()
{
    const juce::Colour text (kovra::palette::text::light);

    // Whole BPM from 20 to 300 with increment and decrement buttons.
    tempoSlider.setSliderStyle (juce::Slider::IncDecButtons);
    tempoSlider.setRange (20.0, 300.0, 1.0);
    tempoSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 88, 30);
    tempoSlider.setTextValueSuffix (" BPM");
    // Set without notification before the handler is attached, so the first value does not count
    // as a tempo change.
    tempoSlider.setValue (processor.tempo.load(), juce::dontSendNotification);
    kovra::readTypedNumbers (tempoSlider);
    tempoSlider.onValueChange = [this] { tempoChanged(); };
    makeSliderUndoable (tempoSlider);
    addAndMakeVisible (tempoSlider);

    filePitchSlider.setComponentID ("file_pitch");
    filePitchSlider.setTooltip ("Loop pitch: -12 to +12 semitones. Right-click or double-click: 0.");
    filePitchSlider.getProperties().set ("bipolarPitch", true);
    filePitchSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    filePitchSlider.setRange (-12.0, 12.0, 1.0);
    filePitchSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 48, 19);
    filePitchSlider.setTextValueSuffix (" st");
    // With alt, a double-click returns the slider to 0 semitones.
    filePitchSlider.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    kovra::readTypedNumbers (filePitchSlider);
    filePitchSlider.setColour (juce::Slider::backgroundColourId, kovra::Theme::sliderTrackColour());
    filePitchSlider.setColour (juce::Slider::trackColourId, kovra::Theme::sliderFillColour());
    filePitchSlider.setColour (juce::Slider::textBoxTextColourId, text.darker (0.6f));
    filePitchSlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    filePitchSlider.onValueChange = [this] { filePitchChanged(); };
    makeSliderUndoable (filePitchSlider);
    // Marking the slider visible before adding it as a child has the same effect as adding it
    // visible.
    filePitchSlider.setVisible (true);
    addChildComponent (filePitchSlider);

    fileVolumeSlider.setComponentID ("file_volume");
    fileVolumeSlider.setTooltip ("Clip volume in dB. Right-click or double-click: 0.0 dB.");
    fileVolumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    // Volume is a percentage from 0 to 200 in steps of 0.1; the double-click value of 100 is the
    // 0.0 dB the tooltip names.
    fileVolumeSlider.setRange (0.0, 200.0, 0.1);
    fileVolumeSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 58, 17);
    showVolumeInDecibels (fileVolumeSlider);
    fileVolumeSlider.setDoubleClickReturnValue (true, 100.0, juce::ModifierKeys::altModifier);
    // The volume slider copies its four colours from the pitch slider, so it must run after the
    // pitch slider's colours are set.
    for (const auto id : { juce::Slider::backgroundColourId, juce::Slider::trackColourId,
                           juce::Slider::textBoxTextColourId, juce::Slider::textBoxOutlineColourId })
        fileVolumeSlider.setColour (id, filePitchSlider.findColour (id));
    fileVolumeSlider.onValueChange = [this] { fileVolumeChanged(); };
    makeSliderUndoable (fileVolumeSlider);
    fileVolumeSlider.setVisible (true);
    addChildComponent (fileVolumeSlider);

    masterSlider.setComponentID ("master_volume");
    masterSlider.setTooltip ("Master volume in dB. Right-click or double-click: 0.0 dB.");
    masterSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    masterSlider.setRange (0.0, 200.0, 0.1);
    masterSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 66, 16);
    showVolumeInDecibels (masterSlider);
    masterSlider.setDoubleClickReturnValue (true, 100.0, juce::ModifierKeys::altModifier);
    masterSlider.setColour (juce::Slider::textBoxTextColourId, text.withAlpha (0.6f));
    masterSlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    // The processor holds master volume as a gain; a stored 0.5 shows as 50 on this 0 to 200
    // scale, and 1.0 shows as 100.
    masterSlider.setValue (processor.masterVolume.load() * 100.0, juce::dontSendNotification);
    // Refreshes the text box, so the value set silently above is shown through the decibel
    // formatting installed just before.
    masterSlider.updateText();
    masterSlider.onValueChange = [this] { masterVolumeChanged(); };
    makeSliderUndoable (masterSlider);
    addAndMakeVisible (masterSlider);
}

void KovraAudioProcessorEditor::configurePresetStrip()
{
    // Seeds the last switch count from the processor's counter, so only switches counted after the
    // window opens register as new.
    presetStrip.lastSwitchCount = processor.presetSwitchCounter.load();

    // A button's index is its place within the viewed bank. Right-click and drag map it to a
    // preset across all banks as viewBank × localPresetsPerBank + i, reading the bank when the
    // event fires: bank 2, button 3 gives 2 × localPresetsPerBank + 3.
    for (int i = 0; i < (int) localPresetButtons.size(); ++i)
    {
        auto& button = localPresetButtons[(size_t) i];
        button.setButtonText (juce::String (i));
        button.setComponentID ("local_preset_" + juce::String (i));
        button.setTooltip ("Release: recall / drag: reorder / right-click: name and colour");
        button.barColour = KovraAudioProcessor::defaultColourForIndex (i);
        // A click passes only the button's place within the bank, not the preset's index across
        // all banks.
        button.onClick = [this, i] { handleLocalPresetClick (i); };
        button.onRightClick = [this, i] (const juce::MouseEvent&)
        {
            showLocalPresetSettings (processor.viewBank.load() * KovraAudioProcessor::localPresetsPerBank + i);
        };
        button.onDrag = [this, i] (const juce::MouseEvent& e, bool finished)
        {
            moveLocalPresetByDrag (processor.viewBank.load() * KovraAudioProcessor::localPresetsPerBank + i, e, finished);
        };
        button.setVisible (true);
        addChildComponent (button);
    }

    for (int b = 0; b < (int) bankButtons.size(); ++b)
    {
        auto& button = bankButtons[(size_t) b];
        // Banks are lettered from 'A': bank 0 is A, bank 1 is B.
        const auto letter = juce::String::charToString ((juce::juce_wchar) ('A' + b));
        const int first = b * KovraAudioProcessor::localPresetsPerBank;
        button.setButtonText (letter);
        button.setComponentID ("local_bank_" + juce::String (b));
        // The tooltip's range starts at the bank's first pattern and ends at first + 15.
        button.setTooltip ("Bank " + letter + ": patterns " + juce::String (first) + "-" + juce::String (first + 15)
                           + ". Browse without changing playback.");
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (kovra::palette::controls::laneOnFill));
        button.setColour (juce::TextButton::textColourOnId, juce::Colour (kovra::palette::window::accent));
        // The bank, store and clear buttons each send their key presses to the editor, so keys
        // pressed while one of them has focus still reach the editor's handling.
        button.addKeyListener (this);
        button.onClick = [this, b] { showBank (b); };
        button.setVisible (true);
        addChildComponent (button);
    }

    storeButton.setComponentID ("local_store");
    storeButton.setTooltip ("Store current state in a target slot. Escape cancels.");
    storeButton.addKeyListener (this);
    // Store starts target action 1 and clear starts target action 2; in each case a slot must then
    // be chosen as the target.
    storeButton.onClick = [this] { beginLocalPresetTargetAction (1); };
    addAndMakeVisible (storeButton);

    stripClearButton.setComponentID ("local_clear");
    stripClearButton.setTooltip ("Clear a target slot. Escape cancels.");
    stripClearButton.addKeyListener (this);
    stripClearButton.onClick = [this] { beginLocalPresetTargetAction (2); };
    addAndMakeVisible (stripClearButton);
}
