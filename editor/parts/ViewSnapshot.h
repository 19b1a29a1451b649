#pragma once

#include "editor/parts/DisplayCaches.h"
#include "engine/Lanes.h"
#include "engine/WindowState.h"

#include <array>
#include <memory>

class KovraAudioProcessor;

/** Every processor value the main window shows, copied every 50 ms so that a change the window
    did not make itself (host restore, MIDI recall, tool windows, audio-thread captures) is seen
    by comparing two of them. What lives under the processor's locks comes in the processor's
    window state, which painting reads too: one consistent frame, and no lock taken. */
struct ViewSnapshot
{
    static constexpr int integerCount = 18;

    WaveformImageKey waveformKey;
    LanePathKey decayKey;
    std::array<int, integerCount> integers {};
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
