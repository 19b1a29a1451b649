#include "editor/KovraAudioProcessorEditor.h"

#include "editor/RefreshText.h"
#include "engine/Grid.h"
#include "engine/KovraAudioProcessor.h"
#include "engine/PortionCode.h"
#include "engine/StepCell.h"

#include <algorithm>
#include <cmath>

namespace
{
// The refresh leaves a control alone while the user holds it or types into it.
bool isBusy (const juce::Component& c)
{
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

juce::Rectangle<int> grown (juce::Rectangle<int> r) noexcept
{
    return { r.getX() - 1, r.getY() - 1, r.getWidth() + 2, r.getHeight() + 2 };
}

int slicesPerBarOf (const KovraAudioProcessor& p)
{
    return kovra::grid::slicesPerBar (p.triplet.load(), kovra::portionCodeHalfGrid (p.portionCode.load()));
}
} // namespace

//==============================================================================
void KovraAudioProcessorEditor::RepaintList::add (juce::Rectangle<int> area) noexcept
{
    if (area.getWidth() > 0 && area.getHeight() > 0 && count < capacity)
        areas[(size_t) count++] = area;
}

//==============================================================================
void KovraAudioProcessorEditor::timerCallback()
{
    const double now = juce::Time::getMillisecondCounterHiRes();

    updateBorderFlash (now);

    // Every lock the window takes is a moment in which the audio thread could find it busy and
    // drop a block, so what lives under the locks is read again only when the processor says
    // it may have changed, or while an edit is open.
    const auto lockedState = lockedStateKey();
    const bool lockedStateChanged = ! viewSnapshotValid || lockedState != lastLockedState
                                    || processor.transactionDepth > 0;
    lastLockedState = lockedState;

    if (lockedStateChanged)
        ramLabelStale = true;

    if (ramLabelStale && now - lastRamLabelTime >= 1000.0)
        updateRamLabel();

    setToggle (metronomeButton, processor.metronomeEnabled.load());

    if (processor.stateLoadRefused.exchange (false))
        statusText = "State not loaded: incompatible preset format. Load a normalized preset or use the matching Kovra version.";

    updateHoverHint();
    syncRhythmControls();
    reportLoadsAndPresets (now);

    if (! isBusy (masterSlider))
        masterSlider.setValue (processor.masterVolume.load() * 100.0, juce::dontSendNotification);

    refreshLocalPresetButtons();

    const int slot = processor.editedSlot.load();

    if (lockedStateChanged)
    {
        // Both answers under one hold of the state lock (it is recursive).
        const juce::ScopedLock state (processor.stateLock);
        undoButton.setEnabled (processor.hasUndoStep());
        redoButton.setEnabled (processor.hasRedoStep());
    }

    if (lockedStateChanged)
        editedSlotSettings = processor.getSlotSettings (slot);

    // One view snapshot and one copy of the edited slot's settings serve the whole tick. Nothing
    // between here and the comparison changes the processor.
    auto snapshot = ViewSnapshot::take (processor, lockedStateChanged ? nullptr : &viewSnapshot);
    syncBankPaths (snapshot.bankPaths);

    const auto settings = editedSlotSettings;
    syncSelectedFileControls (slot, settings);
    syncTransportAndKick (snapshot);
    syncSelectionsAndToggles (settings.loopBars);
    updateFileModeButtons();
    updateFilePortionChoices (slot, settings);
    repaintWhenViewChanged (std::move (snapshot));

    if (statusText != lastPaintedStatus)
    {
        lastPaintedStatus = statusText;
        repaint (statusLineArea);
    }
}

void KovraAudioProcessorEditor::reportLoadsAndPresets (double now)
{
    const int loads = processor.stateLoadCounter.load();

    if (loads != lastLoadCounter)
    {
        lastLoadCounter = loads;
        // A load the window did not make (host restore, loaded session) brings its own tempo.
        tempoSlider.setValue (processor.tempo.load(), juce::dontSendNotification);

        if (! demoChooserShown && processor.demoFilesMissing.load())
        {
            demoChooserShown = true;
            chooseDemoSamplesFolder();
        }
        else if (processor.demoStatus.isNotEmpty())
        {
            statusText = processor.demoStatus;
        }
    }

    const int active = processor.activeLocalPreset.load();

    if (active != lastActivePreset)
    {
        if (lastActivePreset != -2 && active >= 0)
        {
            flashPresetSlot = active;
            flashPresetUntil = now + 900.0;
        }

        lastActivePreset = active;
        tempoSlider.setValue (processor.tempo.load(), juce::dontSendNotification);

        if (active >= 0 && presetTargetMode == 0)
            statusText = "Local preset " + juce::String (active) + " active.";
    }
}

void KovraAudioProcessorEditor::syncBankPaths (juce::StringArray paths)
{
    for (auto& path : paths)
        path = kovra::refresh::fullPathName (path);

    if (paths == cachedBankPaths)
        return;

    const bool previous = updatingFileList;
    updatingFileList = true;
    cachedBankPaths = std::move (paths);
    fileList.updateContent();
    updatingFileList = previous;
}

void KovraAudioProcessorEditor::syncTransportAndKick (const ViewSnapshot& view)
{
    const bool playing = processor.playing.load();
    setToggle (playButton, playing);
    playButton.setTitle (playing ? "Stop playback" : "Start playback");

    const bool kickEnabled = view.kickValues[0] != 0.0f;
    setToggle (kickLockButton, processor.kickLocked.load());
    setToggle (kickPlayButton, kickEnabled);
    kickPlayButton.setTitle (kickEnabled ? "Disable kick" : "Enable kick");
    kickPlayButton.setEnabled (view.kickSample != nullptr || kickEnabled);

    const bool hostSync = processor.hostSync.load();
    tempoSlider.setEnabled (! hostSync);

    if (hostSync)
        tempoSlider.setValue (processor.effectiveTempo.load(), juce::dontSendNotification);
}

void KovraAudioProcessorEditor::syncSelectionsAndToggles (int editedLoopBars)
{
    loopBarsBox.setSelection (editedLoopBars, false);
    matrixSlicesBox.setSelection (processor.matrixSlices.load(), false);
    workspaceBox.setSelection (processor.workspaceBars.load(), false);
    launchModeBox.setSelection (processor.launchMode.load() + 1, false);

    const bool triplet = processor.triplet.load();
    const int total = processor.workspaceBars.load() * kovra::grid::stepsPerBar (triplet);
    const int offset = total > 0 ? ((processor.startOffset.load() % total) + total) % total : 0;
    startLabel.setText ("start " + juce::String (offset), juce::dontSendNotification);
    startApplyButton.setEnabled (offset != 0);

    slicesPerBarBox.setSelection (slicesPerBarOf (processor), false);
    quantizeBox.setSelection (processor.mouseQuantize.load(), false);

    setToggle (dualButton, processor.dualSlices.load());
    setToggle (quantizeCursorToggle, processor.quantizeCursor.load());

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
    if (viewSnapshotValid && snapshot == viewSnapshot)
        return;

    viewSnapshot = std::move (snapshot);
    viewSnapshotValid = true;
    ++fullRepaintCount;
    fileList.repaint();
    repaint();
}

//==============================================================================
KovraAudioProcessorEditor::LockedStateKey KovraAudioProcessorEditor::lockedStateKey() const noexcept
{
    return { processor.lockedStateEdits.load(),
             (juce::uint64) processor.stateLoadCounter.load(),
             processor.presetSwitchCounter.load(),
             processor.laneGeneration.load(),
             (juce::uint64) processor.activeSlot.load(),
             (juce::uint64) processor.editedSlot.load(),
             processor.loadedSlotsMask.load(),
             processor.usedSlotsMask.load() };
}

void KovraAudioProcessorEditor::updateRamLabel()
{
    ramLabelStale = false;
    ramLabel.setText (kovra::refresh::wavRamText (processor.getSampleMemoryBytes()), juce::dontSendNotification);
    lastRamLabelTime = juce::Time::getMillisecondCounterHiRes();
}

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
        quantizeBox.addItem ("qt 1/" + juce::String (n) + (triplet ? "t" : ""), n);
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
    portionChoicesKey = -1;
}

juce::String KovraAudioProcessorEditor::repeatRateLabel (int row) const
{
    return kovra::refresh::repeatRateText (row, processor.triplet.load());
}

void KovraAudioProcessorEditor::updateFilePortionChoices()
{
    const int slot = processor.editedSlot.load();
    updateFilePortionChoices (slot, processor.getSlotSettings (slot));
}

void KovraAudioProcessorEditor::updateFilePortionChoices (int slot, const FileSettings& settings)
{
    const int loopBars = settings.loopBars;
    const double windowBars = (double) processor.matrixSlices.load() / slicesPerBarOf (processor);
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

    if (rebuilt || id != portionBox.lastId)
        portionBox.setSelection (id, true);

    portionBox.setEnabled (slot >= 0 && windowBars < loopBars);
}

void KovraAudioProcessorEditor::syncSelectedFileControls()
{
    const int slot = processor.editedSlot.load();
    syncSelectedFileControls (slot, processor.getSlotSettings (slot));
}

void KovraAudioProcessorEditor::syncSelectedFileControls (int slot, const FileSettings& settings)
{
    const bool valid = (unsigned) slot < (unsigned) cachedBankPaths.size();

    {
        const bool previous = updatingFileList;
        updatingFileList = true;

        if (! valid)
            fileList.deselectAllRows();
        else if (fileList.getSelectedRow (0) != slot)
            fileList.selectRow (slot);

        updatingFileList = previous;
    }

    for (auto* c : std::initializer_list<juce::Component*> { &replaceButton, &fileClearButton, &loopBarsBox,
                                                            &filePitchSlider, &fileVolumeSlider })
        c->setEnabled (valid);

    const int previous = lastSyncedSlot;
    lastSyncedSlot = slot;

    // A slot's settings carry its volume (1 outside the bank, as the processor reports it).
    if (! (slot == previous && isBusy (fileVolumeSlider)))
        fileVolumeSlider.setValue (settings.volume * 100.0, juce::dontSendNotification);

    if (slot != previous || ! isBusy (filePitchSlider))
        filePitchSlider.setValue (settings.pitch, juce::dontSendNotification);

    if (slot != previous || settings.loopBars != loopBarsBox.lastId)
        loopBarsBox.setSelection (settings.loopBars, true);

    updateFilePortionChoices (slot, settings);
    buildFileConnectorPath();
}

void KovraAudioProcessorEditor::refreshDisplayedSample()
{
    auto info = processor.getActiveSampleInfo();
    displayedSample = std::move (info.first);
    displayedSlotSettings = info.second;

    const auto colour = displayedSample != nullptr ? getFileDisplayColour (processor.activeSlot.load())
                                                   : juce::Colour (kovra::palette::text);
    fileNameLabel.setColour (juce::Label::textColourId, colour);
}

//==============================================================================
void KovraAudioProcessorEditor::animateFrame (double timestampSeconds)
{
    if (! isShowing())
    {
        lastFrameTime = 0.0;
        return;
    }

    const double dt = lastFrameTime > 0.0 ? std::max (0.0, timestampSeconds - lastFrameTime) : 1.0 / 60.0;
    lastFrameTime = timestampSeconds;

    const float peak = processor.peakLevel.exchange (0.0f);
    meterLevel = std::max ((float) std::pow (0.9, dt * 60.0) * meterLevel, peak);

    if (meterLevel < 1.0e-3f)
        meterLevel = 0.0f;

    const double now = juce::Time::getMillisecondCounterHiRes();
    updateBorderFlash (now);
    pushCursorTrail();
    cursorTrail.erase (std::remove_if (cursorTrail.begin(), cursorTrail.end(),
                                       [now] (const CursorTrailEntry& e) { return now - e.timeMs > 487.5; }),
                       cursorTrail.end());

    const auto list = collectRepaintAreas();

    for (int i = 0; i < list.count; ++i)
        repaint (list.areas[(size_t) i]);

    for (int row = 0; row < 16; ++row)
        if ((list.rowMask >> row) & 1)
            fileList.repaintRow (row);
}

KovraAudioProcessorEditor::RepaintList KovraAudioProcessorEditor::collectRepaintAreas()
{
    FrameRepaintState now;
    now.matrixActive = lastCursorSlice >= 0 || ! cursorTrail.empty() || processor.portionPhase.load() >= 0.0f;
    now.lanesActive = processor.currentStep.load() >= 0 || processor.transportPhase.load() >= 0.0f;
    now.playingStep = processor.playing.load() && processor.currentStep.load() >= 0;
    now.blinkOn = ((juce::Time::getMillisecondCounter() / 200) % 2) == 0;
    now.activeSlot = processor.activeSlot.load();
    now.editLoopBar = processor.editLoopBar.load();
    now.playingLoopBar = processor.playingLoopBar.load();
    now.meterLevel = meterLevel;
    now.beatPhase = processor.beatPhase.load();
    now.kickPhase = processor.kickPhase.load();
    now.lanePhase = processor.lanePhase.load();
    now.valid = true;

    const auto& last = frameState;
    const bool all = ! last.valid;
    const bool meter = all || changed (now.meterLevel, last.meterLevel);
    const bool beats = all || changed (now.beatPhase, last.beatPhase);
    const bool kick = all || changed (now.kickPhase, last.kickPhase);
    const bool matrix = all || now.matrixActive || last.matrixActive;
    const bool lanes = all || now.lanesActive || last.lanesActive || now.editLoopBar != last.editLoopBar
                    || now.playingLoopBar != last.playingLoopBar
                    || (now.editLoopBar < 0 && now.playingLoopBar >= 0 && now.blinkOn != last.blinkOn);
    const bool rows = all || now.activeSlot != last.activeSlot || now.playingStep != last.playingStep;

    RepaintList list;

    if (rows)
        for (const int slot : { last.activeSlot, now.activeSlot })
            if (slot >= 0 && slot < 16)
                list.rowMask = (juce::uint16) (list.rowMask | (1u << slot));

    const float previousPhase = last.lanePhase;
    frameState = now;

    list.add (grown (waveformArea));

    if (meter)
        list.add (grown (meterArea));

    if (beats)
    {
        const auto tempo = tempoSlider.getBounds();
        list.add ({ tempo.getX() - 1, tempo.getBottom() + 2, tempo.getWidth() + 2, 6 });
    }

    if (kick && kickPanelArea.getWidth() > 12)
        list.add ({ kickPanelArea.getX() + 5, kickPanelArea.getY() + 14, kickPanelArea.getWidth() - 10, 22 });

    if (matrix)
        list.add (grown (matrixArea));

    if (lanes || rows)
    {
        list.add (grown (editFileArea));
        list.add (grown (fileCaptureStripArea));
        list.add ({ fileSequenceRandomButton.getX() - 37, fileSequenceResetButton.getY() - 1, 34, 20 });
    }

    if (lanes)
    {
        for (const auto& area : { sliceOrderLaneArea, repeatLaneArea, reverseLaneArea, decayLaneArea, decayValueStripArea,
                                  transportBarArea, sliceCaptureStripArea, repeatCaptureStripArea })
            list.add (grown (area));

        list.add ({ decayLaneArea.getX() - 1, decayLaneArea.getY() - 19, 182, 22 });

        const int titleWidth = transportBarArea.getWidth() - editLoopFullButton.getWidth() - 8;
        if (titleWidth > 0)
            list.add ({ transportBarArea.getX() - 1, transportBarArea.getY() - 18, titleWidth + 2, 18 });

        const auto& so = sliceOrderLaneArea;
        const int gap = repeatLaneArea.getY() - so.getBottom();

        for (const float phase : { previousPhase, now.lanePhase })
        {
            if (! (phase >= 0.0f) || gap <= 0)
                continue;

            const int x = (int) std::floor ((float) so.getX() + (float) so.getWidth() * std::min (1.0f, phase));
            list.add ({ x - 3, so.getBottom() - 1, 7, gap + 2 });
        }
    }

    return list;
}

void KovraAudioProcessorEditor::pushCursorTrail()
{
    const bool recording = gestureCode == kovra::gesture::Code::matrixCapture;
    int slice = lastCursorSlice, row = lastCursorRow;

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
            slice = gestureSlice;
            row = gestureRow;
        }
    }
    else
    {
        slice = processor.currentSlice.load();
        row = processor.currentRepeat.load();
    }

    if (slice == lastCursorSlice && row == lastCursorRow && recording == lastCursorRecording)
        return;

    if (lastCursorSlice < 0 || recording != lastCursorRecording)
        cursorTrail.clear();

    if (lastCursorSlice >= 0)
    {
        if (cursorTrail.size() >= 24)
            cursorTrail.erase (cursorTrail.begin());

        cursorTrail.push_back ({ lastCursorSlice, lastCursorRow, juce::Time::getMillisecondCounterHiRes(), lastCursorRecording });
    }

    lastCursorSlice = slice;
    lastCursorRow = row;
    lastCursorRecording = recording;
}
