#pragma once

#include "engine/Sample.h"

#include <juce_core/juce_core.h>

#include <memory>

/** A stored local preset: its session document, name and colour text (empty = default colour).
    The document never changes once stored and is shared, so copying an entry under the lock
    that guards the presets copies a reference, never a document. */
struct LocalPreset
{
    std::shared_ptr<const juce::XmlElement> state;
    juce::String name;
    juce::String colour;
};

/** One undo or redo step: the session without local presets, plus the samples it needs. */
struct HistorySnapshot
{
    std::unique_ptr<juce::XmlElement> state;
    SamplePaths samplePaths;
    std::vector<SamplePtr> samples;
    SamplePtr kick;
    int activeLocalPreset = -1;
    bool aliasesChanged = false;
};

/** Size and length of a referenced WAV file, used to recognise it when relinking. */
struct FileMetadata
{
    juce::String path;
    juce::int64 fileBytes = 0;
    double durationSeconds = 0.0;
};
