#pragma once

#include "engine/Lanes.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Geometry, hit tests and texts of the Ringtracer window; no component needed. Single
    precision throughout: a fast stroke fills step k with the row t * (toRow - fromRow) + fromRow,
    t = (k - fromStep) / (toStep - fromStep), each step computed in float and the sum rounded to
    the nearest row, halves to even (a stroke from row 0 to row 1 over two steps fills row 0). */
namespace kovra::orbit
{
struct Layout
{
    juce::Rectangle<int> clearButton, setupButton;
    juce::Rectangle<float> grid, circle;
};

/** Buttons, step grid and the square circle area in a panel of w x h. */
Layout layoutFor (float w, float h) noexcept;

/** The file step under x in the grid, clamped to the steps of the workspace. */
int gridStepAt (juce::Rectangle<float> grid, float x, int steps) noexcept;
/** The file row under y in the grid, clamped to the files. */
int gridRowAt (juce::Rectangle<float> grid, float y, int fileCount) noexcept;

/** The row a fast stroke gives step k strictly between the drawn steps from and to:
    linear in single precision, halves rounded to even. */
int interpolatedRow (int k, int fromStep, int fromRow, int toStep, int toRow) noexcept;

/** A pointer in panel coordinates as a ball position in circle units, kept on the disc. */
juce::Point<float> ballFromPoint (juce::Rectangle<float> circle, juce::Point<float> p) noexcept;

/** Maps circle units to panel coordinates. */
juce::Point<float> pointOnCircle (juce::Rectangle<float> circle, juce::Point<float> unit) noexcept;

/** The file the recording ball selects: another file takes over only when its marker is
    more than 0.025 nearer than the running best and the best lies within reach. */
int chooseFile (juce::Point<float> ball, int currentFile, int fileCount, float reach) noexcept;

/** "EDIT STEPS / XY UPDATED", "REC / 1/8" or "REC / 1/8T", else the grid's steps per bar and bars. */
juce::String statusText (bool drawing, bool recording, bool triplet, int workspaceBars);

/** Rows between two row labels, so labels stay at least 8 px apart. */
int rowLabelSpacing (float rowHeight) noexcept;

/** What a frame of the panel shows that changes without the panel being told. */
struct Frame
{
    bool triplet = false;
    int bars = 1;
    int fileCount = 0;
    bool drawing = false, recording = false;
    /** The file of each step the grid shows; the steps past the workspace stay 0. */
    std::array<int, laneFileSteps> steps {};
    /** The grid column the play position lights; -1 while none is lit. */
    int playColumn = -1;
    /** The ball in circle units, and its radius as a part of the circle's. */
    juce::Point<float> ball;
    float ballRadius = 0.0f;
    /** The markers' filled file and the slots (a bit each) with a sample. */
    int activeSlot = -1;
    juce::uint32 loaded = 0;
    /** A trail shows: it fades each frame until it has gone. */
    bool trail = false;
};

/** What to repaint when the panel went from showing before to showing now: the whole panel
    when the status line, the grid's shape or the ball's size changed; the grid when a step or
    the play column did; the circle, out to where the ball reaches, when the ball, a marker or
    a trail did; nothing when nothing did. */
juce::RectangleList<int> changedParts (const Frame& before, const Frame& now, juce::Rectangle<int> panel,
                                       juce::Rectangle<float> grid, juce::Rectangle<float> circle);
} // namespace kovra::orbit
