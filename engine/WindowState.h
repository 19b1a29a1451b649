#pragma once

#include "engine/Lanes.h"
#include "engine/Sample.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

/** What the windows show of the processor's lock-guarded state, as one consistent copy made on
    the engine side. The windows never take a lock the audio thread tries: they read this. */
struct WindowState
{
    static constexpr int slotCount = kovra::grid::bankSlots;

    /** The bank's paths; its size is the bank's size. */
    juce::StringArray bankPaths;
    /** Display names of the bank's files: the alias, else the file name without extension. */
    std::array<juce::String, slotCount> slotNames;
    /** Settings of the bank's slots; those past the bank's size are defaults. */
    std::array<FileSettings, slotCount> slotSettings {};
    /** Colours of the bank's slots with the default of the index applied; 0 past the bank. */
    std::array<juce::uint32, slotCount> slotColours {};

    /** Bank slots (a bit each) whose path names no regular file on disk when this state was made,
        as the session's missing-file list counts them: their decoded audio may still be held and
        play, but a restart finds nothing to load. */
    juce::uint32 missingOnDisk = 0;

    /** The sample the renderer plays and the settings of the active slot. */
    SamplePtr activeSample;
    FileSettings activeSettings;

    DecaySettings decay;
    KickInfo kick;
    juce::String kickName;
    juce::String globalPresetName;

    bool undoAvailable = false;
    bool redoAvailable = false;
    /** Bytes of decoded audio held, each Sample counted once. */
    juce::int64 sampleMemoryBytes = 0;

    /** Whether slot lies inside the bank. */
    bool inBank (int slot) const noexcept { return slot >= 0 && slot < juce::jmin (bankPaths.size(), slotCount); }

    /** A slot's settings; outside the bank, defaults with the loop and portion of portionCode. */
    FileSettings settingsOf (int slot, int portionCode) const noexcept;
    /** The stored colour of a slot or the default of its index. */
    juce::Colour colourOf (int slot) const;
};
