#pragma once

#include "engine/KovraAudioProcessor.h"

/** The tests' only way into the state the renderer keeps to itself. Windows never see it;
    a test goes through here only where public behaviour cannot show the fault: a reset that
    must put the renderer's bookkeeping back to idle, the output stage or scope driven alone,
    or a position that no play output carries at full precision.

    Accessors take a KovraAudioProcessor, const or not, and hand back a reference of the same
    constness, so a test can both put the state away from idle and check it afterwards. */
struct RendererProbe
{
    static constexpr juce::int64 noTick = KovraAudioProcessor::noTick;

    template <typename Processor> static auto& transportBeats (Processor& p) noexcept { return p.transportBeats; }
    template <typename Processor> static auto& appliedStartOffset (Processor& p) noexcept { return p.appliedStartOffset; }
    template <typename Processor> static auto& activeLoopBar (Processor& p) noexcept { return p.activeLoopBar; }
    template <typename Processor> static auto& loopStepTick (Processor& p) noexcept { return p.loopStepTick; }
    template <typename Processor> static auto& loopExitOffset (Processor& p) noexcept { return p.loopExitOffset; }
    template <typename Processor> static auto& captureStepTick (Processor& p) noexcept { return p.captureStepTick; }
    template <typename Processor> static auto& fileStepTick (Processor& p) noexcept { return p.fileStepTick; }
    template <typename Processor> static auto& fileLaneKey (Processor& p) noexcept { return p.fileLaneKey; }
    template <typename Processor> static auto& portionKey (Processor& p) noexcept { return p.portionKey; }
    template <typename Processor> static auto& voiceCode (Processor& p) noexcept { return p.voiceCode; }
    template <typename Processor> static auto& voiceActive (Processor& p) noexcept { return p.voiceActive; }
    template <typename Processor> static auto& kickTriggerTick (Processor& p) noexcept { return p.kickTriggerTick; }
    template <typename Processor> static auto& kickPlaying (Processor& p) noexcept { return p.kickPlaying; }
    template <typename Processor> static auto& activeSample (Processor& p) noexcept { return p.activeSample; }

    static void renderOutputStage (KovraAudioProcessor& p, juce::AudioBuffer<float>& view, double startBeats, double bps) noexcept
    {
        p.renderOutputStage (view, startBeats, bps);
    }

    /** Feeds the scope as the audio thread does, sample by sample. */
    static void pushScopeSample (KovraAudioProcessor& p, float value) noexcept { p.scope->push (&value, 1); }
    static void publishScopeBlock (KovraAudioProcessor& p, int numSamples) noexcept { p.scope->publishBlock (numSamples, p.outputSampleRate); }
};
