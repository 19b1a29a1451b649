/*
 * Pure arithmetic for the Ringtracer window: layoutFor places the buttons, a step grid and a
 * square circle under it; the grid and circle functions map pointers to steps, rows and ball
 * positions; chooseFile picks the marker the ball selects; changedParts compares two frames to
 * find what to repaint.
 */
#include "tools/OrbitGeometry.h"

#include "engine/Grid.h"
#include "engine/Trajectory.h"

#include <cmath>

namespace kovra::orbit
{
Layout layoutFor (float w, float h) noexcept
{
    Layout layout;
    layout.clearButton = { 12, 12, 60, 26 };
    layout.setupButton = { 12 + 60 + 8, 12, 60, 26 };

    // Grid height follows half the panel height, held between 70 and 140: h = 600 gives 115.
    const float gh = juce::jlimit (70.0f, 140.0f, h * 0.5f - 185.0f);
    layout.grid = { 38.0f, 68.0f, w - 52.0f, gh };

    const float top = 68.0f + gh + 12.0f;
    // The circle fills what is left under the grid, with 28 px below it and 16 px each side, and
    // is never smaller than 40.
    const float side = juce::jmax (40.0f, juce::jmin (h - top - 28.0f, w - 32.0f));
    layout.circle = { (w - side) * 0.5f, top, side, side };
    return layout;
}

int gridStepAt (juce::Rectangle<float> grid, float x, int steps) noexcept
{
    return juce::jlimit (0, steps - 1, (int) ((x - grid.getX()) * (float) steps / grid.getWidth()));
}

int gridRowAt (juce::Rectangle<float> grid, float y, int fileCount) noexcept
{
    return juce::jlimit (0, fileCount - 1, (int) ((y - grid.getY()) * (float) fileCount / grid.getHeight()));
}

int interpolatedRow (int k, int fromStep, int fromRow, int toStep, int toRow) noexcept
{
    // toStep must differ from fromStep; from step 0 at row 0 to step 4 at row 3, step 2 gets 1.5,
    // which rounds to 2.
    const float t = (float) (k - fromStep) / (float) (toStep - fromStep);
    return (int) std::nearbyint (t * (float) (toRow - fromRow) + (float) fromRow);
}

juce::Point<float> ballFromPoint (juce::Rectangle<float> circle, juce::Point<float> p) noexcept
{
    const float r = circle.getWidth() * 0.5f;
    juce::Point<float> ball { (p.x - (circle.getX() + r)) / r, (p.y - (circle.getY() + circle.getHeight() * 0.5f)) / r };
    const float length = std::hypot (ball.x, ball.y);
    // Outside the disc the point is pulled onto the rim: twice the radius to the right gives (1,
    // 0).
    return length > 1.0f ? ball / length : ball;
}

juce::Point<float> pointOnCircle (juce::Rectangle<float> circle, juce::Point<float> unit) noexcept
{
    const float r = circle.getWidth() * 0.5f;
    return { circle.getX() + r + r * unit.x, circle.getY() + circle.getHeight() * 0.5f + r * unit.y };
}

int chooseFile (juce::Point<float> ball, int currentFile, int fileCount, float reach) noexcept
{
    int best = currentFile;
    // Starting from the current file means another marker must be clearly nearer to take over.
    float d = ball.getDistanceFrom (circle::markerPoint (best, fileCount));

    for (int i = 0; i < fileCount; ++i)
    {
        const float di = ball.getDistanceFrom (circle::markerPoint (i, fileCount));
        if (di < d - 0.025f)
        {
            best = i;
            d = di;
        }
    }

    return d <= reach ? best : currentFile;
}

juce::String statusText (bool drawing, bool recording, bool triplet, int workspaceBars)
{
    if (drawing)
        return "EDIT STEPS / XY UPDATED";
    if (recording)
        return triplet ? "REC / 1/8T" : "REC / 1/8";
    return juce::String (grid::fileStepsPerBar (triplet)) + " STEPS / BAR  -  " + juce::String (workspaceBars) + " BARS";
}

int rowLabelSpacing (float rowHeight) noexcept
{
    // Row height 3 gives ceil (2.67) = 3, so every third row is labelled, 9 px apart.
    return juce::jmax (1, (int) std::ceil (8.0f / rowHeight));
}

juce::RectangleList<int> changedParts (const Frame& before, const Frame& now, juce::Rectangle<int> panel,
                                       juce::Rectangle<float> grid, juce::Rectangle<float> circle)
{
    // These change the status line, the grid's shape or the ball's size, so the whole panel
    // repaints.
    if (now.triplet != before.triplet || now.bars != before.bars || now.fileCount != before.fileCount
        || now.drawing != before.drawing || now.recording != before.recording || now.ballRadius != before.ballRadius)
        return panel;

    juce::RectangleList<int> parts;

    // The grid's separator lines are rounded to whole pixels: one more on each side holds them.
    if (now.steps != before.steps || now.playColumn != before.playColumn)
        parts.add (grid.expanded (1.0f).getSmallestIntegerContainer().getIntersection (panel));

    // The ball reaches past the circle by its radius and outline, over the grid and the footer.
    if (now.ball != before.ball || now.activeSlot != before.activeSlot || now.loaded != before.loaded || now.trail || before.trail)
    {
        // The ball's radius in pixels (a part of the circle's radius) plus 3 px for its outline; a
        // trail in either frame keeps this area repainting until it has faded.
        const float reach = now.ballRadius * circle.getWidth() * 0.5f + 3.0f;
        parts.add (circle.expanded (reach).getSmallestIntegerContainer().getIntersection (panel));
    }

    return parts;
}
} // namespace kovra::orbit
