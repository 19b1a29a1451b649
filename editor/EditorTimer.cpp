/*
 * Refreshes the editor from the processor on two clocks. timerCallback takes one ViewSnapshot for
 * the tick and syncs buttons, sliders, combo boxes, the file list, preset strip and status line
 * from it and from the processor's atomics. animateFrame runs per display frame: it decays the
 * meter, keeps the cursor trail, and repaints only the regions that collectRepaintAreas finds
 * changed. It does this by comparing this frame's FrameRepaintState with the one kept in
 * painted.frameState. Several values persist in members between calls (lastLoadCounter,
 * presetStrip.lastActive, portionChoicesKey, rhythmControlsTriplet, fileListState.lastSyncedSlot);
 * each one lets a later call skip work or detect a change.
 */
#include "editor/KovraAudioProcessorEditor.h"

#include "editor/logic/PaintGeometry.h"
#include "editor/logic/RefreshText.h"
#include "engine/Grid.h"
#include "engine/KovraAudioProcessor.h"
#include "engine/PortionCode.h"
#include "engine/StepCell.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// The refresh leaves a control alone while the user holds it or types into it.
bool isBusy (const juce::Component& c)
{
    // The true arguments also count a child that is held or has focus, as a slider's text box can
    // be.
    return c.isMouseButtonDown (true) || c.hasKeyboardFocus (true);
}

juce::String onOffText (bool on)
{
    return on ? "on" : "off";
}

void setToggle (juce::Button& button, bool on)
{
    button.setToggleState (on, juce::dontSendNotification);
}

// A bipolar phase or level compares unequal to itself when it is NaN, so such a frame repaints.
bool changed (float a, float b) noexcept
{
    return ! (a == b);
}

int slicesPerBarOf (const KovraAudioProcessor& p)
{
    // The slice count per bar depends on triplet mode and on whether the portion code selects the
    // half grid.
    return kovra::grid::slicesPerBar (p.triplet.load(), kovra::portionCodeHalfGrid (p.portionCode.load()));
}
} // namespace

//==============================================================================
void KovraAudioProcessorEditor::RepaintList::add (juce::Rectangle<int> area) noexcept
{
    // An empty rectangle, as an absent play head gives, is dropped. Once the list is full, further
    // areas are merged into the last entry, so nothing is lost; only a larger region gets
    // repainted.
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return;

    if (count < capacity)
        areas[(size_t) count++] = area;
    else
        areas[(size_t) capacity - 1] = areas[(size_t) capacity - 1].getUnion (area);
}

//==============================================================================
void KovraAudioProcessorEditor::timerCallback()
{
    const double now = juce::Time::getMillisecondCounterHiRes();

    // The border flash is also advanced on every animation frame; the timer keeps it moving when
    // no frames arrive.
    updateBorderFlash (now);

    // One view snapshot, with the processor's window state in it, serves the whole tick. The
    // window takes no lock: the processor assembles a new state only when its locked part changed.
    auto snapshot = ViewSnapshot::take (processor);
    const auto& state = *snapshot.state;
    // The states are compared by pointer, so any newly assembled state counts as changed, even one
    // with equal contents.
    const bool stateChanged = ! viewSnapshotValid || snapshot.state != viewSnapshot.state;

    if (stateChanged)
        ramLabelStale = true;

    // The RAM label is updated at most once a second; the stale flag keeps a change waiting until
    // then.
    if (ramLabelStale && now - lastRamLabelTime >= 1000.0)
        updateRamLabel (state.sampleMemoryBytes);

    setToggle (metronomeButton, processor.metronomeEnabled.load());

    if (processor.takeStateLoadRefused())
        statusText = processor.stateRefusalText();

    updateHoverHint();
    syncRhythmControls();
    reportLoadsAndPresets (now);

    if (! isBusy (masterSlider))
        masterSlider.setValue (processor.masterVolume.load() * 100.0, juce::dontSendNotification);

    // Runs on every tick; the Look comparison inside keeps unchanged ticks cheap.
    refreshLocalPresetButtons();

    const int slot = processor.editedSlot.load();

    undoButton.setEnabled (state.undoAvailable);
    redoButton.setEnabled (state.redoAvailable);
    // A path's full name asks the system for the working folder: only a new state brings new paths.
    if (stateChanged)
        syncBankPaths (state.bankPaths);

    // Settings of the edited slot under the current portion code; several syncs below share them.
    const auto settings = state.settingsOf (slot, processor.portionCode.load());
    syncSelectedFileControls (slot, settings);
    syncTransportAndKick (snapshot);
    updateScopeLabelColour();
    syncSelectionsAndToggles (settings.loopBars);
    updateFileModeButtons();
    updateFilePortionChoices (slot, settings);
    // The snapshot is moved away here, so it must not be used after this call.
    repaintWhenViewChanged (std::move (snapshot));

    // std::exchange clears the flag while reading it, so restored values are shown once per load,
    // after the other controls have been synced.
    if (std::exchange (restorePending, false))
        showRestoredValues();

    refreshStatusLine (now);
    windows.stack->update();
}

void KovraAudioProcessorEditor::refreshStatusLine (double now)
{
    // Any change in the status reports starts a flash lasting statusFlashMilliseconds.
    const bool reported = statusText.getReports() != painted.lastPaintedReports;
    if (reported)
    {
        painted.lastPaintedReports = statusText.getReports();
        painted.statusFlashUntil = now + statusFlashMilliseconds;
    }

    const bool flashing = now < painted.statusFlashUntil;
    // Only the status line is repainted, and only for a new report or when the flash turns on or
    // off.
    if (reported || flashing != painted.statusFlashing)
    {
        painted.statusFlashing = flashing;
        repaint (areas.statusLine);
    }
}

void KovraAudioProcessorEditor::reportLoadsAndPresets (double now)
{
    const int loads = processor.stateLoadCounter.load();

    // The processor counts state loads; a different count means at least one load happened since
    // the last tick.
    if (loads != lastLoadCounter)
    {
        lastLoadCounter = loads;
        // A load the window did not make (host restore, loaded session) brings its own tempo.
        tempoSlider.setValue (processor.tempo.load(), juce::dontSendNotification);
        restorePending = true;

        // The demo folder chooser opens at most once per window; later loads only show the demo
        // status text.
        if (! windows.demoChooserShown && processor.demoFilesMissing.load())
        {
            windows.demoChooserShown = true;
            chooseDemoSamplesFolder();
        }
        else if (processor.demoStatus.isNotEmpty())
        {
            statusText = processor.demoStatus;
        }
    }

    const int active = processor.activeLocalPreset.load();

    if (active != presetStrip.lastActive)
    {
        // A lastActive of -2 marks the first check, which shows no flash; a newly active preset
        // otherwise flashes its slot for 900 ms. The click and drag handlers update lastActive
        // themselves, so their own changes do not flash.
        if (presetStrip.lastActive != -2 && active >= 0)
        {
            presetStrip.flashSlot = active;
            presetStrip.flashUntil = now + 900.0;
        }

        presetStrip.lastActive = active;
        tempoSlider.setValue (processor.tempo.load(), juce::dontSendNotification);

        // While a store or clear target is armed, the status keeps that prompt instead of
        // announcing the preset.
        if (active >= 0 && presetStrip.targetMode == 0)
            statusText = "Local preset " + juce::String (active) + " active.";
    }
}

void KovraAudioProcessorEditor::showRestoredValues()
{
    ++restoreCount;
    const auto settings = processor.getWindowState()->settingsOf (processor.editedSlot.load(), processor.portionCode.load());
    masterSlider.setValue (processor.masterVolume.load() * 100.0, juce::dontSendNotification);
    fileVolumeSlider.setValue (settings.volume * 100.0, juce::dontSendNotification);
    filePitchSlider.setValue (settings.pitch, juce::dontSendNotification);
}

// The paths arrive by value and are converted to full names before the comparison, so an unchanged
// list rebuilds nothing.
void KovraAudioProcessorEditor::syncBankPaths (juce::StringArray paths)
{
    for (auto& path : paths)
        path = kovra::refresh::fullPathName (path);

    if (paths == fileListState.bankPaths)
        return;

    // The updating flag is raised while the list changes and then put back to its earlier value,
    // so a call nested inside another update leaves it raised.
    const bool previous = fileListState.updating;
    fileListState.updating = true;
    fileListState.bankPaths = std::move (paths);
    fileList.updateContent();
    fileListState.updating = previous;
}

void KovraAudioProcessorEditor::syncTransportAndKick (const ViewSnapshot& view)
{
    const bool playing = processor.playing.load();
    setToggle (playButton, playing);
    playButton.setTitle (playing ? "Stop playback" : "Start playback");

    const auto& kick = view.state->kick;
    const bool kickEnabled = kick.settings.enabled;
    setToggle (kickLockButton, processor.kickLocked.load());
    setToggle (kickPlayButton, kickEnabled);
    kickPlayButton.setTitle (kickEnabled ? "Disable kick" : "Enable kick");
    // The button is usable when a kick is loaded, or while the kick is enabled so that it can
    // still be turned off.
    kickPlayButton.setEnabled (kick.kick != nullptr || kickEnabled);

    const bool hostSync = processor.hostSync.load();
    tempoSlider.setEnabled (! hostSync);

    // Under host sync the slider is disabled and shows the effective tempo.
    if (hostSync)
        tempoSlider.setValue (processor.effectiveTempo.load(), juce::dontSendNotification);
}

void KovraAudioProcessorEditor::syncSelectionsAndToggles (int editedLoopBars)
{
    loopBarsBox.setSelection (editedLoopBars, false);
    matrixSlicesBox.setSelection (processor.matrixSlices.load(), false);
    workspaceBox.setSelection (processor.workspaceBars.load(), false);
    // Launch mode ids in the box are the processor's value plus one.
    launchModeBox.setSelection (processor.launchMode.load() + 1, false);

    const bool triplet = processor.triplet.load();
    const int total = processor.workspaceBars.load() * kovra::grid::stepsPerBar (triplet);
    // The offset is wrapped into 0 to total - 1, including negative values. Example: total 64 and
    // offset -5 give ((-5 % 64) + 64) % 64 = 59.
    const int offset = total > 0 ? ((processor.startOffset.load() % total) + total) % total : 0;
    startLabel.setText ("start " + juce::String (offset), juce::dontSendNotification);
    startApplyButton.setEnabled (offset != 0);

    slicesPerBarBox.setSelection (slicesPerBarOf (processor), false);
    quantizeBox.setSelection (processor.mouseQuantize.load(), false);

    setToggle (dualButton, processor.dualSlices.load());
    setToggle (quantizeCursorToggle, processor.quantizeCursor.load());

    // Each lane switch shows "on" or "off" as its text, matching its toggle state.
    const auto setSwitch = [] (juce::Button& button, bool on)
    {
        setToggle (button, on);
        button.setButtonText (onOffText (on));
    };

    setSwitch (envelopeSwitch, processor.decayLaneEnabled.load());
    setSwitch (sliceOrderSwitch, processor.sliceOrderEnabled.load());
    setSwitch (repeatSwitch, processor.repeatEnabled.load());
    setSwitch (reverseSwitch, processor.reverseLaneEnabled.load());
}

void KovraAudioProcessorEditor::repaintWhenViewChanged (ViewSnapshot snapshot)
{
    // A full repaint of the editor and file list happens only when the snapshot differs from the
    // last one, or on the first call.
    if (viewSnapshotValid && snapshot == viewSnapshot)
        return;

    viewSnapshot = std::move (snapshot);
    viewSnapshotValid = true;
    ++fullRepaintCount;
    fileList.repaint();
    repaint();
}

//==============================================================================
FileSettings KovraAudioProcessorEditor::settingsOfSlot (int slot)
{
    return processor.getWindowState()->settingsOf (slot, processor.portionCode.load());
}

void KovraAudioProcessorEditor::updateRamLabel (juce::int64 sampleMemoryBytes)
{
    ramLabelStale = false;
    ramLabel.setText (kovra::refresh::wavRamText (sampleMemoryBytes), juce::dontSendNotification);
    lastRamLabelTime = juce::Time::getMillisecondCounterHiRes();
}

// Runs on every tick but rebuilds the boxes only when triplet mode changes, because their items
// and labels depend on it.
void KovraAudioProcessorEditor::syncRhythmControls()
{
    const bool triplet = processor.triplet.load();

    if ((triplet ? 1 : 0) == rhythmControlsTriplet)
        return;

    rhythmControlsTriplet = triplet ? 1 : 0;
    rhythmButton.setButtonText (triplet ? "triplet" : "straight");
    setToggle (rhythmButton, triplet);

    slicesPerBarBox.clear (juce::dontSendNotification);
    for (const int n : { kovra::grid::fileStepsPerBar (triplet), kovra::grid::stepsPerBar (triplet) })
        slicesPerBarBox.addItem (juce::String (n) + " sl/bar", n);
    slicesPerBarBox.setSelection (slicesPerBarOf (processor), true);

    quantizeBox.clear (juce::dontSendNotification);
    for (const int n : { 16, 8, 4 })
        quantizeBox.addItem ("qt " + kovra::gesture::quantizeName (n, triplet), n);
    quantizeBox.setSelection (processor.mouseQuantize.load(), true);

    matrixSlicesBox.clear (juce::dontSendNotification);
    if (triplet)
        for (const int n : kovra::grid::tripletSliceCounts)
            matrixSlicesBox.addItem (juce::String (n) + " slices", n);
    else
        for (const int n : kovra::grid::straightSliceCounts)
            matrixSlicesBox.addItem (juce::String (n) + " slices", n);
    matrixSlicesBox.setSelection (processor.matrixSlices.load(), true);
    matrixSlicesBox.setTooltip ("Matrix slice count. Marker positions are kept separately for each size.");

    repeatSwitch.setTooltip (triplet ? "Enable repeats. Off plays at 1/16T; the pattern is kept."
                                     : "Enable repeats. Off plays at 1/16; the pattern is kept.");
    // Setting -1 makes the next updateFilePortionChoices rebuild the portion box even if its key
    // is unchanged.
    portionChoicesKey = -1;
}

juce::String KovraAudioProcessorEditor::repeatRateLabel (int row) const
{
    return kovra::refresh::repeatRateText (row, processor.triplet.load());
}

void KovraAudioProcessorEditor::updateFilePortionChoices()
{
    const int slot = processor.editedSlot.load();
    updateFilePortionChoices (slot, settingsOfSlot (slot));
}

void KovraAudioProcessorEditor::updateFilePortionChoices (int slot, const FileSettings& settings)
{
    const int loopBars = settings.loopBars;
    // Length of the matrix window in bars; for example, 32 slices at 16 slices per bar give 2.0.
    const double windowBars = (double) processor.matrixSlices.load() / slicesPerBarOf (processor);
    // One number stands for slot, loop length and window length; the box is rebuilt only when it
    // changes. Example: slot 3, 4 bars, window 2.0 give 400 + 40 + 4 = 444.
    const int key = (slot + 1) * 100 + loopBars * 10 + (int) (2.0 * windowBars);
    bool rebuilt = false;

    if (key != portionChoicesKey)
    {
        portionChoicesKey = key;
        portionBox.clear (juce::dontSendNotification);

        for (const auto& choice : kovra::refresh::portionChoices (loopBars, windowBars))
            portionBox.addItem (choice.text, choice.id);

        rebuilt = true;
    }

    const int id = kovra::refresh::portionChoiceId (settings.selectedPortion, windowBars);

    // After a rebuild the selection is always set again, because clearing the box removed it.
    if (rebuilt || id != portionBox.lastId)
        portionBox.setSelection (id, true);

    // Choosing a portion only matters when a slot is selected and the window is shorter than the
    // loop.
    portionBox.setEnabled (slot >= 0 && windowBars < loopBars);
}

void KovraAudioProcessorEditor::syncSelectedFileControls()
{
    const int slot = processor.editedSlot.load();
    syncSelectedFileControls (slot, settingsOfSlot (slot));
}

void KovraAudioProcessorEditor::syncSelectedFileControls (int slot, const FileSettings& settings)
{
    // The unsigned cast turns a negative slot into a huge value, so -1 counts as invalid along
    // with indices past the end.
    const bool valid = (unsigned) slot < (unsigned) fileListState.bankPaths.size();

    {
        const bool previous = fileListState.updating;
        fileListState.updating = true;

        if (! valid)
            fileList.deselectAllRows();
        else if (fileList.getSelectedRow (0) != slot)
            fileList.selectRow (slot);

        fileListState.updating = previous;
    }

    for (auto* c : std::initializer_list<juce::Component*> { &replaceButton, &fileClearButton, &loopBarsBox,
                                                            &filePitchSlider, &fileVolumeSlider })
        c->setEnabled (valid);

    // The last synced slot decides below whether the user is still editing the same file.
    const int previous = fileListState.lastSyncedSlot;
    fileListState.lastSyncedSlot = slot;

    // A slot's settings carry its volume (1 outside the bank, as the processor reports it).
    if (! (slot == previous && isBusy (fileVolumeSlider)))
        fileVolumeSlider.setValue (settings.volume * 100.0, juce::dontSendNotification);

    // Equivalent to the volume rule: pitch is left alone only while the same slot stays selected
    // and its slider is held or focused.
    if (slot != previous || ! isBusy (filePitchSlider))
        filePitchSlider.setValue (settings.pitch, juce::dontSendNotification);

    if (slot != previous || settings.loopBars != loopBarsBox.lastId)
        loopBarsBox.setSelection (settings.loopBars, true);

    updateFilePortionChoices (slot, settings);
    buildFileConnectorPath();
}

void KovraAudioProcessorEditor::refreshDisplayedSample()
{
    const auto state = processor.getWindowState();
    painted.displayedSample = state->activeSample;
    painted.displayedSlotSettings = state->activeSettings;
    updateScopeLabel();
}

//==============================================================================
void KovraAudioProcessorEditor::animateFrame (double timestampSeconds)
{
    // Visible all the way up to a window. isShowing() also asks the window system whether the
    // window is minimised: on Linux a round trip to the X server on every frame.
    const auto visibleOnAWindow = [this]
    {
        for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
            if (! c->isVisible())
                return false;
        return getPeer() != nullptr;
    };

    if (! visibleOnAWindow())
    {
        // Zeroing the last frame time makes the next visible frame use a 1/60 s step instead of
        // the whole hidden gap.
        painted.lastFrameTime = 0.0;
        return;
    }

    // A timestamp that goes backwards gives a step of 0, not a negative one.
    const double dt = painted.lastFrameTime > 0.0 ? std::max (0.0, timestampSeconds - painted.lastFrameTime) : 1.0 / 60.0;
    painted.lastFrameTime = timestampSeconds;

    const float peak = processor.takePeakLevel();
    // The meter falls by a factor of 0.9 per 1/60 s and jumps up to any higher peak. Example: a
    // step of 1/30 s gives 0.9^2 = 0.81.
    meterLevel = std::max ((float) std::pow (0.9, dt * 60.0) * meterLevel, peak);

    // Snapping tiny levels to zero ends the decay, so the meter stops changing and stops causing
    // repaints.
    if (meterLevel < 1.0e-3f)
        meterLevel = 0.0f;

    const double now = juce::Time::getMillisecondCounterHiRes();
    updateBorderFlash (now);
    pushCursorTrail();
    // Trail entries older than 487.5 ms are dropped.
    painted.cursorTrail.erase (std::remove_if (painted.cursorTrail.begin(), painted.cursorTrail.end(),
                                       [now] (const CursorTrailEntry& e) { return now - e.timeMs > 487.5; }),
                       painted.cursorTrail.end());

    const auto list = collectRepaintAreas();

    for (int i = 0; i < list.count; ++i)
        repaint (list.areas[(size_t) i]);

    // Bit row of rowMask asks for that file list row to be repainted; 16 rows are checked.
    for (int row = 0; row < 16; ++row)
        if ((list.rowMask >> row) & 1)
            fileList.repaintRow (row);
}

KovraAudioProcessorEditor::RepaintList KovraAudioProcessorEditor::collectRepaintAreas()
{
    using namespace kovra::paint;

    const int step = processor.currentStep.load();
    const bool triplet = processor.triplet.load();
    const int bars = processor.workspaceBars.load();
    const int steps = kovra::grid::stepsPerBar (triplet) * bars;
    const int fileSteps = kovra::grid::fileStepsPerBar (triplet) * bars;

    FrameRepaintState now;
    using Code = kovra::gesture::Code;
    // Lanes count as capturing during a slice, repeat or file capture gesture, or while any
    // capture is still in progress.
    now.lanesCapturing = gestureState.code == Code::sliceCapture || gestureState.code == Code::repeatCapture || gestureState.code == Code::fileCapture
                      || std::any_of (captureProgress.begin(), captureProgress.end(), [] (const CaptureProgress& c) { return c.active; });
    now.playingStep = processor.playing.load() && step >= 0;
    now.blinkOn = ((juce::Time::getMillisecondCounter() / 200) % 2) == 0;
    now.activeSlot = processor.activeSlot.load();
    now.editLoopBar = processor.editLoopBar.load();
    now.playingLoopBar = processor.playingLoopBar.load();
    now.meterLevel = meterLevel;
    now.beatPhase = processor.beatPhase.load();
    now.currentStep = step;
    // -1 marks the file sequence as off, so no file play head is drawn.
    now.fileStep = processor.fileSequenceEnabled.load() ? processor.currentFileStep.load() : -1;
    now.sliceStrip = processor.playing.load() && processor.portionPhase.load() >= 0.0f ? processor.currentSlice.load() : -1;
    now.captureStrips = captureStripStates();
    now.decayLevel = decayLaneLevel();
    now.cursor = { painted.lastCursorSlice, painted.lastCursorRow, gestureState.code == Code::matrixCapture ? 1 : 0 };

    const auto m = areas.matrix;
    // In dual mode the cursor column spans two slices, from marker s to marker s + 2.
    if (painted.lastCursorSlice >= 0)
    {
        const bool dual = processor.dualSlices.load();
        const int s = cursorColumnSlice (painted.lastCursorSlice, processor.matrixSlices.load(), dual);
        now.cursorColumn = cursorColumnArea (m, processor.getSliceMarker (s), processor.getSliceMarker (s + (dual ? 2 : 1)));
    }

    if (! painted.cursorTrail.empty())
        now.trailCount = cursorTrailAreas (CursorTrailKey::make (processor, m, painted.cursorTrail, painted.lastCursorSlice, painted.lastCursorRow,
                                                                painted.lastCursorRecording, colour (kovra::palette::window::accent)),
                                           now.trailAreas);

    const float lanePhase = processor.lanePhase.load();
    // The play head rectangles of this frame, empty when a head is not shown. Their order must
    // stay the same from frame to frame, because they are compared with last frame's by index.
    now.movers = { kickPhaseArea (areas.kickPanel, processor.kickPhase.load()),
                   matrixPlayheadArea (m, processor.portionPhase.load()),
                   step >= 0 && step < steps ? stepPlayheadArea (areas.sliceOrderLane, areas.repeatLane, lanePhase) : juce::Rectangle<int>(),
                   step >= 0 ? reversePlayheadArea (areas.reverseLane, lanePhase) : juce::Rectangle<int>(),
                   processor.decayLaneEnabled.load() ? decayPlayheadArea (areas.decayLane, lanePhase) : juce::Rectangle<int>(),
                   transportPlayheadArea (areas.transportBar, processor.transportPhase.load()),
                   now.fileStep >= 0 && now.fileStep < fileSteps
                       ? fileSequencePlayheadArea (areas.fileSequenceLane, (float) now.fileStep + processor.fileStepPhase.load(), fileSteps)
                       : juce::Rectangle<int>() };
    now.valid = true;

    const auto last = painted.frameState;
    painted.frameState = now;

    // With no valid earlier frame, for example on the first one, everything is repainted.
    const bool all = ! last.valid;
    // The lanes also repaint on each blink change while no loop bar is being edited but one is
    // playing.
    const bool lanes = all || now.lanesCapturing || last.lanesCapturing || now.editLoopBar != last.editLoopBar
                    || now.playingLoopBar != last.playingLoopBar
                    || (now.editLoopBar < 0 && now.playingLoopBar >= 0 && now.blinkOn != last.blinkOn);
    const bool rows = all || now.activeSlot != last.activeSlot || now.playingStep != last.playingStep;

    RepaintList list;

    // Both the row that was active and the row that is active now are repainted, within the 16
    // rows of the mask.
    if (rows)
        for (const int slot : { last.activeSlot, now.activeSlot })
            if (slot >= 0 && slot < 16)
                list.rowMask = (juce::uint16) (list.rowMask | (1u << slot));

    // The scope scrolls while it shows sound; silence shows the same wherever it stands.
    if (all || painted.scopeHistory.viewChanges (processor, juce::Time::getMillisecondCounterHiRes() * 0.001))
        list.add (scopeArea (areas.waveform));

    // Each play head where it stood and where it stands.
    for (size_t i = 0; i < now.movers.size(); ++i)
        if (all || now.movers[i] != last.movers[i])
        {
            // Both old and new positions are added, so the head is wiped where it was and drawn
            // where it is.
            list.add (last.movers[i]);
            list.add (now.movers[i]);
        }

    // The trail fades on every frame while it lasts, and where it lay must be wiped.
    for (int i = 0; i < now.trailCount; ++i)
        list.add (now.trailAreas[(size_t) i]);

    // Old trail areas are added only where the new trail differs from the old one or is shorter.
    for (int i = 0; i < last.trailCount; ++i)
        if (i >= now.trailCount || last.trailAreas[(size_t) i] != now.trailAreas[(size_t) i])
            list.add (last.trailAreas[(size_t) i]);

    if (all || now.sliceStrip != last.sliceStrip)
        list.add (sliceStripArea (areas.waveform));

    if (all || changed (now.meterLevel, last.meterLevel))
        list.add (grownArea (areas.meter));

    if (all || changed (now.beatPhase, last.beatPhase))
    {
        const auto tempo = tempoSlider.getBounds();
        list.add ({ tempo.getX() - 1, tempo.getBottom() + 2, tempo.getWidth() + 2, 6 });
    }

    if (all || now.cursor != last.cursor || now.cursorColumn != last.cursorColumn)
    {
        list.add (last.cursorColumn);
        list.add (now.cursorColumn);
    }

    if (lanes)
    {
        for (const auto& area : { areas.sliceOrderLane, areas.repeatLane, areas.reverseLane, areas.decayLane, areas.decayValueStrip,
                                  areas.sliceCaptureStrip, areas.repeatCaptureStrip, areas.fileCaptureStrip, areas.editFile })
            list.add (grownArea (area));

        list.add (decayHeaderArea (areas.decayLane));
        list.add (grownArea (transportBarRegion (areas.transportBar)));
    }

    // A new step lights its column in both step lanes and puts its values into the capture strips.
    if (now.currentStep != last.currentStep)
        for (const int s : { last.currentStep, now.currentStep })
            for (const auto& lane : { areas.sliceOrderLane, areas.repeatLane })
                list.add (stepColumnArea (lane, s, steps));

    const std::array<juce::Rectangle<int>, 3> strips { areas.sliceCaptureStrip, areas.repeatCaptureStrip, areas.fileCaptureStrip };
    for (size_t i = 0; i < strips.size(); ++i)
        if (now.captureStrips[i] != last.captureStrips[i])
            list.add (grownArea (strips[i]));

    // The decay header and value strip follow the decay level; a NaN level repaints them every
    // frame.
    if (changed (now.decayLevel, last.decayLevel))
    {
        list.add (decayHeaderArea (areas.decayLane));
        list.add (grownArea (areas.decayValueStrip));
    }

    if (now.fileStep != last.fileStep)
        list.add (grownArea (areas.fileSequenceLane));

    // The value area is placed from the file sequence buttons' positions and repaints with the
    // file rows.
    if (rows)
        list.add (fileSequenceValueArea (fileSequenceRandomButton.getX(), fileSequenceResetButton.getY()));

    return list;
}

// Works out where the cursor stands this frame and, if it moved, pushes its previous position onto
// the trail. While recording with quantize on, the cursor follows the processor's current cell and
// stays put when there is no step or cell. While recording without quantize, it follows the
// gesture. When not recording, it follows the slice and repeat the processor is playing.
void KovraAudioProcessorEditor::pushCursorTrail()
{
    const bool recording = gestureState.code == kovra::gesture::Code::matrixCapture;
    int slice = painted.lastCursorSlice, row = painted.lastCursorRow;

    if (recording)
    {
        if (processor.quantizeCursor.load() && processor.currentStep.load() >= 0)
        {
            const int cell = processor.currentCell.load();
            const int slices = std::max (1, processor.matrixSlices.load());

            if (cell >= 0)
            {
                slice = kovra::cellSlice (cell) % slices;
                row = kovra::cellRepeat (cell);
            }
        }
        else
        {
            slice = gestureState.slice;
            row = gestureState.row;
        }
    }
    else
    {
        slice = processor.currentSlice.load();
        row = processor.currentRepeat.load();
    }

    if (slice == painted.lastCursorSlice && row == painted.lastCursorRow && recording == painted.lastCursorRecording)
        return;

    // The trail starts afresh when the cursor had no position or switched between recording and
    // playing.
    if (painted.lastCursorSlice < 0 || recording != painted.lastCursorRecording)
        painted.cursorTrail.clear();

    if (painted.lastCursorSlice >= 0)
    {
        // The trail holds at most 24 entries; the oldest is dropped first.
        if (painted.cursorTrail.size() >= 24)
            painted.cursorTrail.erase (painted.cursorTrail.begin());

        // The position being left joins the trail with its time, which the age cull in
        // animateFrame reads.
        painted.cursorTrail.push_back ({ painted.lastCursorSlice, painted.lastCursorRow, juce::Time::getMillisecondCounterHiRes(), painted.lastCursorRecording });
    }

    painted.lastCursorSlice = slice;
    painted.lastCursorRow = row;
    painted.lastCursorRecording = recording;
}
