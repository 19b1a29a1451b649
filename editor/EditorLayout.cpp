/*
 * Places every child and records every painted region each time the editor changes size. The
 * layout is computed once from the current width and height. Its rectangles are then either given
 * to child components or stored in `areas`, which the paint code reads. Along the way it updates
 * the tempo and pitch sliders' text boxes and tags some combo boxes with properties for the look
 * and feel. The connector paths are rebuilt last, because they read bounds set earlier in the same
 * pass.
 */
#include "editor/KovraAudioProcessorEditor.h"

#include "editor/logic/Layout.h"
#include "engine/KovraAudioProcessor.h"

namespace
{
/** Text-box changes rebuild the slider's look, so they are applied only when something differs. */
void setTextBoxIfChanged (juce::Slider& slider, juce::Slider::TextEntryBoxPosition position, int width, int height)
{
    // Called on every resize, so it compares first and calls setTextBoxStyle only on a change. A
    // box that has become non-editable also counts as a change, since the call always passes false
    // for read-only. For example, a 48 by 20 box on the left that is editable and asked for again
    // as 48 by 20 on the left causes no call.
    if (slider.getTextBoxPosition() != position || ! slider.isTextBoxEditable() || slider.getTextBoxWidth() != width
        || slider.getTextBoxHeight() != height)
        slider.setTextBoxStyle (position, false, width, height);
}
} // namespace

void KovraAudioProcessorEditor::resized()
{
    // Every rectangle below comes from this one call, so the layout is a pure function of the
    // editor's size.
    const auto l = kovra::layout::computeMainLayout (getWidth(), getHeight());

    mpcButton.setBounds (l.openMpc);
    // The `areas` fields belong to no component. They hold regions the paint methods draw in and
    // test against the clip.
    areas.fileColumn = l.fileColumn;
    ramLabel.setBounds (l.wavRamUsage);
    masterSlider.setBounds (l.masterVolume);
    areas.kickPanel = l.kickPanel;
    kickPlayButton.setBounds (l.kickPlay);
    kickSettingsButton.setBounds (l.kickSettings);
    kickLockButton.setBounds (l.kickLock);
    areas.meter = l.meter;
    areas.statusLine = l.statusLine;
    titleLabel.setBounds (l.title);

    listModeButton.setBounds (l.fileModeList);
    seqButton.setBounds (l.fileSequenceEnable);
    ringButton.setBounds (l.openRingtracer);
    fileList.setBounds (l.fileLibrary);
    // The row height is part of the layout, so it is set again on each resize rather than once.
    fileList.setRowHeight (l.fileRowHeight);
    addButton.setBounds (l.add);
    replaceButton.setBounds (l.replace);
    fileClearButton.setBounds (l.fileClear);
    collectButton.setBounds (l.collectFiles);
    findMissingButton.setBounds (l.findMissingFiles);

    areas.matrix = l.matrix;
    areas.waveform = l.waveform;
    fileNameLabel.setBounds (l.scopeFilename);
    areas.editFile = l.editFile;

    playButton.setBounds (l.transportPlay);
    // The narrower layouts drop the " BPM" suffix and show the bare number.
    const juce::String suffix = l.tempoShowsSuffix ? " BPM" : "";

    // Setting the suffix unconditionally would refresh the slider's text on every resize.
    if (tempoSlider.getTextValueSuffix() != suffix)
        tempoSlider.setTextValueSuffix (suffix);

    // The compact box has a width of its own, so the text-box change below rebuilds it in its type.
    tempoSlider.getProperties().set ("compactText", l.tempoCompactText);
    setTextBoxIfChanged (tempoSlider, juce::Slider::TextBoxLeft, l.tempoTextBoxWidth, l.tempoTextBoxHeight);
    tempoSlider.setBounds (l.tempo);

    aboutButton.setBounds (l.about);
    exportButton.setBounds (l.exportWorkspace);
    redoButton.setBounds (l.redo);
    undoButton.setBounds (l.undo);
    initButton.setBounds (l.initialiseLanes);
    saveButton.setBounds (l.presetSave);
    loadPresetButton.setBounds (l.presetLoad);

    fileSequenceResetButton.setBounds (l.fileSequenceReset);
    fileSequenceRandomButton.setBounds (l.fileSequenceRandom);
    fileSequenceSwitch.setBounds (l.fileLaneEnable);
    metronomeButton.setBounds (l.metronome);
    areas.fileCaptureStrip = l.fileCaptureStrip;
    areas.fileSequenceLane = l.fileSequenceLane;

    slicesPerBarBox.setBounds (l.slicesPerBar);
    matrixSlicesBox.setBounds (l.matrixSlices);
    quantizeBox.setBounds (l.mouseQuantize);
    dualButton.setBounds (l.dualSlices);
    portionBox.setBounds (l.filePortion);
    loopBarsBox.setBounds (l.fileLoopBars);
    fileVolumeSlider.setBounds (l.fileVolume);
    filePitchSlider.setBounds (l.filePitch);
    // The pitch slider's text box sits on the right and takes its size from the layout, like the
    // tempo box above.
    setTextBoxIfChanged (filePitchSlider, juce::Slider::TextBoxRight, l.pitchTextBoxWidth, l.pitchTextBoxHeight);

    // These boxes are always marked compact, whatever the size. The property is set on each
    // resize, which is harmless because the value never changes.
    for (auto* box : { &slicesPerBarBox, &matrixSlicesBox, &quantizeBox, &portionBox, &loopBarsBox })
        box->getProperties().set ("compactMatrixControl", true);

    areas.sliceOrderLane = l.sliceOrderLane;
    areas.repeatLane = l.repeatLane;

    areas.presetStrip = l.presetStrip;
    storeButton.setBounds (l.localStore);
    stripClearButton.setBounds (l.localClear);

    // The footer boxes turn compact or not with the layout, and the flag is set before their
    // bounds so they are drawn in the right style.
    for (auto* box : { &workspaceBox, &launchModeBox })
        box->getProperties().set ("compactFooterControl", l.compactFooter);

    workspaceBox.setBounds (l.workspaceBars);
    startLeftButton.setBounds (l.startOffsetLeft);
    startLabel.setBounds (l.startLabel);
    startRightButton.setBounds (l.startOffsetRight);
    startResetButton.setBounds (l.startOffsetReset);
    startApplyButton.setBounds (l.startOffsetApply);
    launchModeBox.setBounds (l.launchMode);
    rhythmButton.setBounds (l.rhythmMode);
    // The label text depends on three processor atomics read at this moment: start offset,
    // workspace bars and triplet.
    startLabel.setText (kovra::layout::startLabelText (processor.startOffset.load(), processor.workspaceBars.load(),
                                                       processor.triplet.load()),
                        juce::dontSendNotification);

    // Bank button i takes the i-th rectangle of the layout, so the layout's array must hold at
    // least as many entries as there are buttons.
    for (size_t i = 0; i < bankButtons.size(); ++i)
        bankButtons[i].setBounds (l.bankButtons[i]);

    areas.transportBar = l.transportBar;
    editLoopFullButton.setBounds (l.editLoopFull);

    areas.reverseLane = l.reverseLane;
    reverseResetButton.setBounds (l.reverseReset);
    reverseRandomButton.setBounds (l.reverseRandom);
    reverseSwitch.setBounds (l.reverseEnable);

    areas.decayLane = l.decayLane;

    for (size_t i = 0; i < localPresetButtons.size(); ++i)
        localPresetButtons[i].setBounds (l.localPresets[i]);

    areas.decayValueStrip = l.decayValueStrip;
    decayResetButton.setBounds (l.decayReset);
    decayRandomButton.setBounds (l.decayRandom);
    adsrButton.setBounds (l.adsr);
    envelopeSwitch.setBounds (l.envelopeEnable);

    sliceOrderRandomButton.setBounds (l.sliceOrderRandom);
    sliceOrderResetButton.setBounds (l.sliceOrderReset);
    repeatRandomButton.setBounds (l.repeatRandom);
    repeatResetButton.setBounds (l.repeatReset);
    sliceOrderSwitch.setBounds (l.sliceOrderEnable);
    repeatSwitch.setBounds (l.repeatEnable);

    areas.sliceCaptureStrip = l.sliceCaptureStrip;
    areas.repeatCaptureStrip = l.repeatCaptureStrip;

    // Both builders read bounds set above (file list, portion box, sliders, the matrix boxes and
    // areas.matrix), so they must run after every setBounds call.
    buildFileConnectorPath();
    buildMatrixConnectorPath();
}
