#include "editor/KovraAudioProcessorEditor.h"

#include "editor/GestureGeometry.h"
#include "editor/SessionFiles.h"
#include "engine/Grid.h"
#include "engine/KovraAudioProcessor.h"
#include "engine/PortionCode.h"
#include "engine/StepCell.h"

#include <cmath>

namespace
{
/** A bar count computed as a division, in its shortest decimal form: 0.5, 1, 2, 4. */
juce::String barsText (double bars)
{
    return juce::String (bars);
}

/** Rewrites the field of a cell that mask selects, keeping the other field even when the audio
    thread captures into the cell meanwhile. */
void replaceCellField (std::atomic<int>& cell, int mask, int bits)
{
    int old = cell.load();
    while (! cell.compare_exchange_weak (old, (old & ~mask) | (bits & mask)))
    {
    }
}

int workspaceStepsOf (const KovraAudioProcessor& p)
{
    return kovra::gesture::workspaceSteps (p.workspaceBars.load(), p.triplet.load());
}

bool onHalfGrid (const KovraAudioProcessor& p)
{
    return kovra::portionCodeHalfGrid (p.portionCode.load());
}
} // namespace

//==============================================================================
void KovraAudioProcessorEditor::setFileMode (int mode)
{
    // A running Ringtracer recording ends first, as its own edit.
    if (ringtracerWindow != nullptr)
        ringtracerWindow->getPanel().stopRecording();

    processor.beginEditTransaction();
    processor.ringtracerCursorFile.store (-1);
    processor.fileSequenceEnabled.store (mode == 1);

    const int edited = processor.editedSlot.load();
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
    return juce::String (juce::jmax (20.0 * std::log10 (percent / 100.0), -100.0), 1) + " dB";
}

double KovraAudioProcessorEditor::decibelTextToPercent (const juce::String& text)
{
    if (text.containsIgnoreCase ("inf"))
        return 0.0;
    const double decibels = text.getDoubleValue();
    return decibels > -100.0 ? 100.0 * std::pow (10.0, decibels * 0.05) : 0.0;
}

//==============================================================================
void KovraAudioProcessorEditor::togglePlayback()
{
    const bool nowPlaying = ! processor.playing.load();
    processor.playing.store (nowPlaying);
    playButton.setToggleState (nowPlaying, juce::dontSendNotification);
    playButton.setTitle (nowPlaying ? "Stop playback" : "Start playback");
}

void KovraAudioProcessorEditor::switchRhythm()
{
    processor.setTriplet (! processor.triplet.load());
    gestureCode = kovra::gesture::Code::none;
    cursorTrail.clear();
    timerCallback();
    repaint();
}

void KovraAudioProcessorEditor::resetStartOffset()
{
    const int steps = workspaceStepsOf (processor);
    stepStartOffset (-kovra::wrapIndex (processor.startOffset.load(), steps));
}

void KovraAudioProcessorEditor::applyStartOffset()
{
    const int wanted = kovra::wrapIndex (processor.startOffset.load(), workspaceStepsOf (processor));
    const int applied = processor.commitStartOffset();

    statusText = "Start applied: +" + juce::String (applied) + " steps"
               + (applied != wanted ? " (rounded from +" + juce::String (wanted) + ")" : juce::String())
               + "; Start reset to 0.";
    timerCallback();
    repaint();
}

void KovraAudioProcessorEditor::releaseEditLoop()
{
    processor.editLoopBar.store (-1);
    repaint();
}

void KovraAudioProcessorEditor::initialiseLanes()
{
    processor.resetPattern();
    gestureCode = kovra::gesture::Code::none;
    cursorTrail.clear();
    refreshFileList();
    statusText = "Init: lanes reset, selected file active, FILE SEQ and ADSR off. Local presets kept.";
    timerCallback();
    repaint();
}

void KovraAudioProcessorEditor::setMetronomeFromButton()
{
    processor.metronomeEnabled.store (metronomeButton.getToggleState());
}

void KovraAudioProcessorEditor::setDualFromButton()
{
    processor.dualSlices.store (dualButton.getToggleState());
}

//==============================================================================
void KovraAudioProcessorEditor::resetSliceOrder()
{
    const int slices = processor.matrixSlices.load();
    const bool half = onHalfGrid (processor);
    const int steps = juce::jmin (workspaceStepsOf (processor), kovra::laneSteps);

    for (int i = 0; i < steps; ++i)
        replaceCellField (processor.cells[(size_t) i], kovra::cellSliceMask,
                          kovra::encodeCell (((half ? i / 2 : i) % slices), 0));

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
    processor.sliceOrderEnabled.store (sliceOrderSwitch.getToggleState());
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
    const int repeat = onHalfGrid (processor) ? 3 : 2;
    const int steps = juce::jmin (workspaceStepsOf (processor), kovra::laneSteps);

    for (int i = 0; i < steps; ++i)
        replaceCellField (processor.cells[(size_t) i], kovra::cellRepeatMask, kovra::encodeCell (0, repeat));

    repaint();
}

void KovraAudioProcessorEditor::setRepeatFromSwitch()
{
    processor.repeatEnabled.store (repeatSwitch.getToggleState());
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
    processor.randomizeReverseLane (false, false);
    repaint();
}

void KovraAudioProcessorEditor::setReverseFromSwitch()
{
    processor.reverseLaneEnabled.store (reverseSwitch.getToggleState());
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
    const int points = juce::jmin (processor.workspaceBars.load() * kovra::grid::pointsPerBar, kovra::lanePoints);
    for (int i = 0; i < points; ++i)
        processor.decayPoints[(size_t) i].store (1.0f);
    repaint();
}

void KovraAudioProcessorEditor::setEnvelopeFromSwitch()
{
    const bool on = envelopeSwitch.getToggleState();
    processor.decayLaneEnabled.store (on);
    envelopeSwitch.setButtonText (on ? "on" : "off");
    repaint();
}

void KovraAudioProcessorEditor::toggleKick()
{
    auto settings = processor.getKickInfo().settings;
    settings.enabled = ! settings.enabled;
    processor.setKickSettings (settings);
    timerCallback();
}

void KovraAudioProcessorEditor::setKickLockFromButton()
{
    processor.kickLocked.store (kickLockButton.getToggleState());
}

//==============================================================================
void KovraAudioProcessorEditor::loopBarsChanged()
{
    const int id = loopBarsBox.getSelectedId();
    {
        const juce::ScopedLock engine (processor.engineLock);
        const int edited = processor.editedSlot.load();

        if (edited >= 0)
            processor.setSlotLoopBars (edited, id);
        else
        {
            const int code = processor.portionCode.load();
            processor.portionCode.store (KovraAudioProcessor::encodePortionCode (
                (id == 2 || id == 4) ? id : 1, kovra::portionCodeStart (code), kovra::portionCodeHalfGrid (code),
                processor.matrixSlices.load(), processor.triplet.load()));
        }
    }

    updateFilePortionChoices();
    statusText = "WAV length: " + juce::String (processor.getSlotSettings (processor.editedSlot.load()).loopBars)
               + " bar(s). Sequence: " + juce::String (processor.workspaceBars.load()) + " bar(s).";
}

void KovraAudioProcessorEditor::portionChanged()
{
    const double bars = processor.matrixSlices.load() / (double) processor.getSlicesPerBar();
    const double portion = (portionBox.getSelectedId() - 1) * juce::jmin (bars, 1.0);
    {
        const juce::ScopedLock engine (processor.engineLock);
        const int edited = processor.editedSlot.load();

        if (edited >= 0)
            processor.setSlotPortion (edited, portion);
        else
        {
            const int code = processor.portionCode.load();
            processor.portionCode.store (KovraAudioProcessor::encodePortionCode (
                kovra::portionCodeLoopBars (code), portion, kovra::portionCodeHalfGrid (code), processor.matrixSlices.load(), processor.triplet.load()));
        }
    }

    const auto selected = processor.getSlotSettings (processor.editedSlot.load()).selectedPortion;
    statusText = "Matrix: " + barsText (bars) + " bar(s), starting at bar " + juce::String (selected + 1.0) + ".";
    repaint();
}

void KovraAudioProcessorEditor::slicesPerBarChanged()
{
    processor.requantizePortions (slicesPerBarBox.getSelectedId());
    updateFilePortionChoices();

    const double bars = processor.matrixSlices.load() / (double) processor.getSlicesPerBar();
    statusText = "Matrix: " + barsText (bars) + " bar(s) / " + juce::String (processor.matrixSlices.load())
               + " slices. Reset the sequence for ordered playback.";
    repaint();
}

void KovraAudioProcessorEditor::quantizeChanged()
{
    const int id = quantizeBox.getSelectedId();
    processor.mouseQuantize.store (id == 4 || id == 8 ? id : 16);
}

void KovraAudioProcessorEditor::workspaceChanged()
{
    processor.setWorkspaceBars (workspaceBox.getSelectedId());
    gestureCode = kovra::gesture::Code::none;
    decayPaintIndex = -1;
    cursorTrail.clear();
    repaint();
}

void KovraAudioProcessorEditor::matrixSlicesChanged()
{
    processor.setMatrixSlices (matrixSlicesBox.getSelectedId());
    gestureCode = kovra::gesture::Code::none;
    cursorTrail.clear();
    lastCursorSlice = -1;
    lastCursorRow = -1;

    const int slices = processor.matrixSlices.load();
    statusText = "Matrix: " + juce::String (slices) + " slices / " + barsText (slices / (double) processor.getSlicesPerBar())
               + " bar(s).";
    updateFilePortionChoices();
    repaint();
}

void KovraAudioProcessorEditor::launchModeChanged()
{
    processor.setLaunchMode (launchModeBox.getSelectedId() - 1);
}

void KovraAudioProcessorEditor::tempoChanged()
{
    processor.tempo.store (tempoSlider.getValue());
}

void KovraAudioProcessorEditor::filePitchChanged()
{
    processor.setSlotPitch (processor.editedSlot.load(), (float) filePitchSlider.getValue());
}

void KovraAudioProcessorEditor::fileVolumeChanged()
{
    processor.setSlotVolume (processor.editedSlot.load(), (float) (fileVolumeSlider.getValue() / 100.0));
}

void KovraAudioProcessorEditor::masterVolumeChanged()
{
    const auto gain = (float) (masterSlider.getValue() / 100.0);
    if (std::isfinite (gain))
        processor.setMasterVolume (gain);
}

//==============================================================================
void KovraAudioProcessorEditor::loadGlobalPreset()
{
    runSessionFileAction (kovra::session::Purpose::load, [this] (const juce::File& file)
    {
        statusText = kovra::session::loadSession (processor, file);
        // A whole new session: lists, trail and every control follow it at once.
        cursorTrail.clear();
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
    juce::Component::SafePointer<KovraAudioProcessorEditor> editor (this);

    const auto cancelled = [editor, purpose]
    {
        if (editor != nullptr)
        {
            editor->statusText = kovra::session::cancelledStatus (purpose);
            editor->repaint (editor->statusLineArea);
        }
    };

    const auto perform = [editor, action] (const juce::File& file)
    {
        if (editor != nullptr)
        {
            action (file);
            editor->repaint (editor->statusLineArea);
        }
    };

    chooseSessionFile (purpose, [editor, purpose, cancelled, perform] (const juce::File& chosen)
    {
        if (editor == nullptr)
            return;
        if (chosen == juce::File())
            return cancelled();

        const auto file = kovra::session::withDefaultExtension (purpose, chosen);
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
    if (sessionDialogs.choose != nullptr)
        return sessionDialogs.choose (purpose, std::move (done));

    const auto spec = kovra::session::chooserSpec (purpose);
    fileChooser = std::make_unique<juce::FileChooser> (spec.title, juce::File(), spec.pattern, true, false, this);

    juce::Component::SafePointer<KovraAudioProcessorEditor> editor (this);
    fileChooser->launchAsync (spec.flags, [editor, done] (const juce::FileChooser& chooser)
    {
        if (editor != nullptr)
            done (chooser.getResult());
    });
}

void KovraAudioProcessorEditor::confirmReplace (const juce::File& file, std::function<void (bool)> done)
{
    if (sessionDialogs.confirmReplace != nullptr)
        return sessionDialogs.confirmReplace (file, std::move (done));

    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Replace file?",
                                        file.getFileName() + " already exists. Replace it?", "Replace", "Cancel", this,
                                        juce::ModalCallbackFunction::create ([done] (int result) { done (result == 1); }));
}
