/*
 * Refreshes the editor's per-lane capture progress. Every indicator goes inactive when the
 * processor has no current step; otherwise each lane indicator advances with the shared phase
 * inside the span of the playing loop bar.
 */
#include "editor/KovraAudioProcessorEditor.h"

#include "engine/CaptureWords.h"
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
    const float start = loopBar >= 0 ? (float) loopBar / (float) bars : 0.0f;
    const float end = loopBar >= 0 ? (float) (loopBar + 1) / (float) bars : 1.0f;

    // A whole-cell capture shows its progress on the slice lane alone.
    const auto kind = kovra::capture::kindOf (processor.captureCommand.load());
    // The loop below indexes these four flags in captureProgress order: slice, repeat, file,
    // decay. The repeat lane runs only for a repeat-only capture; the file and decay lanes don't
    // depend on the capture kind.
    const bool running[] = {
        (kind == kovra::capture::Kind::cell || kind == kovra::capture::Kind::sliceOnly) && processor.sliceOrderEnabled.load(),
        kind == kovra::capture::Kind::repeatOnly && processor.repeatEnabled.load(),
        processor.fileSequenceEnabled.load()
            && (processor.fileCaptureIndex.load() >= 0 || processor.ringtracerCursorFile.load() >= 0),
        processor.decayLaneEnabled.load() && processor.decayCaptureValue.load() >= 0.0f,
    };

    for (size_t i = 0; i < captureProgress.size(); ++i)
        captureProgress[i].advance (running[i], phase, start, end);
}
