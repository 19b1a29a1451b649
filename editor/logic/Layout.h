#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Where everything of the main window goes at a given window size: pure arithmetic, so it can
    be checked at every size without building a window. */
namespace kovra::layout
{
constexpr int minWidth = 960;
constexpr int minHeight = 670;
constexpr int maxWidth = 1920;
constexpr int maxHeight = 1250;
constexpr int initialWidth = 1200;
constexpr int initialHeight = 830;

/** A single-precision product rounded to the nearest integer, exact halves to the even neighbour. */
int nearest (float product) noexcept;
/** The same in double precision. */
int nearest (double product) noexcept;

using Rect = juce::Rectangle<int>;

/** Every rectangle of the main window at one size, in editor coordinates, and the few text-box
    and style choices that depend on the size. */
struct MainLayout
{
    // Areas that painting, gestures, hover hints and the frame repaint use
    Rect fileColumn, kickPanel, meter, statusLine, matrix, waveform, editFile, fileSequenceLane,
        fileCaptureStrip, sliceOrderLane, repeatLane, sliceCaptureStrip, repeatCaptureStrip, reverseLane,
        decayLane, decayValueStrip, transportBar, presetStrip;

    // Top of the window
    Rect openMpc, masterVolume, kickPlay, kickSettings, kickLock, title, scopeFilename;
    Rect transportPlay, tempo;
    /** Whether the tempo shows " BPM" after its value; too narrow a slider shows the number alone. */
    bool tempoShowsSuffix = true;
    /** Whether the tempo's number is set in smaller type, for the narrowest windows. */
    bool tempoCompactText = false;
    int tempoTextBoxWidth = 88;
    static constexpr int tempoTextBoxHeight = 30;
    Rect about, exportWorkspace, redo, undo, initialiseLanes, presetSave, presetLoad;
    Rect fileSequenceReset, fileSequenceRandom, fileLaneEnable, metronome;

    // File column
    Rect wavRamUsage, fileModeList, fileSequenceEnable, openRingtracer, fileLibrary;
    int fileRowHeight = 18;
    Rect add, replace, fileClear, collectFiles, findMissingFiles;

    // Control row under the matrix
    Rect slicesPerBar, matrixSlices, mouseQuantize, dualSlices, filePortion, fileLoopBars, fileVolume, filePitch;
    int pitchTextBoxWidth = 48;
    static constexpr int pitchTextBoxHeight = 17;

    // Lanes and their buttons
    Rect sliceOrderRandom, sliceOrderReset, sliceOrderEnable;
    Rect repeatRandom, repeatReset, repeatEnable;
    Rect reverseRandom, reverseReset, reverseEnable;
    Rect decayRandom, decayReset, adsr, envelopeEnable;
    Rect editLoopFull;

    // Footer and preset strip
    /** Narrow matrix: the footer's combo boxes draw in their compact style. */
    bool compactFooter = false;
    Rect workspaceBars, startOffsetLeft, startLabel, startOffsetRight, startOffsetReset, startOffsetApply,
        launchMode, rhythmMode;
    std::array<Rect, 8> bankButtons;
    std::array<Rect, 16> localPresets;
    Rect localStore, localClear;
};

/** The layout of a window of width by height pixels. */
MainLayout computeMainLayout (int width, int height) noexcept;

/** The start label's text: the start offset wrapped into the steps of the workspace. */
juce::String startLabelText (int startOffset, int workspaceBars, bool triplet);
} // namespace kovra::layout
