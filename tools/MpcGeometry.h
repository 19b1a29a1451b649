#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Geometry, hit tests, and texts of the pad recorder; no component needed. */
namespace kovra::mpc
{
constexpr int padRows = 4;
constexpr int stripRows = 6;
constexpr int maxRepeatLevel = 5;

/** Pads shown: one per slice of a bar, 24 in triplet time, else 16. */
constexpr int padCount (bool triplet) noexcept { return triplet ? 24 : 16; }
constexpr int padColumns (bool triplet) noexcept { return triplet ? 6 : 4; }

/** The pads work only while the matrix is cut into one slice per pad. */
constexpr bool isAvailable (bool triplet, int matrixSlices) noexcept { return matrixSlices == padCount (triplet); }

struct Layout
{
    juce::Rectangle<int> closeButton, pads, strip;
};

/** Where the Close button, the square pad grid and the repeat strip go in a panel of w x h. */
Layout layoutFor (int w, int h) noexcept;

/** Pad i drawn inside the pad grid, i running left to right, then top to bottom. */
juce::Rectangle<int> padBounds (juce::Rectangle<int> pads, int index, int columns) noexcept;
/** Strip row r (0 at the top, standing for level 5) drawn inside the strip. */
juce::Rectangle<int> stripRowBounds (juce::Rectangle<int> strip, int row) noexcept;

/** Where the playhead crosses a pad that shows the loop from one slice marker to the next, at
    the loop position phase; negative when phase lies outside that part. */
float playheadX (juce::Rectangle<int> pad, double from, double to, float phase) noexcept;

/** What a frame of the panel shows that changes without the panel being told. */
struct Frame
{
    bool triplet = false;
    int slices = 0;
    std::array<double, 25> markers {};
    /** The pad and repeat level the audio thread lights, and the playhead's x; -1 for none. */
    int litPad = -1, litLevel = -1, playheadX = -1;
};

/** What to repaint when the panel went from showing before to showing now: the whole panel
    when what the pads show changed (time, slice count or a slice marker); else the pads whose
    lighting or playhead moved and the strip rows whose lighting moved; nothing when nothing
    did. */
juce::RectangleList<int> changedParts (const Frame& before, const Frame& now, juce::Rectangle<int> panel,
                                       juce::Rectangle<int> pads, juce::Rectangle<int> strip);

/** The pad under a point inside the grid. */
int padAt (juce::Rectangle<int> pads, juce::Point<int> p, int columns) noexcept;
/** The repeat level under a point inside the strip (the top row is level 5). */
int repeatLevelAt (juce::Rectangle<int> strip, juce::Point<int> p) noexcept;

/** "64", "32" ... "2" for levels 0 to 5, with "T" in triplet time. */
juce::String repeatLabel (int level, bool triplet);
/** The header text beside the title while idle or capturing in mode 1 or 2. */
juce::String headerText (int captureMode, bool triplet);
} // namespace kovra::mpc
