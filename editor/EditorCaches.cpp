/*
 * Refreshes the editor's per-lane capture progress from the processor's atomics. With no current
 * step every indicator goes inactive; otherwise the playing loop bar sets a span inside the
 * workspace, and each lane's running flag, with the shared phase, goes to its indicator's advance.
 */
#include "editor/KovraAudioProcessorEditor.h"

#include "engine/KovraAudioProcessor.h"

void KovraAudioProcessorEditor::updateCaptureProgress()
{
    if (processor.currentStep.load() < 0)
    {
        for (auto& progress : captureProgress)
            progress.active = false;

        return;
    }

    const float phase = processor.lanePhase.load();
    const int bars = std::max (1, processor.workspaceBars.load());
    const int loopBar = processor.playingLoopBar.load();
    // With 4 workspace bars and loop bar 2 the span is 0.5 to 0.75; with no loop bar (-1) it is
    // the whole 0 to 1.
    const float start = loopBar >= 0 ? (float) loopBar / (float) bars : 0.0f;
    const float end = loopBar >= 0 ? (float) (loopBar + 1) / (float) bars : 1.0f;

    // Commands 0..1023 capture slices (alone or with the repeat level), 1024 and above the repeat level alone.
    const int command = processor.captureCommand.load();
    const bool running[] = {
        command >= 0 && command < 1024 && processor.sliceOrderEnabled.load(),
        command >= 1024 && processor.repeatEnabled.load(),
        processor.fileSequenceEnabled.load()
            && (processor.fileCaptureIndex.load() >= 0 || processor.ringtracerCursorFile.load() >= 0),
        processor.decayLaneEnabled.load() && processor.decayCaptureValue.load() >= 0.0f,
    };

    for (size_t i = 0; i < captureProgress.size(); ++i)
        captureProgress[i].advance (running[i], phase, start, end);
}
