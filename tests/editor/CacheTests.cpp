#include "editor/parts/CaptureProgress.h"
#include "editor/parts/DisplayCaches.h"
#include "editor/parts/ViewSnapshot.h"
#include "engine/KovraAudioProcessor.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RendererProbe.h"
#include "tests/support/ScopeBufferProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
// Logical rectangle used as the matrix area by the waveform and cursor-trail keys; pixel checks
// below derive from it, e.g. one of 16 slices is 862 / 16 = 53.875 px wide and one of 6 rows is
// 172 / 6 ≈ 28.67 px high.
const juce::Rectangle<int> matrixBounds { 20, 195, 862, 172 };

// Every overview value is set to the one level, so a level of 0 gives the silent loop the band and
// row-line test relies on.
SamplePtr makeSample (float level)
{
    auto sample = std::make_shared<Sample>();
    sample->overview.fill (level);
    return sample;
}

// Markers are spread evenly with one more marker than slices: for 16 slices, 17 markers from 0 to
// 1 in steps of 0.0625. The key's sample is left unset, and callers that need one assign it.
WaveformImageKey makeKey (int slices = 16)
{
    WaveformImageKey k;
    k.bounds = matrixBounds;
    k.matrixSlices = slices;

    for (int i = 0; i <= slices; ++i)
        k.markers[(size_t) i] = (double) i / slices;

    return k;
}

/** A window-sized target; scale stands for the display's physical pixel scale. */
struct Canvas
{
    // The image is the logical 1200 x 830 window times the scale (2400 x 1660 at scale 2), and the
    // transform lets tests draw in logical coordinates while pixels are read back physically.
    explicit Canvas (float scale)
        : image (juce::Image::RGB, (int) (1200 * scale), (int) (830 * scale), true), g (image)
    {
        g.addTransform (juce::AffineTransform::scale (scale));
    }

    // Declared before g, so the image exists before the Graphics built on it is constructed.
    juce::Image image;
    juce::Graphics g;
};

// Compares only the red, green and blue channels, each within the tolerance, and ignores alpha.
bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

//==============================================================================
TEST (ViewSnapshot, UnchangedProcessorComparesEqualAndEachShownChangeDiffers)
{
    // One processor with a loaded and active slot and a kick, so that path-, kick- and
    // slot-dependent changes all have something to act on.
    kovra::test::TempFolder folder;
    KovraAudioProcessor processor (false);
    const auto wav = kovra::test::writeDcWav (folder.file ("loop.wav"), 4800);
    ASSERT_TRUE (processor.loadSlot (0, wav, false).wasOk());
    ASSERT_TRUE (processor.activateSlot (0).wasOk());
    const auto kickWav = kovra::test::writeDcWav (folder.file ("kick.wav"), 480);
    ASSERT_TRUE (processor.loadKick (kickWav).wasOk());

    struct Change
    {
        const char* what;
        std::function<void()> apply;
    };

    // The changes build on one another: each snapshot taken before a change already includes the
    // earlier ones. The kick entry reloads the same file, so the snapshot must still tell the new
    // kick object apart from the old one. Bumping the load counter stands in for a whole-session
    // load.
    const Change changes[] = {
        { "one cell", [&] { processor.setMatrixCell (3, 5, 1); } },
        { "an alias of a bank path", [&] { processor.setFileAlias (wav.getFullPathName(), "Other name"); } },
        { "a new kick object with the same path", [&] { ASSERT_TRUE (processor.loadKick (kickWav).wasOk()); } },
        { "a whole-session load", [&] { processor.stateLoadCounter.fetch_add (1); } },
        { "a decay point", [&] { processor.setDecayPoint (7, 0.25f); } },
        { "a slot colour", [&] { processor.setSlotColour (0, 0xff112233); } },
        { "the decay range",
          [&]
          {
              auto d = processor.getDecaySettings();
              d.maxMs = 300.0f;
              processor.setDecaySettings (d);
          } },
        { "the start offset", [&] { processor.startOffset.store (3); } },
        { "a slot volume", [&] { processor.setSlotVolume (0, 0.5f); } },
    };

    for (const auto& change : changes)
    {
        // Two snapshots of the untouched processor must compare equal first, so a later inequality
        // can come only from the change.
        const auto before = ViewSnapshot::take (processor);
        EXPECT_TRUE (before == ViewSnapshot::take (processor)) << "before " << change.what;
        change.apply();
        EXPECT_FALSE (before == ViewSnapshot::take (processor)) << change.what;
    }
}

TEST (ViewSnapshot, NaNNeverComparesEqual)
{
    KovraAudioProcessor processor (false);
    // With NaN stored, even two back-to-back snapshots of an untouched processor must compare
    // unequal, as a float == comparison does for NaN.
    processor.decayPoints[0].store (std::numeric_limits<float>::quiet_NaN());
    const auto a = ViewSnapshot::take (processor);
    EXPECT_FALSE (a == ViewSnapshot::take (processor));
}

TEST (ViewSnapshot, HoldsWhatPaintingNeedsWithTheDefaultColourApplied)
{
    kovra::test::TempFolder folder;
    KovraAudioProcessor processor (false);
    // Two slots are loaded, but only slot 1 gets an explicit colour. That lets the next checks
    // contrast a default colour (slot 0) with an unloaded slot (slot 2, expected 0).
    ASSERT_TRUE (processor.loadSlot (0, kovra::test::writeDcWav (folder.file ("a.wav"), 4800), false).wasOk());
    ASSERT_TRUE (processor.loadSlot (1, kovra::test::writeDcWav (folder.file ("b.wav"), 4800), false).wasOk());
    processor.setSlotColour (1, 0xff336699);
    auto decay = processor.getDecaySettings();
    decay.minMs = 55.0f;
    processor.setDecaySettings (decay);

    const auto v = ViewSnapshot::take (processor);
    EXPECT_EQ (v.state->slotColours[0], KovraAudioProcessor::defaultColourForIndex (0).getARGB());
    EXPECT_EQ (v.state->slotColours[1], 0xff336699u);
    EXPECT_EQ (v.state->slotColours[2], 0u);
    // The name comes from the file "a.wav" without its extension.
    EXPECT_EQ (v.state->slotNames[0], "a");
    EXPECT_EQ (v.state->decay.minMs, 55.0f);
    // Decay points are 64 per workspace bar and steps 16 per bar; at 4 bars these would be 256 and
    // 64.
    EXPECT_EQ (v.decayKey.count, processor.workspaceBars.load() * 64);
    EXPECT_EQ (v.settings.steps, processor.workspaceBars.load() * 16);
}

//==============================================================================
TEST (WaveformImageCache, RendersOnceAndAgainOnlyForEachKeyChange)
{
    WaveformImageCache cache;
    Canvas canvas (1.0f);
    auto key = makeKey();
    key.sample = makeSample (0.3f);

    // A hundred draws with the same key must render only once; every later draw reuses the cached
    // image.
    for (int i = 0; i < 100; ++i)
        cache.draw (canvas.g, key);

    EXPECT_EQ (cache.getRenderCount(), 1);

    struct Change
    {
        const char* what;
        std::function<void (WaveformImageKey&)> apply;
    };

    // Changes are applied to the same key in turn. The slice-count change replaces the whole key
    // with a 32-slice one, markers included, and keeps only the sample. The last change copies the
    // sample into a new object, so it must re-render even though the data are identical.
    const Change changes[] = {
        { "slot volume", [] (auto& k) { k.volume = 0.5f; } },
        { "selected portion", [] (auto& k) { k.selectedPortion = 1.0; } },
        { "slice count", [] (auto& k) { k = [&] { auto n = makeKey (32); n.sample = k.sample; return n; }(); } },
        { "one marker", [] (auto& k) { k.markers[3] += 0.01; } },
        { "triplet", [] (auto& k) { k.triplet = true; } },
        { "bounds", [] (auto& k) { k.bounds = k.bounds.withHeight (160); } },
        { "a new sample with identical data", [] (auto& k) { k.sample = std::make_shared<Sample> (*k.sample); } },
    };

    for (const auto& change : changes)
    {
        const int before = cache.getRenderCount();
        change.apply (key);
        // Drawing twice after each change checks both that the change renders and that the next
        // draw with the same key does not.
        cache.draw (canvas.g, key);
        cache.draw (canvas.g, key);
        EXPECT_EQ (cache.getRenderCount(), before + 1) << change.what;
    }
}

TEST (WaveformImageCache, FollowsThePhysicalPixelScale)
{
    WaveformImageCache cache;
    // The key has no sample here; the test only looks at image size and slice separators.
    const auto key = makeKey();

    Canvas normal (1.0f);
    cache.draw (normal.g, key);
    // At scale 1 the cached image matches the matrix bounds' 862 x 172, placed at the origin.
    EXPECT_EQ (cache.getImage().getBounds(), juce::Rectangle<int> (0, 0, 862, 172));

    Canvas doubled (2.0f);
    // The second draw at scale 2 must reuse the image rendered by the first, hence a render count
    // of 2, not 3.
    cache.draw (doubled.g, key);
    cache.draw (doubled.g, key);
    EXPECT_EQ (cache.getRenderCount(), 2);
    EXPECT_EQ (cache.getImage().getBounds(), juce::Rectangle<int> (0, 0, 1724, 344));

    // Rendered at full resolution, a 1-px separator covers exactly two physical columns.
    const int separatorX = 2 * (matrixBounds.getX() + matrixBounds.getWidth() / 16);
    // The slice-0 separator sits at logical x 20 + 862 / 16 = 73 (integer division), so at
    // physical x 146. The row is logical 335, physical 670. Pixels 146 and 147 must match it,
    // while 145 and 148 differ by more than 6 per channel.
    const int y = 2 * (matrixBounds.getY() + 140);
    const auto separator = doubled.image.getPixelAt (separatorX, y);
    EXPECT_TRUE (near (doubled.image.getPixelAt (separatorX + 1, y), separator));
    EXPECT_FALSE (near (doubled.image.getPixelAt (separatorX + 2, y), separator, 6));
    EXPECT_FALSE (near (doubled.image.getPixelAt (separatorX - 1, y), separator, 6));

    Canvas back (1.0f);
    // Returning to scale 1 re-renders, at 862 columns, rather than scaling down the 2x image.
    cache.draw (back.g, key);
    EXPECT_EQ (cache.getRenderCount(), 3);
    EXPECT_EQ (cache.getImage().getWidth(), 862);
}

TEST (WaveformImageCache, DrawsSliceBandsAndRowLines)
{
    WaveformImageCache cache;
    Canvas canvas (1.0f);
    // A silent loop: no waveform and no hint text over the regions.
    auto key = makeKey();
    key.sample = makeSample (0.0f);
    cache.draw (canvas.g, key);
    const auto& image = canvas.image;
    const auto m = matrixBounds;

    // Slice 0's opaque top band, and its body: the slice colour at alpha 0x30 over the background.
    EXPECT_TRUE (near (image.getPixelAt (m.getX() + 3, m.getY() + 1), juce::Colour (0xffeb6363)));
    const auto body = juce::Colour (0xff101a27).overlaidWith (juce::Colour (0xffeb6363).withAlpha ((juce::uint8) 0x30));
    EXPECT_TRUE (near (image.getPixelAt (m.getX() + 40, m.getY() + 40), body));

    for (int k = 1; k <= 5; ++k)
    {
        // Five row lines split the 172 px height into six rows; for k = 1 that is 195 + 172 / 6 =
        // 223.
        const int lineY = m.getY() + m.getHeight() * k / 6;
        // A row line is the background colour at alpha 0xa6 over the slice body. Two pixels below
        // it the plain body shows again, so each line is thin.
        const auto line = body.overlaidWith (juce::Colour (0xa6101a27));
        EXPECT_TRUE (near (image.getPixelAt (m.getX() + 40, lineY), line)) << "row line " << k;
        EXPECT_TRUE (near (image.getPixelAt (m.getX() + 40, lineY + 2), body)) << "below row line " << k;
    }
}

//==============================================================================
TEST (LanePathCache, WrapsTheCurveAndRebuildsOnlyForAChangeWithoutAllocating)
{
    LanePathCache cache;
    LanePathKey key;
    key.bounds = { 20.0f, 615.0f, 862.0f, 51.0f };
    key.count = 256;

    // Values repeat i % 7 / 7, so value 0 falls at indices 0, 7, 14 and so on, and the first point
    // is at the bottom edge.
    for (int i = 0; i < 256; ++i)
        key.values[(size_t) i] = (float) (i % 7) / 7.0f;

    {
        // While the guard lives, both rebuilds must make no heap allocation, the first included.
        // The second, with an unchanged key, must not even count as a rebuild.
        const kovra::test::AllocationGuard guard;
        cache.rebuild (key);
        cache.rebuild (key);
        EXPECT_EQ (guard.counts(), kovra::test::AllocationCounts {});
    }

    EXPECT_EQ (cache.getRebuildCount(), 1);

    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (cache.getLinePath()); it.next();)
        points.push_back ({ it.x1, it.y1 });

    // 256 values give 257 path points. The last point sits at the right edge at the first point's
    // height (bottom edge, y = 615 + 51 = 666 for value 0), so the curve wraps round to its start.
    ASSERT_EQ (points.size(), 257u);
    EXPECT_EQ (points.front().y, points.back().y);
    EXPECT_FLOAT_EQ (points.back().x, key.bounds.getRight());
    EXPECT_FLOAT_EQ (points.front().y, key.bounds.getBottom());

    // A changed value and then changed bounds each force one rebuild, bringing the count from 1 to
    // 3.
    key.values[10] = 0.9f;
    cache.rebuild (key);
    key.bounds = key.bounds.withHeight (40.0f);
    cache.rebuild (key);
    EXPECT_EQ (cache.getRebuildCount(), 3);

    // A count of zero must leave both the line and fill paths empty rather than stale.
    key.count = 0;
    cache.rebuild (key);
    EXPECT_TRUE (cache.getLinePath().isEmpty());
    EXPECT_TRUE (cache.getFillPath().isEmpty());
}

//==============================================================================
CursorTrailKey trailKey (std::initializer_list<CursorTrailPoint> points)
{
    // Cursor-trail counterpart of makeKey, with float markers; each given point is appended in
    // order and pointCount counts them.
    CursorTrailKey k;
    k.bounds = matrixBounds;
    k.matrixSlices = 16;

    for (int i = 0; i <= 16; ++i)
        k.markers[(size_t) i] = (float) i / 16.0f;

    for (const auto& p : points)
        k.points[(size_t) k.pointCount++] = p;

    return k;
}

TEST (CursorTrailCache, SegmentsFadeInAfterTheOldestQuarter)
{
    struct Case
    {
        const char* what;
        CursorTrailKey key;
        int segments;
    };

    // No segment comes from a single point, from a point that stays in its cell, or from two
    // points with different recording flags. A move that changes both slice and row draws two
    // segments, one across and one down.
    const Case cases[] = {
        { "a single point", trailKey ({ { 2, 1, false } }), 0 },
        { "a point that stayed in its cell", trailKey ({ { 2, 1, false }, { 2, 1, false } }), 0 },
        { "different recording flags", trailKey ({ { 2, 1, false }, { 6, 3, true } }), 0 },
        { "an L-shaped move", trailKey ({ { 2, 1, false }, { 6, 3, false } }), 2 },
    };

    for (const auto& c : cases)
    {
        CursorTrailCache cache;
        Canvas canvas (1.0f);
        // A fresh cache and canvas for each case, so segment counts from one case cannot carry
        // over to the next.
        cache.draw (canvas.g, c.key, 1.0f);
        EXPECT_EQ (cache.getSegmentCount(), c.segments) << c.what;
    }

    // Two cells 4 slices right and 2 rows down: 215.5 px across, then 86 - 28.67 px down.
    CursorTrailCache cache;
    Canvas canvas (1.0f);
    // Drawing first with mixed flags and then with both points recording checks that the flag
    // change alone rebuilds the trail.
    cache.draw (canvas.g, trailKey ({ { 2, 1, false }, { 6, 3, true } }), 1.0f);
    const auto recording = trailKey ({ { 2, 1, true }, { 6, 3, true } });
    cache.draw (canvas.g, recording, 1.0f);

    const auto& across = cache.getSegment (0);
    // Total length is 4 slices across (4 x 53.875 = 215.5) plus 2 rows down (57.33), about 272.83
    // px. The first quarter of it, about 68.2 px, must stay invisible.
    const float total = 215.5f + (86.0f - 172.0f / 6.0f);
    // 20 + 862 x 2 / 16 = 127.75, the left edge of slice 2. The gradient's start is expected at
    // 127.75 + 68.2 ≈ 195.96.
    const float startX = matrixBounds.getX() + 862.0f * 2.0f / 16.0f;
    EXPECT_NEAR (across.gradient.point1.x, startX + 0.25f * total, 0.01f);
    EXPECT_EQ (across.gradient.getColour (0).getAlpha(), 0);
    // Stop 0 is fully transparent. Stop 2 has the orange hue, and the second segment's stop 2 is
    // orange at full alpha.
    EXPECT_EQ (across.gradient.getColour (2).withAlpha (1.0f), juce::Colour (0xffffa500));
    EXPECT_EQ (cache.getSegment (1).gradient.getColour (2), juce::Colour (0xffffa500));
}

TEST (CursorTrailCache, FadingOnlyBlitsAndScaleChangesRenderOnceEach)
{
    CursorTrailCache cache;
    const auto key = trailKey ({ { 2, 1, false }, { 6, 3, false }, { 9, 0, false } });

    Canvas normal (1.0f);
    // About twenty draws with the fade falling from 1 towards 0 must neither rebuild nor
    // re-render: only the opacity of the blit changes.
    for (float fade = 1.0f; fade > 0.0f; fade -= 0.05f)
        cache.draw (normal.g, key, fade);

    EXPECT_EQ (cache.getRebuildCount(), 1);
    EXPECT_EQ (cache.getRenderCount(), 1);
    EXPECT_EQ (cache.getImage().getWidth(), 862);

    Canvas doubled (2.0f);
    // A new scale re-renders the image at 1724 x 344 but keeps the built trail; the 0.5 fade after
    // it reuses that render.
    cache.draw (doubled.g, key, 1.0f);
    cache.draw (doubled.g, key, 0.5f);
    EXPECT_EQ (cache.getRenderCount(), 2);
    EXPECT_EQ (cache.getImage().getBounds(), juce::Rectangle<int> (0, 0, 1724, 344));

    // Going back to scale 1 renders a third time, yet the rebuild count stays at 1.
    cache.draw (normal.g, key, 1.0f);
    EXPECT_EQ (cache.getRenderCount(), 3);
    EXPECT_EQ (cache.getRebuildCount(), 1);
    EXPECT_EQ (cache.getImage().getWidth(), 862);
}

TEST (CursorTrailCache, KeyKeepsTheNewestCellsAndTheCursor)
{
    KovraAudioProcessor processor (false);
    std::vector<CursorTrailEntry> trail;

    // Thirty entries cycle through slices 0 to 15 and rows 0 to 5.
    for (int i = 0; i < 30; ++i)
        trail.push_back ({ i % 16, i % 6, 0.0, false });

    const auto k = CursorTrailKey::make (processor, matrixBounds, trail, 7, 2, true, juce::Colour (0xff6ee7c3));
    // The key keeps the newest 24 entries (indices 6 to 29) plus the cursor as the 25th point. So
    // point 0 is entry 6, at slice 6 and row 0, and point 24 is the cursor at slice 7, row 2,
    // recording.
    ASSERT_EQ (k.pointCount, 25);
    EXPECT_EQ (k.points[0], (CursorTrailPoint { 6 % 16, 6 % 6, false }));
    EXPECT_EQ (k.points[24], (CursorTrailPoint { 7, 2, true }));

    // A cursor slice of -1 adds no cursor point, leaving just the 24 trail entries.
    const auto noCursor = CursorTrailKey::make (processor, matrixBounds, trail, -1, 2, false, juce::Colour (0xff6ee7c3));
    EXPECT_EQ (noCursor.pointCount, 24);
}

//==============================================================================
TEST (CaptureProgress, CoversTheLoopBarAcrossItsWrap)
{
    // Loop bar 0 of a 2-bar workspace: the window is [0, 0.5).
    CaptureProgress p;
    // Every call reports capturing, with the window [0, 0.5), and returns the spans after that
    // step.
    const auto spansAfter = [&p] (float phase)
    {
        p.advance (true, phase, 0.0f, 0.5f);
        return p.getSpans();
    };

    auto s = spansAfter (0.1f);
    s = spansAfter (0.4f);
    ASSERT_EQ (s.count, 1);
    EXPECT_FLOAT_EQ (s.spans[0].start, 0.1f);
    EXPECT_FLOAT_EQ (s.spans[0].end, 0.4f);

    spansAfter (0.49f);
    // The phase wraps from 0.49 to 0.05, so the record splits into [0.1, 0.5) up to the window's
    // end and [0, 0.05) from its start.
    s = spansAfter (0.05f);
    ASSERT_EQ (s.count, 2);
    EXPECT_FLOAT_EQ (s.spans[0].start, 0.1f);
    EXPECT_FLOAT_EQ (s.spans[0].end, 0.5f);
    EXPECT_FLOAT_EQ (s.spans[1].start, 0.0f);
    EXPECT_FLOAT_EQ (s.spans[1].end, 0.05f);

    // Passing 0.1, where the capture began, covers the whole window, so the two spans merge into
    // one span [0, 0.5).
    s = spansAfter (0.12f);
    ASSERT_EQ (s.count, 1);
    EXPECT_FLOAT_EQ (s.spans[0].start, 0.0f);
    EXPECT_FLOAT_EQ (s.spans[0].end, 0.5f);

    // Leaving the window or stopping the capture ends the record; a new window starts afresh.
    s = spansAfter (0.6f);
    EXPECT_EQ (s.count, 0);
    // The first step in a new window [0.5, 1) starts a zero-length span at the current phase, 0.7.
    p.advance (true, 0.7f, 0.5f, 1.0f);
    s = p.getSpans();
    ASSERT_EQ (s.count, 1);
    EXPECT_FLOAT_EQ (s.spans[0].start, 0.7f);
    EXPECT_FLOAT_EQ (s.spans[0].end, 0.7f);
    // With capturing false the record is dropped even though the phase is inside the window.
    p.advance (false, 0.8f, 0.5f, 1.0f);
    EXPECT_EQ (p.getSpans().count, 0);
}

//==============================================================================
// Filling the kept outline paints the pixels stroking the path paints, at each scale it is asked
// for; once told the path has changed, the outline is the new path's.
TEST (StrokeOutline, FillsWhatStrokingPaintsAtEachScale)
{
    // A 1 px stroke with curved joints and rounded ends; both the stroked and the filled canvas
    // use it.
    const juce::PathStrokeType stroke (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path bend, box;
    bend.startNewSubPath (20.0f, 300.0f);
    bend.cubicTo (20.0f, 380.0f, 120.0f, 377.5f, 140.0f, 377.5f);
    box.addRoundedRectangle (20.5f, 78.5f, 343.0f, 112.0f, 6.0f);

    StrokeOutline outline;
    // The curve runs first, then the rounded box. The outline is invalidated before the box so
    // that it is rebuilt from the new path.
    for (const auto* path : { &bend, &box })
    {
        if (path == &box)
            outline.invalidate();

        // Scale 1 is repeated last, to check that the outline follows the scale asked for rather
        // than the last one built.
        for (const float scale : { 1.0f, 1.5f, 2.0f, 1.0f })
        {
            Canvas stroked (scale), filled (scale);
            stroked.g.setColour (juce::Colours::white);
            stroked.g.strokePath (*path, stroke);
            filled.g.setColour (juce::Colours::white);
            filled.g.fillPath (outline.get (*path, stroke, scale));

            // Only the first 400 logical columns of every row are compared; both paths lie within
            // them.
            int differing = 0, lit = 0;
            for (int y = 0; y < stroked.image.getHeight(); y += 1)
                for (int x = 0; x < (int) (400 * scale); ++x)
                {
                    differing += stroked.image.getPixelAt (x, y) != filled.image.getPixelAt (x, y) ? 1 : 0;
                    lit += stroked.image.getPixelAt (x, y) != juce::Colours::black ? 1 : 0;
                }
            EXPECT_EQ (differing, 0) << "scale " << scale;
            // Requiring more than 100 lit pixels keeps two empty images from passing as equal.
            EXPECT_GT (lit, 100) << "scale " << scale;
        }
    }
}

//==============================================================================
/** A processor whose scope the test feeds directly, as the audio thread would. */
struct ScopeRig
{
    ScopeRig()
    {
        // 48 kHz with 512-sample blocks, the rate and block size that writeEntries assumes.
        processor.prepareToPlay (48000.0, 512);
        // The ground paints the panel colour that the plain scope tests fill their canvases with.
        history.setGround ([] (juce::Graphics& g) { g.fillAll (juce::Colour (0xff1a2636)); });
    }

    /** Writes about this many entries of one value (93.75 samples each at 48 kHz) in blocks of
        512 samples, all ending at the rig's clock: as fast a writer as there can be. */
    void writeEntries (int entries, float value)
    {
        // With the stated 93.75 samples per entry, 100 entries need 9375 samples, i.e. ceil(18.3)
        // = 19 blocks. Those 19 blocks write 9728 samples, about 103.8 entries, which is why the
        // count is only approximate.
        const int blocks = (int) std::ceil (entries * 48000.0 / ScopeBuffer::entryRate / 512.0);

        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < 512; ++i)
                RendererProbe::pushScopeSample (processor, value);

            RendererProbe::publishScopeBlock (processor, 512);
            // The block's end as the rig's clock tells it, not as the time the writing took.
            ScopeBufferProbe::blockTime (*processor.scope).store (clock);
        }
    }

    // Read through the probe: the scope's count of entries published so far.
    juce::uint64 published() const { return ScopeBufferProbe::blockEntries (*processor.scope).load(); }

    KovraAudioProcessor processor { false };
    ScopeHistory history;
    /** Now, in seconds of the high-resolution clock: the time the rig's blocks end at and the
        frames are drawn at, which only a case moves. */
    double clock = 1000.0;
    const juce::Rectangle<float> bounds { 30.0f, 88.0f, 324.0f, 73.0f };
    // The mark colour used by every advance: a cyan hue at alpha 0xa6.
    const juce::Colour colour = juce::Colour::fromHSV (0.55f, 1.0f, 0.9f, 1.0f).withAlpha ((juce::uint8) 0xa6);
};

TEST (ScopeHistory, DrawsNewEntriesAndRestartsOnANewGenerationOrAGap)
{
    ScopeRig rig;
    rig.writeEntries (100, 0.5f);
    const double now = rig.clock;
    // Advancing at scale 2 draws everything published, so drawnUpTo catches up with the writer.
    rig.history.advance (rig.processor, rig.bounds, rig.colour, now, 2.0f);
    EXPECT_EQ (rig.history.getDrawnUpTo(), rig.published());

    // At scale 2 the box is 648 x 146 physical pixels and an entry 648 / 512 columns wide. Entry
    // 50 at +0.5: column 50 x 1.265625 = 63.3 -> 63, a mark from row (0.5 - 0.23) x 146 - 1 = 38.4
    // down, nothing above it; entry 1000 (column 1265.6 -> 1266) is not drawn yet.
    const auto& image = rig.history.getImage();
    ASSERT_EQ (image.getHeight(), 146);
    EXPECT_GT (image.getPixelAt (63, 39).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (63, 20).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (1266, 40).getAlpha(), 0);

    const int restarts = rig.history.getRestartCount();
    rig.writeEntries (10, 0.5f);
    // Ten more entries 20 ms later are drawn onto the same image without a restart.
    rig.history.advance (rig.processor, rig.bounds, rig.colour, now + 0.02, 2.0f);
    EXPECT_EQ (rig.history.getRestartCount(), restarts);
    EXPECT_EQ (rig.history.getDrawnUpTo(), rig.published());

    // More than one read's worth of entries between two frames leaves a gap: start again.
    rig.writeEntries (1600, -0.5f);
    rig.history.advance (rig.processor, rig.bounds, rig.colour, now + 0.04, 2.0f);
    EXPECT_EQ (rig.history.getRestartCount(), restarts + 1);
    EXPECT_EQ (rig.history.getDrawnUpTo(), rig.published());
    EXPECT_EQ (image.getPixelAt (63, 39).getAlpha(), 0);

    // The device restarts: a new generation clears the image and fills it from the newest entries.
    rig.processor.prepareToPlay (48000.0, 512);
    rig.writeEntries (20, 0.5f);
    rig.history.advance (rig.processor, rig.bounds, rig.colour, now + 0.06, 2.0f);
    EXPECT_EQ (rig.history.getRestartCount(), restarts + 2);
    EXPECT_LT (rig.published(), 30u);
    EXPECT_EQ (rig.history.getDrawnUpTo(), rig.published());
}

TEST (ScopeHistory, CopiesTheImageColumnsAtAWholePixelOffset)
{
    // Marks of every height, then a quiet stretch of thin marks about the middle.
    ScopeRig rig;
    // 90 entries at each of six levels give marks of every height, and 300 entries at 0.05 after
    // them make thin marks near the middle.
    for (const float value : { 0.9f, -0.3f, 0.5f, -1.0f, 1.0f, -0.7f })
        rig.writeEntries (90, value);
    rig.writeEntries (300, 0.05f);
    const double now = ScopeBufferProbe::blockTime (*rig.processor.scope).load();
    const juce::Colour panel (0xff1a2636);

    for (const float scale : { 1.0f, 1.25f, 2.0f })
    {
        rig.history.advance (rig.processor, rig.bounds, rig.colour, now, scale);
        // Blitting below uses positions from the newest drawn entry back to 400.5 entries before
        // it; the fractions exercise rounding to a whole column.
        const double newest = (double) rig.history.getDrawnUpTo();
        const auto& image = rig.history.getImage();

        // The box in physical pixels, and the whole pixels inside it that no clip edge cuts.
        const auto box = (rig.bounds * scale).getSmallestIntegerContainer();
        // Only pixels that lie wholly inside the box are checked. At scale 1.25 the box spans 37.5
        // to 442.5, so the checked columns are 38 to 441 while the containing box is 37 to 443.
        const int left = (int) std::ceil (rig.bounds.getX() * scale), right = (int) std::floor (rig.bounds.getRight() * scale);
        const int top = (int) std::ceil (rig.bounds.getY() * scale), bottom = (int) std::floor (rig.bounds.getBottom() * scale);

        for (const double p : { newest, newest - 100.37, newest - 400.5 })
        {
            Canvas drawn (scale);
            drawn.g.fillAll (panel);
            rig.history.blit (drawn.g, rig.bounds, p);

            // The box's left pixel shows the column where entry p - 512 starts, rounded to a whole
            // column, of a ring of image columns.
            const auto first = (juce::int64) std::floor ((p - 512.0) * box.getWidth() / 512.0 + 0.5);
            int differing = 0, marked = 0;

            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x)
                {
                    // The image is a ring: the column wraps modulo its width, and the double
                    // modulo keeps negative offsets in range.
                    const auto column = (int) (((first + x - box.getX()) % image.getWidth() + image.getWidth()) % image.getWidth());
                    const auto expected = panel.overlaidWith (image.getPixelAt (column, y - box.getY()));
                    differing += near (drawn.image.getPixelAt (x, y), expected) ? 0 : 1;
                    marked += expected != panel ? 1 : 0;
                }

            EXPECT_EQ (differing, 0) << "scale " << scale << ", position " << p;
            EXPECT_GT (marked, 0) << "scale " << scale << ", position " << p;
            // Two pixels outside the box on either side, the panel must show untouched, so nothing
            // spills past the box.
            EXPECT_EQ (drawn.image.getPixelAt (left - 2, (top + bottom) / 2), panel);
            EXPECT_EQ (drawn.image.getPixelAt (right + 2, (top + bottom) / 2), panel);
        }
    }
}

// The history is copied over what the window paints beneath it. Where that is a panel with a
// rounded edge and a faint line, every pixel of the box is the one blending the history's
// transparent image into the window gives, to the last bit.
TEST (ScopeHistory, ShowsWhatTheWindowPaintsBeneathToTheBit)
{
    ScopeRig rig;
    // A panel with a rounded edge and a faint one-pixel cyan line across the box's middle. The
    // same painter serves as the history's ground and paints every canvas below.
    const auto paintPanel = [&rig] (juce::Graphics& g)
    {
        g.fillAll (juce::Colour (0xff101a27));
        g.setColour (juce::Colour (0xff1a2636));
        g.fillRoundedRectangle (rig.bounds.expanded (9.0f), 6.0f);
        g.setColour (juce::Colours::cyan.withAlpha ((juce::uint8) 31));
        g.fillRect (rig.bounds.getX(), std::floor (rig.bounds.getCentreY()), rig.bounds.getWidth(), 1.0f);
    };
    rig.history.setGround (paintPanel);
    for (const float value : { 0.9f, -0.4f, 0.2f })
        rig.writeEntries (200, value);
    const double now = ScopeBufferProbe::blockTime (*rig.processor.scope).load();

    for (const float scale : { 1.0f, 2.0f })
    {
        // The position returned by advance is the one the blit must use for the comparison to line
        // up.
        const double p = rig.history.advance (rig.processor, rig.bounds, rig.colour, now, scale);
        const auto& image = rig.history.getImage();
        const auto box = (rig.bounds * scale).getSmallestIntegerContainer();

        Canvas shown (scale), blended (scale), ground (scale);
        for (auto* canvas : { &shown, &blended, &ground })
            paintPanel (canvas->g);
        rig.history.blit (shown.g, rig.bounds, p);

        // The box's left pixel shows the image column where entry p - 512 starts.
        const auto first = (juce::int64) std::floor ((p - 512.0) * box.getWidth() / 512.0 + 0.5);
        // x at which a whole copy of the image must start so that the wanted column lands on the
        // box's left edge.
        const int left = box.getX() - (int) ((first % image.getWidth() + image.getWidth()) % image.getWidth());
        // The clip is set in logical coordinates. Undoing the scale afterwards lets drawImageAt
        // place the image in physical pixels, and the second copy covers the ring's wrap.
        blended.g.reduceClipRegion (rig.bounds.toNearestInt());
        blended.g.addTransform (juce::AffineTransform::scale (1.0f / scale));
        blended.g.setOpacity (1.0f);
        blended.g.drawImageAt (image, left, box.getY());
        blended.g.drawImageAt (image, left + image.getWidth(), box.getY());

        int differing = 0, marked = 0;
        // The comparison runs 4 pixels past each side of the box, so any pixel the blit touches
        // outside the box also counts as a difference.
        for (int y = box.getY() - 4; y < box.getBottom() + 4; ++y)
            for (int x = box.getX() - 4; x < box.getRight() + 4; ++x)
            {
                differing += shown.image.getPixelAt (x, y) != blended.image.getPixelAt (x, y) ? 1 : 0;
                marked += blended.image.getPixelAt (x, y) != ground.image.getPixelAt (x, y) ? 1 : 0;
            }
        EXPECT_EQ (differing, 0) << "scale " << scale;
        // Over 500 pixels must differ from the bare ground, so the test cannot pass on an empty
        // history.
        EXPECT_GT (marked, 500) << "scale " << scale;
    }
}

TEST (ScopeHistory, AMarkLandsAtTheColumnItsTimeGives)
{
    // A loud stretch at +0.9 between quiet ones: its mark spans logical rows from
    // (0.5 - 0.414) x 73 - 0.5 = 5.8 to 6.8 of the box, where quiet entries draw nothing.
    ScopeRig rig;
    rig.writeEntries (600, 0.0f);
    // Entry counts before and after the 12 loud entries bound the stretch whose mark is searched
    // for.
    const double loudFrom = (double) rig.published();
    rig.writeEntries (12, 0.9f);
    const double loudTo = (double) rig.published();
    rig.writeEntries (200, 0.0f);
    const double now = ScopeBufferProbe::blockTime (*rig.processor.scope).load();
    const juce::Colour panel (0xff1a2636);

    for (const float scale : { 1.0f, 2.0f })
    {
        const double p = rig.history.advance (rig.processor, rig.bounds, rig.colour, now, scale);
        Canvas drawn (scale);
        drawn.g.fillAll (panel);
        rig.history.blit (drawn.g, rig.bounds, p);

        // Entry n shows (n - (p - 512)) / 512 of the width right of the left edge.
        const auto pixelAt = [&] (double entry)
        {
            const double x = rig.bounds.getX() + (entry - (p - 512.0)) * rig.bounds.getWidth() / 512.0;
            // Logical row 6.3 lies between 5.8 and 6.8, inside the loud mark and clear of any
            // quiet entry's mark.
            return drawn.image.getPixelAt ((int) (x * scale), (int) ((rig.bounds.getY() + 6.3f) * scale));
        };

        // The middle of the loud stretch must be marked, and 4 entries before or after it must
        // show plain panel.
        EXPECT_NE (pixelAt (0.5 * (loudFrom + loudTo)), panel) << "scale " << scale;
        EXPECT_EQ (pixelAt (loudFrom - 4.0), panel) << "scale " << scale;
        EXPECT_EQ (pixelAt (loudTo + 4.0), panel) << "scale " << scale;
    }
}

TEST (ScopeHistory, ARefusedReadKeepsTheImageAndPosition)
{
    ScopeRig rig;
    rig.writeEntries (100, 0.5f);
    const double now = rig.clock;
    const double p = rig.history.advance (rig.processor, rig.bounds, rig.colour, now);
    const auto drawn = rig.history.getDrawnUpTo();
    rig.writeEntries (50, 0.5f);

    // A block publication in progress: the sequence word is odd.
    ScopeBufferProbe::blockSeq (*rig.processor.scope).fetch_add (1);
    const double q = rig.history.advance (rig.processor, rig.bounds, rig.colour, now);
    ScopeBufferProbe::blockSeq (*rig.processor.scope).fetch_add (1);

    EXPECT_EQ (rig.history.getRefusedReadCount(), 1);
    EXPECT_EQ (rig.history.getDrawnUpTo(), drawn);
    // A refused read returns the earlier position and leaves drawnUpTo as it was.
    EXPECT_EQ (q, p);
}

TEST (ScopeHistory, PositionGlidesBetweenCloseFramesAndJumpsAfterAPause)
{
    // Each gap gets a fresh rig. 0.1 s falls under the 0.25 s threshold chosen below, so it
    // glides; 0.3 s exceeds it, so it jumps.
    for (const double gap : { 0.1, 0.3 })
    {
        ScopeRig rig;
        rig.writeEntries (1000, 0.5f);
        const double t0 = rig.clock;
        const double p0 = rig.history.advance (rig.processor, rig.bounds, rig.colour, t0);
        // The first position trails the newest entry by one block (512 / 48000 s) plus one 30 Hz
        // frame, at 512 entries a second: 0.044 s, about 22.5 entries.
        EXPECT_NEAR (p0, (double) rig.published() - (512.0 / 48000.0 + 1.0 / 30.0) * 512.0, 1.0e-6);

        // More entries at once, and the next frame gap seconds after the first.
        rig.writeEntries (300, 0.5f);
        rig.clock += gap;
        const auto& s = *rig.processor.scope;
        const double now = rig.clock;
        // The target caps the newest entry's position, moved on by the time since its block ended
        // and held back by one block plus one frame.
        const double target = std::min ((double) ScopeBufferProbe::blockEntries (s).load(),
                                        ScopeBufferProbe::blockEntries (s).load() + (now - ScopeBufferProbe::blockTime (s).load()) * 512.0
                                            - (ScopeBufferProbe::blockSeconds (s).load() + 1.0 / 30.0) * 512.0);
        const double p = rig.history.advance (rig.processor, rig.bounds, rig.colour, now);

        if (gap <= 0.25)
        {
            const double dt = now - t0;
            // For dt = 0.1 the position moves 51.2 entries at the real rate plus 5.12 more of
            // catch-up, and it still stays below the target.
            EXPECT_NEAR (p, p0 + 512.0 * dt + 0.1 * 512.0 * dt, 1.0e-6) << "glides, catching up by a tenth";
            EXPECT_LT (p, target);
        }
        else
        {
            EXPECT_DOUBLE_EQ (p, target) << "jumps after a pause";
        }
    }
}
} // namespace
