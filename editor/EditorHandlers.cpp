/*
 * Handles the editor's buttons, combo boxes, sliders and file dialogs. Most handlers pass one
 * control's value to a processor setter, then update statusText, refresh the controls that depend
 * on it and repaint. Some also run timerCallback at once, or drop the running gesture and cursor
 * trail when the grid it refers to changes. Loading, saving, exporting and collecting a session
 * share runSessionFileAction. It chains chooseSessionFile, an optional replace confirmation and
 * the action, and guards each asynchronous callback with a SafePointer to the editor. Hooks in
 * sessionDialogs can replace the system chooser and alert.
 */
#include "editor/KovraAudioProcessorEditor.h"

#include "editor/logic/GestureGeometry.h"
#include "editor/logic/SessionFiles.h"
#include "editor/parts/Chooser.h"
#include "engine/Grid.h"
#include "engine/KovraAudioProcessor.h"
#include "engine/PortionCode.h"

#include <cmath>

namespace
{
/** A bar count computed as a division, in its shortest decimal form: 0.5, 1, 2, 4. */
juce::String barsText (double bars)
{
    return juce::String (bars);
}

int workspaceStepsOf (const KovraAudioProcessor& p)
{
    return kovra::gesture::workspaceSteps (p.workspaceBars.load(), p.triplet.load());
}

// Whether the processor's current portion code selects the half grid, as decided by
// kovra::portionCodeHalfGrid.
bool onHalfGrid (const KovraAudioProcessor& p)
{
    return kovra::portionCodeHalfGrid (p.portionCode.load());
}
} // namespace

//==============================================================================
void KovraAudioProcessorEditor::setFileMode (int mode)
{
    // A running Ringtracer recording ends first, as its own edit.
    if (windows.ringtracer != nullptr)
        windows.ringtracer->getPanel().stopRecording();

    // The sequence flag and any slot switch share one transaction, so a single undo restores both.
    processor.beginEditTransaction();
    processor.hideRingtracerCursor();
    processor.setFileSequenceEnabled (mode == 1);

    const int edited = processor.editedSlot.load();
    // List mode (0) activates the edited slot if it is not already active. A failure only sets the
    // status text, and the transaction still ends.
    if (mode == 0 && edited >= 0 && edited != processor.activeSlot.load())
        if (const auto result = processor.activateSlot (edited); result.failed())
            statusText = result.getErrorMessage();

    processor.endEditTransaction();
    updateFileModeButtons();
    repaint();
}

void KovraAudioProcessorEditor::updateFileModeButtons()
{
    const bool sequence = processor.fileSequenceEnabled.load();
    // The buttons show the processor's resulting state, not the requested mode. The ring button is
    // always released. dontSendNotification keeps their click handlers from running again.
    listModeButton.setToggleState (! sequence, juce::dontSendNotification);
    seqButton.setToggleState (sequence, juce::dontSendNotification);
    fileSequenceSwitch.setToggleState (sequence, juce::dontSendNotification);
    fileSequenceSwitch.setButtonText (sequence ? "on" : "off");
    ringButton.setToggleState (false, juce::dontSendNotification);
}

juce::String KovraAudioProcessorEditor::percentToDecibelText (double percent)
{
    if (percent <= 0.0)
        return "-inf dB";
    // Maps 100% to 0 dB and 50% to about -6.0 dB, floored at -100 dB, with one decimal place.
    return juce::String (juce::jmax (20.0 * std::log10 (percent / 100.0), -100.0), 1) + " dB";
}

void KovraAudioProcessorEditor::showVolumeInDecibels (juce::Slider& slider)
{
    slider.textFromValueFunction = [] (double value) { return percentToDecibelText (value); };
    kovra::readTypedNumbers (slider, { "dB", -100.0 }, [] (double decibels)
    {
        // The inverse of percentToDecibelText: -6 dB gives about 50.1%, and -100 dB or below gives
        // 0%.
        return decibels > -100.0 ? 100.0 * std::pow (10.0, decibels * 0.05) : 0.0;
    });
}

//==============================================================================
void KovraAudioProcessorEditor::togglePlayback()
{
    // Toggles from the processor's state rather than the button's, so the button cannot drift from
    // the engine.
    const bool nowPlaying = ! processor.playing.load();
    processor.setPlaying (nowPlaying);
    playButton.setToggleState (nowPlaying, juce::dontSendNotification);
    playButton.setTitle (nowPlaying ? "Stop playback" : "Start playback");
}

void KovraAudioProcessorEditor::switchRhythm()
{
    processor.setTriplet (! processor.triplet.load());
    // Switching triplet changes the step grid, so any running gesture is dropped (its remaining
    // drags do nothing) and the trail is cleared.
    gestureState.code = kovra::gesture::Code::none;
    painted.cursorTrail.clear();
    timerCallback();
    repaint();
}

void KovraAudioProcessorEditor::resetStartOffset()
{
    const int steps = workspaceStepsOf (processor);
    // Steps back by the wrapped offset, which brings it to 0. For example, an offset of 5 on a
    // 16-step workspace steps by -5.
    stepStartOffset (-kovra::wrapIndex (processor.startOffset.load(), steps));
}

void KovraAudioProcessorEditor::applyStartOffset()
{
    const int wanted = kovra::wrapIndex (processor.startOffset.load(), workspaceStepsOf (processor));
    // The engine may round the offset it commits. The status shows both values when they differ,
    // e.g. "+4 steps (rounded from +5)".
    const int applied = processor.commitStartOffset();

    statusText = "Start applied: +" + juce::String (applied) + " steps"
               + (applied != wanted ? " (rounded from +" + juce::String (wanted) + ")" : juce::String())
               + "; Start reset to 0.";
    timerCallback();
    repaint();
}

void KovraAudioProcessorEditor::releaseEditLoop()
{
    // Bar -1 releases the edit loop.
    processor.setEditLoopBar (-1);
    repaint();
}

void KovraAudioProcessorEditor::initialiseLanes()
{
    processor.resetPattern();
    gestureState.code = kovra::gesture::Code::none;
    painted.cursorTrail.clear();
    refreshFileList();
    statusText = "Init: lanes reset, selected file active, FILE SEQ and ADSR off. Local presets kept.";
    timerCallback();
    repaint();
}

void KovraAudioProcessorEditor::setMetronomeFromButton()
{
    processor.setMetronomeEnabled (metronomeButton.getToggleState());
}

void KovraAudioProcessorEditor::setDualFromButton()
{
    processor.setDualSlices (dualButton.getToggleState());
}

//==============================================================================
void KovraAudioProcessorEditor::resetSliceOrder()
{
    processor.resetCellSlices();
    statusText = "Slices reset.";
    repaint();
}

void KovraAudioProcessorEditor::randomizeSliceOrder()
{
    processor.randomizeMatrix (false, true, sliceOrderRandomButton.slow);
    statusText = "Slices randomized.";
    repaint();
}

void KovraAudioProcessorEditor::setSliceOrderFromSwitch()
{
    processor.setSliceOrderEnabled (sliceOrderSwitch.getToggleState());
    timerCallback();
    repaint();
}

void KovraAudioProcessorEditor::randomizeRepeats()
{
    processor.randomizeMatrix (true, true, repeatRandomButton.slow);
    repaint();
}

void KovraAudioProcessorEditor::resetRepeats()
{
    // Resets every repeat in the workspace to 3 on the half grid and 2 otherwise.
    processor.fillCellRepeats (onHalfGrid (processor) ? 3 : 2, kovra::LaneSpan::workspace);
    repaint();
}

void KovraAudioProcessorEditor::setRepeatFromSwitch()
{
    processor.setRepeatEnabled (repeatSwitch.getToggleState());
    timerCallback();
    repaint();
}

void KovraAudioProcessorEditor::randomizeReverse()
{
    processor.randomizeReverseLane (true, reverseRandomButton.slow);
    repaint();
}

void KovraAudioProcessorEditor::resetReverse()
{
    // The reset goes through the same engine call as randomizing, with both flags false.
    processor.randomizeReverseLane (false, false);
    repaint();
}

void KovraAudioProcessorEditor::setReverseFromSwitch()
{
    processor.setReverseLaneEnabled (reverseSwitch.getToggleState());
    timerCallback();
    repaint();
}

void KovraAudioProcessorEditor::randomizeFileSequence()
{
    processor.randomizeFileSequence (fileSequenceRandomButton.slow);
    repaint();
}

void KovraAudioProcessorEditor::fillFileSequence()
{
    processor.fillFileSequence();
    timerCallback();
    repaint();
}

void KovraAudioProcessorEditor::randomizeDecay()
{
    processor.randomizeDecayLane (decayRandomButton.slow);
    repaint();
}

void KovraAudioProcessorEditor::resetDecay()
{
    // Resets the decay lane by setting every point to 1.0.
    processor.fillDecayPoints (1.0f);
    repaint();
}

void KovraAudioProcessorEditor::setEnvelopeFromSwitch()
{
    const bool on = envelopeSwitch.getToggleState();
    processor.setDecayLaneEnabled (on);
    envelopeSwitch.setButtonText (on ? "on" : "off");
    repaint();
}

void KovraAudioProcessorEditor::toggleKick()
{
    // Copies the kick settings, flips enabled and writes the whole struct back, so the other
    // settings are kept.
    auto settings = processor.getWindowState()->kick.settings;
    settings.enabled = ! settings.enabled;
    processor.setKickSettings (settings);
    timerCallback();
}

void KovraAudioProcessorEditor::setKickLockFromButton()
{
    processor.setKickLocked (kickLockButton.getToggleState());
}

//==============================================================================
void KovraAudioProcessorEditor::loopBarsChanged()
{
    processor.setEditedLoopBars (loopBarsBox.getSelectedId());
    updateFilePortionChoices();
    // Reads the slot's loopBars back after setting them, so the status shows the value the engine
    // actually stored.
    statusText = "WAV length: " + juce::String (settingsOfSlot (processor.editedSlot.load()).loopBars)
               + " bar(s). Sequence: " + juce::String (processor.workspaceBars.load()) + " bar(s).";
}

void KovraAudioProcessorEditor::portionChanged()
{
    // The matrix length in bars is slices / slicesPerBar. The portion start is (id - 1) times that
    // length, capped at one bar. For example, 16 slices at 8 per bar is 2 bars, so id 3 starts at
    // bar 2.0. 4 slices at 8 per bar is 0.5 bar, so id 3 starts at 1.0.
    const double bars = processor.matrixSlices.load() / (double) processor.getSlicesPerBar();
    const double portion = (portionBox.getSelectedId() - 1) * juce::jmin (bars, 1.0);
    processor.setEditedPortion (portion);
    const auto selected = settingsOfSlot (processor.editedSlot.load()).selectedPortion;
    // Adds 1 to show the zero-based start as a bar number counted from 1.
    statusText = "Matrix: " + barsText (bars) + " bar(s), starting at bar " + juce::String (selected + 1.0) + ".";
    repaint();
}

void KovraAudioProcessorEditor::slicesPerBarChanged()
{
    processor.requantizePortions (slicesPerBarBox.getSelectedId());
    // The matrix length in bars changed, so the portion choices are rebuilt.
    updateFilePortionChoices();

    const double bars = processor.matrixSlices.load() / (double) processor.getSlicesPerBar();
    statusText = "Matrix: " + barsText (bars) + " bar(s) / " + juce::String (processor.matrixSlices.load())
               + " slices. Reset the sequence for ordered playback.";
    repaint();
}

void KovraAudioProcessorEditor::quantizeChanged()
{
    processor.setMouseQuantize (quantizeBox.getSelectedId());
}

void KovraAudioProcessorEditor::workspaceChanged()
{
    processor.setWorkspaceBars (workspaceBox.getSelectedId());
    // A new workspace length invalidates the running gesture, the decay anchor and the trail.
    gestureState.code = kovra::gesture::Code::none;
    gestureState.decayIndex = -1;
    painted.cursorTrail.clear();
    repaint();
}

void KovraAudioProcessorEditor::matrixSlicesChanged()
{
    processor.setMatrixSlices (matrixSlicesBox.getSelectedId());
    gestureState.code = kovra::gesture::Code::none;
    painted.cursorTrail.clear();
    // Forgets the last cursor cell, because its slice and row belong to the old slice count.
    painted.lastCursorSlice = -1;
    painted.lastCursorRow = -1;

    const int slices = processor.matrixSlices.load();
    statusText = "Matrix: " + juce::String (slices) + " slices / " + barsText (slices / (double) processor.getSlicesPerBar())
               + " bar(s).";
    updateFilePortionChoices();
    repaint();
}

void KovraAudioProcessorEditor::launchModeChanged()
{
    // Combo IDs start at 1, so the launch mode is id - 1.
    processor.setLaunchMode (launchModeBox.getSelectedId() - 1);
}

void KovraAudioProcessorEditor::tempoChanged()
{
    processor.setTempo (tempoSlider.getValue());
}

void KovraAudioProcessorEditor::filePitchChanged()
{
    processor.setSlotPitch (processor.editedSlot.load(), (float) filePitchSlider.getValue());
}

void KovraAudioProcessorEditor::fileVolumeChanged()
{
    // Converts the slider percentage to a gain, e.g. 100 becomes 1.0.
    processor.setSlotVolume (processor.editedSlot.load(), (float) (fileVolumeSlider.getValue() / 100.0));
}

void KovraAudioProcessorEditor::masterVolumeChanged()
{
    const auto gain = (float) (masterSlider.getValue() / 100.0);
    // A gain that is not finite is ignored.
    if (std::isfinite (gain))
        processor.setMasterVolume (gain);
}

//==============================================================================
void KovraAudioProcessorEditor::loadGlobalPreset()
{
    runSessionFileAction (kovra::session::Purpose::load, [this] (const juce::File& file)
    {
        // Loading replaces the whole session, so the file list, tempo and the other controls are
        // refreshed. The tempo slider is set without notification so it does not send the value
        // back as an edit.
        statusText = kovra::session::loadSession (processor, file);
        // A whole new session: lists, trail and every control follow it at once.
        painted.cursorTrail.clear();
        refreshFileList();
        tempoSlider.setValue (processor.tempo.load(), juce::dontSendNotification);
        timerCallback();
        repaint();
    });
}

void KovraAudioProcessorEditor::saveGlobalPreset()
{
    runSessionFileAction (kovra::session::Purpose::save, [this] (const juce::File& file)
    {
        statusText = kovra::session::saveSession (processor, file);
    });
}

void KovraAudioProcessorEditor::exportWorkspace()
{
    runSessionFileAction (kovra::session::Purpose::exportAudio, [this] (const juce::File& file)
    {
        statusText = kovra::session::exportWorkspace (processor, file);
    });
}

void KovraAudioProcessorEditor::collectPresetFiles()
{
    runSessionFileAction (kovra::session::Purpose::collect, [this] (const juce::File& folder)
    {
        statusText = kovra::session::collectSession (processor, folder);
    });
}

void KovraAudioProcessorEditor::runSessionFileAction (kovra::session::Purpose purpose, std::function<void (const juce::File&)> action)
{
    using kovra::session::Purpose;
    // The SafePointer becomes null if the editor is deleted while a dialog is open. Each callback
    // checks it before touching the editor.
    juce::Component::SafePointer<KovraAudioProcessorEditor> editor (this);

    const auto cancelled = [editor, purpose]
    {
        if (editor != nullptr)
        {
            editor->statusText = kovra::session::cancelledStatus (purpose);
            editor->repaint (editor->areas.statusLine);
        }
    };

    const auto perform = [editor, action] (const juce::File& file)
    {
        if (editor != nullptr)
        {
            action (file);
            editor->repaint (editor->areas.statusLine);
        }
    };

    chooseSessionFile (purpose, [editor, purpose, cancelled, perform] (const juce::File& chosen)
    {
        if (editor == nullptr)
            return;
        // An empty File from the chooser means the dialog was cancelled.
        if (chosen == juce::File())
            return cancelled();

        const auto file = kovra::session::withDefaultExtension (purpose, chosen);
        // Only save and export overwrite, so only they ask for confirmation when the file exists.
        // Load and collect run directly.
        const bool replaces = (purpose == Purpose::save || purpose == Purpose::exportAudio) && file.exists();
        if (! replaces)
            return perform (file);

        editor->confirmReplace (file, [file, cancelled, perform] (bool replace)
        {
            if (replace)
                perform (file);
            else
                cancelled();
        });
    });
}

void KovraAudioProcessorEditor::chooseSessionFile (kovra::session::Purpose purpose, std::function<void (const juce::File&)> done)
{
    const auto spec = kovra::session::chooserSpec (purpose);
    const auto start = chooserFolders->startFor (spec.kind);
    // Each result, including an empty one, is passed to folders->remember before done runs.
    auto remembered = [folders = chooserFolders, kind = spec.kind, done,
                       dialog = kovra::WindowStacking::dialogOpened()] (const juce::File& chosen)
    {
        folders->remember (kind, chosen);
        done (chosen);
    };

    // When sessionDialogs.choose is set, it replaces the system file chooser.
    if (sessionDialogs.choose != nullptr)
        return sessionDialogs.choose (purpose, start, std::move (remembered));

    // The chooser is kept in windows.fileChooser because an asynchronously launched
    // juce::FileChooser must outlive its launch call.
    windows.fileChooser = kovra::makeChooser (spec.title, start, spec.pattern);

    juce::Component::SafePointer<KovraAudioProcessorEditor> editor (this);
    kovra::launchChooser (*windows.fileChooser, spec.flags, [editor, remembered] (const juce::FileChooser& chooser)
    {
        if (editor != nullptr)
            remembered (chooser.getResult());
    });
}

void KovraAudioProcessorEditor::confirmReplace (const juce::File& file, std::function<void (bool)> done)
{
    if (sessionDialogs.confirmReplace != nullptr)
        return sessionDialogs.confirmReplace (file, std::move (done));

    // Result 1 is the Replace button. Any other result, including closing the box, counts as
    // cancel.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Replace file?",
                                        file.getFileName() + " already exists. Replace it?", "Replace", "Cancel", this,
                                        juce::ModalCallbackFunction::create ([done] (int result) { done (result == 1); }));
}
