/*
 * Hands tests references into a KovraAudioProcessor's locks, sample and slot containers, preset
 * tables, undo snapshots and transaction depth, one static accessor per member. Each accessor is a
 * template deduced from its argument, so one definition serves const and non-const processors
 * alike. None of them takes a lock, so guarding a read or a write is left to the test, which
 * reaches the locks through the first group of accessors.
 */
#pragma once

#include "engine/KovraAudioProcessor.h"

/** The tests' way to the processor's locks and to what they guard, which the windows never
    see: a test goes through here to hold a lock from another thread, to build a state no public
    operation makes, or to check a container that no public reader shows in full.

    Accessors take a KovraAudioProcessor, const or not, and hand back a reference of the same
    constness. */
struct ProcessorProbe
{
    /* The auto& return keeps the member's own type, so the test gets the processor's actual lock
       object rather than a copy; locking it from a helper thread holds up any processor call that
       takes the same lock until the test lets go. */
    template <typename Processor> static auto& stateLock (Processor& p) noexcept { return p.stateLock; }
    template <typename Processor> static auto& bankLock (Processor& p) noexcept { return p.bankLock; }
    template <typename Processor> static auto& engineLock (Processor& p) noexcept { return p.engineLock; }
    template <typename Processor> static auto& localPresetsLock (Processor& p) noexcept { return p.localPresetsLock; }
    template <typename Processor> static auto& aliasesLock (Processor& p) noexcept { return p.aliasesLock; }
    /* Through a non-const processor these references are writable, so a test can place a value
       straight into a container and then watch how the public operations treat it. */
    template <typename Processor> static auto& samplePaths (Processor& p) noexcept { return p.samplePaths; }
    template <typename Processor> static auto& samples (Processor& p) noexcept { return p.samples; }
    template <typename Processor> static auto& slotSettings (Processor& p) noexcept { return p.slotSettings; }
    template <typename Processor> static auto& kick (Processor& p) noexcept { return p.kick; }
    template <typename Processor> static auto& kickPath (Processor& p) noexcept { return p.kickPath; }
    template <typename Processor> static auto& kickSettings (Processor& p) noexcept { return p.kickSettings; }
    template <typename Processor> static auto& decaySettings (Processor& p) noexcept { return p.decaySettings; }
    template <typename Processor> static auto& inactiveRhythm (Processor& p) noexcept { return p.inactiveRhythm; }
    template <typename Processor> static auto& globalPresetName (Processor& p) noexcept { return p.globalPresetName; }
    template <typename Processor> static auto& localPresets (Processor& p) noexcept { return p.localPresets; }
    template <typename Processor> static auto& localPresetInstances (Processor& p) noexcept { return p.localPresetInstances; }
    template <typename Processor> static auto& partnerInstance (Processor& p) noexcept { return p.partnerInstance; }
    template <typename Processor> static auto& fileAliases (Processor& p) noexcept { return p.fileAliases; }
    template <typename Processor> static auto& fileMetadata (Processor& p) noexcept { return p.fileMetadata; }
    template <typename Processor> static auto& decodedForRead (Processor& p) noexcept { return p.decodedForRead; }
    template <typename Processor> static auto& slotFileDecoder (Processor& p) noexcept { return p.slotFileDecoder; }
    template <typename Processor> static auto& liveRetainedSet (Processor& p) noexcept { return p.liveRetainedSet; }
    template <typename Processor> static auto& partnerRetainedSet (Processor& p) noexcept { return p.partnerRetainedSet; }
    /* The snapshot and depth references let a test set the undo bookkeeping before a public call
       and compare it after the call returns. */
    template <typename Processor> static auto& beginSnapshot (Processor& p) noexcept { return p.beginSnapshot; }
    template <typename Processor> static auto& undoSnapshot (Processor& p) noexcept { return p.undoSnapshot; }
    template <typename Processor> static auto& redoSnapshot (Processor& p) noexcept { return p.redoSnapshot; }
    template <typename Processor> static auto& partnerUndoSnapshot (Processor& p) noexcept { return p.partnerUndoSnapshot; }
    template <typename Processor> static auto& partnerRedoSnapshot (Processor& p) noexcept { return p.partnerRedoSnapshot; }
    template <typename Processor> static auto& transactionDepth (Processor& p) noexcept { return p.transactionDepth; }
};
