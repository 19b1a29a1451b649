#pragma once

#include "editor/parts/DisplayCaches.h"
#include "engine/Lanes.h"
#include "engine/WindowState.h"

#include <array>
#include <memory>
#include <tuple>

class KovraAudioProcessor;

/** Every processor value the main window shows, copied every 50 ms so that a change the window
    did not make itself (host restore, MIDI recall, tool windows, audio-thread captures) is seen
    by comparing two of them. What lives under the processor's locks comes in the processor's
    window state, which painting reads too: one consistent frame, and no lock taken. */
struct ViewSnapshot
{
    /** The processor's plain settings that the window shows, each by its name. */
    struct Settings
    {
        int bars = 0, steps = 0, fileSteps = 0, startOffset = 0, mouseQuantize = 0, slicesPerBar = 0;
        bool triplet = false, dualSlices = false, fileSequence = false, sliceOrder = false, repeats = false,
             reverseLane = false, decayLane = false;
        int editedSlot = 0, editLoopBar = 0, playingLoopBar = 0, highestFileIndex = 0;
        bool decayCapturing = false;

        bool operator== (const Settings& o) const noexcept
        {
            return std::tie (bars, steps, fileSteps, startOffset, mouseQuantize, slicesPerBar, triplet, dualSlices,
                             fileSequence, sliceOrder, repeats, reverseLane, decayLane, editedSlot, editLoopBar,
                             playingLoopBar, highestFileIndex, decayCapturing)
                   == std::tie (o.bars, o.steps, o.fileSteps, o.startOffset, o.mouseQuantize, o.slicesPerBar, o.triplet,
                                o.dualSlices, o.fileSequence, o.sliceOrder, o.repeats, o.reverseLane, o.decayLane,
                                o.editedSlot, o.editLoopBar, o.playingLoopBar, o.highestFileIndex, o.decayCapturing);
        }
    };

    WaveformImageKey waveformKey;
    LanePathKey decayKey;
    Settings settings;
    std::array<int, kovra::laneSteps> cells {};
    std::array<bool, kovra::laneSteps> reverseSteps {};
    std::array<int, kovra::laneFileSteps> fileSteps {};
    bool kickLocked = false;
    int stateLoadCounter = 0;
    /** Never null; a new object whenever the processor saw its locked state change. */
    std::shared_ptr<const WindowState> state;

    ViewSnapshot();

    /** Reads the atomics and takes the processor's window state. */
    static ViewSnapshot take (KovraAudioProcessor&);

    bool operator== (const ViewSnapshot&) const noexcept;
    bool operator!= (const ViewSnapshot& other) const noexcept { return ! operator== (other); }
};
