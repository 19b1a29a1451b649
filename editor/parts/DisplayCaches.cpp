/*
 * Caches for the main display's drawing: the waveform background image, the lane paths, the fading
 * cursor trail image and the scrolling scope history. Each cache holds a key of everything its
 * picture depends on. It redraws only when a new key differs, or when the physical pixel scale or
 * the preferred image type changes, and then copies its image at physical resolution. The scope
 * history reads new entries from the processor's scope into a ring image of columns and keeps a
 * smoothly gliding read position. It copies the ring at a whole-pixel offset and starts over when
 * the scope's generation changes or its entries skip.
 */
#include "editor/parts/DisplayCaches.h"

#include "editor/parts/LayerCache.h"

#include "engine/Grid.h"
#include "engine/KovraAudioProcessor.h"

#include <cmath>
#include <cstring>
#include <tuple>

namespace
{
juce::Colour sliceColour (int index)
{
    // Eight hues around the colour wheel, repeating: slice 9 gets the hue of slice 1.
    return juce::Colour::fromHSV ((float) (index % 8) / 8.0f, 0.58f, 0.92f, 1.0f);
}

/** An alpha fraction as a byte: 0 at or below 0, 255 at or above 1, else the nearest. */
juce::uint8 alphaByte (float fraction)
{
    if (fraction <= 0.0f)
        return 0;
    if (fraction >= 1.0f)
        return 255;
    // For example, 0.25 gives 64 (63.75 rounded).
    return (juce::uint8) std::nearbyint (fraction * 255.0f);
}

/** The images are software images on this platform, which lose nothing; the type id still
    tells a cache to re-render when the preferred type changes. */
int preferredImageTypeId()
{
    return juce::NativeImageType().getTypeID();
}

template <typename Marker, size_t Size>
void copyMarkers (const KovraAudioProcessor& processor, int matrixSlices, std::array<Marker, Size>& markers)
{
    // Entries past the slice count stay zero, so two keys with the same slices compare equal
    // whatever the processor holds beyond them.
    markers.fill (Marker {});

    // One boundary more than slices: 16 slices copy 17 markers, the start and end of each slice.
    for (int i = 0; i <= matrixSlices && i < (int) Size; ++i)
        markers[(size_t) i] = (Marker) processor.getSliceMarker (i);
}
} // namespace

//==============================================================================
WaveformImageKey WaveformImageKey::make (const KovraAudioProcessor& processor, juce::Rectangle<int> bounds,
                                         SamplePtr sample, const FileSettings& settings)
{
    // Gathers every input the background depends on, so that comparing two keys decides whether
    // the background must be re-rendered.
    WaveformImageKey k;
    k.bounds = bounds;
    k.sample = std::move (sample);
    k.matrixSlices = processor.matrixSlices.load();
    k.loopBars = settings.loopBars;
    k.selectedPortion = settings.selectedPortion;
    // For example, 16 slices at 4 slices a bar gives a 4-bar window; a rate of zero counts as 1.
    k.windowBars = (double) k.matrixSlices / (double) std::max (1, processor.getSlicesPerBar());
    k.volume = settings.volume;
    k.triplet = processor.triplet.load();
    copyMarkers (processor, k.matrixSlices, k.markers);
    return k;
}

bool WaveformImageKey::operator== (const WaveformImageKey& o) const noexcept
{
    return bounds == o.bounds && sample == o.sample && matrixSlices == o.matrixSlices && loopBars == o.loopBars
        && selectedPortion == o.selectedPortion && windowBars == o.windowBars && volume == o.volume
        && triplet == o.triplet && markers == o.markers;
}

void renderWaveformBackground (juce::Graphics& g, const WaveformImageKey& key)
{
    const auto b = key.bounds;
    g.setColour (juce::Colour (kovra::palette::window::background));
    g.fillRect (b);

    if (key.sample != nullptr)
    {
        g.setColour (juce::Colour (kovra::palette::text::light).withAlpha ((juce::uint8) 0x46));
        const int cy = b.getY() + b.getHeight() / 2;
        // At least one bar, so that fmod and the division below never see zero.
        const double loopBars = std::max (1, key.loopBars);

        for (int i = 0; i < b.getWidth(); ++i)
        {
            // Each pixel column maps to a bar position in the window, shifted by selectedPortion
            // and wrapped into the loop. For example, width 400, windowBars 4, selectedPortion 2
            // and loopBars 4 put column 100 at bar 3 and wrap column 300 to bar 1.
            const double bars = std::fmod ((double) i * key.windowBars / b.getWidth() + key.selectedPortion, loopBars);
            // That position picks the overview point proportionally, clamped to the table.
            const int p = juce::jlimit (0, Sample::overviewPoints - 1, (int) (bars / loopBars * Sample::overviewPoints));
            // The level, scaled by volume and capped at 1, gives a half-height of up to 0.42 of
            // the box, drawn evenly above and below the centre line.
            const float a = std::min (key.sample->overview[(size_t) p] * key.volume, 1.0f) * (float) b.getHeight() * 0.42f;

            if (a > 0.0f)
                g.fillRect ((float) (b.getX() + i), (float) cy - a, 1.0f, 2.0f * a);
        }
    }
    else
    {
        g.setColour (juce::Colour (kovra::palette::text::muted));
        g.setFont (juce::Font (20.0f));
        g.drawText ("Drop a drum loop here",
                    juce::Rectangle<int> (b.getX() + 22, b.getY() + 22, std::max (0, b.getWidth() - 44),
                                          std::max (0, b.getHeight() - 44))
                        .toFloat(),
                    juce::Justification::centredLeft, true);
    }

    // Band i reads markers i and i + 1, so at most markerEntries - 1 bands are drawn.
    const int slices = juce::jlimit (0, kovra::markerEntries - 1, key.matrixSlices);

    for (int i = 0; i < slices; ++i)
    {
        // Markers are fractions of the width; each band runs from its marker to the next.
        const double l = b.getX() + b.getWidth() * key.markers[(size_t) i];
        const double r = b.getX() + b.getWidth() * key.markers[(size_t) i + 1];
        const auto c = sliceColour (i);

        g.setColour (c.withAlpha ((juce::uint8) 0x30));
        g.fillRect (juce::Rectangle<double> (l, b.getY(), r - l, b.getHeight()).toFloat());
        g.setColour (c);
        g.fillRect (juce::Rectangle<double> (l, b.getY(), r - l - 1.0, 3.0).toFloat());

        g.setColour (c.darker (0.4f));
        const auto number = juce::String (i);

        // At 64 slices the bands are narrow, so the number is fitted and centred, and may be
        // squeezed. Other counts draw it left-aligned, in 10 points at 32 slices and 12 otherwise.
        if (key.matrixSlices == 64)
        {
            g.setFont (juce::Font (8.0f));
            g.drawFittedText (number, { (int) l, b.getY() + 7, std::max (1, (int) r - (int) l - 1), 20 },
                              juce::Justification::centred, 1, 0.7f);
        }
        else
        {
            g.setFont (juce::Font (key.matrixSlices == 32 ? 10.0f : 12.0f));
            g.drawText (number, juce::Rectangle<int> ((int) l + 2, b.getY() + 7, std::max (1, (int) (r - l) - 3), 20).toFloat(),
                        juce::Justification::centredLeft, true);
        }

        // A one-pixel divider at each band's left edge.
        g.setColour (juce::Colour (kovra::palette::window::background).withAlpha ((juce::uint8) 0x99));
        g.fillRect ((int) l, b.getY(), 1, b.getHeight());
    }

    // The top edge and five inner lines split the box into six rows, the same sixths that
    // cursorTrailPieces uses for rows.
    g.setColour (juce::Colour (kovra::palette::window::background).withAlpha ((juce::uint8) 0xa6));
    g.fillRect (b.getX(), b.getY(), b.getWidth(), 1);

    for (int k = 1; k <= 5; ++k)
        g.fillRect (b.getX(), b.getY() + (b.getHeight() * k) / 6, b.getWidth(), 1);
}

void WaveformImageCache::draw (juce::Graphics& g, const WaveformImageKey& k)
{
    // Empty bounds draw nothing and leave the cached image and key as they are.
    if (k.bounds.getWidth() <= 0 || k.bounds.getHeight() <= 0)
        return;

    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto p = physicalRectangle (k.bounds, s);
    const int typeId = preferredImageTypeId();
    bool stale = false;

    // A change of size, scale or preferred type needs a new image; stale then forces a render even
    // when the key matches.
    if (image.isNull() || image.getBounds().getWidth() != p.getWidth() || image.getHeight() != p.getHeight()
        || scale != s || imageTypeId != typeId)
    {
        // Every pixel is painted by the render, so the new image need not be cleared.
        image = juce::Image (juce::Image::RGB, p.getWidth(), p.getHeight(), false, juce::NativeImageType());
        stale = true;
    }

    if (stale || k != key)
    {
        juce::Graphics ig (image);
        ig.fillAll (juce::Colour (kovra::palette::window::background));
        // Drawing happens in logical coordinates on the physical image: scale up, then shift so
        // that the box's physical origin lands at 0,0.
        ig.addTransform (juce::AffineTransform::scale (s).translated ((float) -p.getX(), (float) -p.getY()));
        renderWaveformBackground (ig, k);
        key = k;
        scale = s;
        imageTypeId = typeId;
        ++renders;
    }

    if (image.isValid() && ! g.isClipEmpty())
        blitPhysicalImage (g, image, p, s, 1.0f);
}

//==============================================================================
bool LanePathKey::operator== (const LanePathKey& o) const noexcept
{
    return bounds == o.bounds && count == o.count && values == o.values;
}

const juce::Path& StrokeOutline::get (const juce::Path& path, const juce::PathStrokeType& stroke, float physicalScale)
{
    // The outline is rebuilt only when physicalScale changes, so another path or stroke at the
    // same scale returns the outline already held. The scale goes to the stroker as extra
    // accuracy.
    if (physicalScale != scale)
    {
        outline.clear();
        stroke.createStrokedPath (outline, path, {}, physicalScale);
        scale = physicalScale;
    }
    return outline;
}

//==============================================================================
LanePathCache::LanePathCache()
{
    // 257 points of two coordinates and a marker each, and for the fill two corners and the close
    // marker more: rebuilding then never allocates.
    linePath.preallocateSpace (771);
    fillPath.preallocateSpace (778);
}

void LanePathCache::rebuild (const LanePathKey& k)
{
    // An unchanged key returns at once, so repeated calls with the same lane cost one comparison.
    if (valid && k == key)
        return;

    linePath.clear();
    fillPath.clear();

    // A count of zero leaves both paths empty but still records the key.
    if (k.count > 0)
    {
        const auto b = k.bounds;

        // count + 1 points across the width. The last one takes value 0 again at the right edge,
        // closing the loop. For example, count 4 on width 100 gives x 0, 25, 50, 75, 100 with
        // values 0, 1, 2, 3, 0.
        for (int i = 0; i <= k.count; ++i)
        {
            const float x = b.getX() + (float) i * b.getWidth() / (float) k.count;
            // Values are fractions of the height measured up from the bottom. The second modulo
            // keeps the index inside values when count exceeds it.
            const float y = b.getY() + b.getHeight() - b.getHeight() * k.values[(size_t) (i % k.count) % k.values.size()];

            if (i == 0)
            {
                linePath.startNewSubPath (x, y);
                fillPath.startNewSubPath (x, y);
            }
            else
            {
                linePath.lineTo (x, y);
                fillPath.lineTo (x, y);
            }
        }

        // The fill goes down to the bottom corners and back, so it covers the area under the line.
        fillPath.lineTo (b.getRight(), b.getBottom());
        fillPath.lineTo (b.getX(), b.getBottom());
        fillPath.closeSubPath();
    }

    key = k;
    valid = true;
    ++rebuilds;
}

//==============================================================================
CursorTrailKey CursorTrailKey::make (const KovraAudioProcessor& processor, juce::Rectangle<int> bounds,
                                     const std::vector<CursorTrailEntry>& trail, int cursorSlice, int cursorRow,
                                     bool cursorRecording, juce::Colour colour)
{
    CursorTrailKey k;
    k.bounds = bounds;
    k.matrixSlices = processor.matrixSlices.load();
    k.dualSlices = processor.dualSlices.load();
    k.colour = colour.getARGB();
    copyMarkers (processor, k.matrixSlices, k.markers);

    // Keeps the newest entries while leaving room for the current cursor. For example, with 100
    // entries and room for 64 points, entries 37 to 99 are taken.
    const size_t first = trail.size() > (size_t) maxPoints - 1 ? trail.size() - (size_t) (maxPoints - 1) : 0;

    for (size_t i = first; i < trail.size(); ++i)
        k.points[(size_t) k.pointCount++] = { trail[i].slice, trail[i].row, trail[i].recording };

    // A negative slice or row means there is no cursor; then only the trail is kept.
    if (cursorSlice >= 0 && cursorRow >= 0)
        k.points[(size_t) k.pointCount++] = { cursorSlice, cursorRow, cursorRecording };

    return k;
}

bool CursorTrailKey::operator== (const CursorTrailKey& o) const noexcept
{
    return bounds == o.bounds && matrixSlices == o.matrixSlices && pointCount == o.pointCount
        && dualSlices == o.dualSlices && colour == o.colour && markers == o.markers && points == o.points;
}

CursorTrailCache::CursorTrailCache()
{
    // The three gradient stops are made once here; later rebuilds only recolour them with
    // setColour.
    for (auto& segment : segments)
    {
        segment.path.preallocateSpace (6);
        segment.gradient.addColour (0.0, juce::Colours::transparentBlack);
        segment.gradient.addColour (0.5, juce::Colours::transparentBlack);
        segment.gradient.addColour (1.0, juce::Colours::transparentBlack);
    }
}

void CursorTrailCache::rebuildSegments (const CursorTrailKey& k)
{
    // Every rebuild marks the image dirty, so the next draw repaints it even when no segment is
    // visible.
    key = k;
    valid = true;
    imageDirty = true;
    segmentCount = 0;
    ++rebuilds;

    CursorTrailPieces candidates {};
    const int count = cursorTrailPieces (k, candidates);
    float total = 0.0f;

    for (int i = 0; i < count; ++i)
        total += candidates[(size_t) i].length;

    // An empty trail, or one of zero length, leaves segmentCount at 0, so draw returns before
    // touching the image.
    if (total <= 0.0f)
        return;

    thickness = cursorTrailThickness (k.bounds);

    // The oldest quarter of the trail's length stays invisible; alpha rises quadratically to the newest end.
    const float q = 0.25f * total;
    const float rest = total - q;
    float a = 0.0f;

    for (int i = 0; i < count; ++i)
    {
        const auto& c = candidates[(size_t) i];
        auto& segment = segments[(size_t) i];
        segment.path.clear();

        // A piece lying wholly inside the invisible quarter keeps an empty path, which draw skips.
        if (a + c.length > q)
        {
            // f is where the quarter mark falls within this piece, or 0 when the piece starts past
            // it.
            const float f = std::max (0.0f, (q - a) / c.length);
            const auto start = c.start + (c.end - c.start) * f;
            // s0 and s1 are the piece's ends as fractions of the visible length, and each alpha is
            // a square. For example, total 100 gives q 25 and rest 75. A piece starting at a = 50
            // with length 25 then has s0 1/3 and s1 2/3, so its alphas are about 0.11, 0.25 at the
            // middle and 0.44.
            const float s0 = std::max (0.0f, (a - q) / rest);
            const float s1 = juce::jlimit (0.0f, 1.0f, (a + c.length - q) / rest);
            const float mid = (s0 + s1) * 0.5f;
            // Pieces of a recording stretch use the capture colour in place of the key's colour.
            const auto colour = juce::Colour (c.recording ? kovra::palette::capture::recording : k.colour);

            segment.gradient.point1 = start;
            segment.gradient.point2 = c.end;
            segment.gradient.setColour (0, colour.withAlpha (alphaByte (s0 * s0)));
            segment.gradient.setColour (1, colour.withAlpha (alphaByte (mid * mid)));
            segment.gradient.setColour (2, colour.withAlpha (alphaByte (s1 * s1)));
            segment.path.startNewSubPath (start);
            segment.path.lineTo (c.end);
        }

        a += c.length;
    }

    // The count includes pieces with empty paths, which keeps segment i lined up with piece i.
    segmentCount = count;
}

// Turns each pair of neighbouring points into an L-shaped move. It goes across along the previous
// row to the new slice's column, then down or up to the new row. Legs of zero length are dropped,
// and no more than maxSegments pieces are kept.
int cursorTrailPieces (const CursorTrailKey& k, CursorTrailPieces& pieces)
{
    const auto b = k.bounds.toFloat();
    const int slices = std::max (1, k.matrixSlices);

    const auto cellX = [&] (int slice)
    {
        int index = kovra::wrapIndex (slice, slices);

        // In dual mode an odd slice uses its even partner's column, so slice 5 draws at 4.
        if (k.dualSlices)
            index -= index % 2;

        // The index is clamped to the last marker, so a slice count above the marker table still
        // reads inside it.
        return b.getX() + b.getWidth() * k.markers[(size_t) std::min (index, kovra::markerEntries - 1)];
    };
    const auto cellY = [&] (int row) { return b.getY() + (float) (k.bounds.getHeight() * row) / 6.0f; };

    int count = 0;

    for (int i = 1; i < k.pointCount; ++i)
    {
        const auto& prev = k.points[(size_t) i - 1];
        const auto& cur = k.points[(size_t) i];

        // A change between recording and not recording breaks the trail there; no piece joins the
        // two.
        if (prev.recording != cur.recording)
            continue;

        const juce::Point<float> a { cellX (prev.slice), cellY (prev.row) };
        const juce::Point<float> corner { cellX (cur.slice), a.y };
        const juce::Point<float> c { corner.x, cellY (cur.row) };

        for (const auto& [from, to] : { std::pair { a, corner }, std::pair { corner, c } })
        {
            const float length = from.getDistanceFrom (to);

            if (length > 0.0f && count < CursorTrailCache::maxSegments)
                pieces[(size_t) count++] = { from, to, length, cur.recording };
        }
    }

    return count;
}

float cursorTrailThickness (juce::Rectangle<int> matrix) noexcept
{
    // A third of a row's height; for example, a 180-pixel matrix gives 10.
    return (float) matrix.getHeight() / 6.0f / 3.0f;
}

int cursorTrailAreas (const CursorTrailKey& k, std::array<juce::Rectangle<int>, CursorTrailCache::maxSegments>& areas)
{
    CursorTrailPieces pieces {};
    const int count = cursorTrailPieces (k, pieces);
    // Round caps reach half the thickness past either end; a pixel more for anti-aliasing.
    const float reach = cursorTrailThickness (k.bounds) * 0.5f + 1.0f;

    // Each repaint area is a piece's box grown by reach and clipped to the matrix. Thickness 10
    // gives a reach of 6.
    for (int i = 0; i < count; ++i)
    {
        const auto& piece = pieces[(size_t) i];
        areas[(size_t) i] = juce::Rectangle<float> (piece.start, piece.end).expanded (reach).getSmallestIntegerContainer()
                                .getIntersection (k.bounds);
    }

    return count;
}

void CursorTrailCache::draw (juce::Graphics& g, const CursorTrailKey& k, float fade)
{
    // Segments follow the key; the image below follows the segments, the size, the scale and the
    // type.
    if (! valid || k != key)
        rebuildSegments (k);

    // A fade of zero or less draws nothing, but the segments above are already up to date.
    if (segmentCount == 0 || fade <= 0.0f || k.bounds.getWidth() <= 0 || k.bounds.getHeight() <= 0)
        return;

    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto p = physicalRectangle (k.bounds, s);
    const int typeId = preferredImageTypeId();

    if (image.isNull() || image.getWidth() != p.getWidth() || image.getHeight() != p.getHeight() || scale != s
        || imageTypeId != typeId)
    {
        // The image is not cleared when it is made; imageDirty makes the step below clear it.
        image = juce::Image (juce::Image::ARGB, p.getWidth(), p.getHeight(), false, juce::NativeImageType());
        imageDirty = true;
    }

    if (imageDirty)
    {
        // The ARGB image is cleared to transparent, so the window shows through everywhere but the
        // strokes.
        image.clear (image.getBounds());
        juce::Graphics ig (image);
        ig.addTransform (juce::AffineTransform::scale (s).translated ((float) -p.getX(), (float) -p.getY()));
        // Round caps would spill past the matrix; the clip keeps them inside it.
        ig.reduceClipRegion (k.bounds);
        const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

        for (int i = 0; i < segmentCount; ++i)
        {
            const auto& segment = segments[(size_t) i];

            if (segment.path.isEmpty())
                continue;

            ig.setGradientFill (segment.gradient);
            ig.strokePath (segment.path, stroke);
        }

        imageDirty = false;
        scale = s;
        imageTypeId = typeId;
        ++renders;
    }

    // The final opacity is 0.45 of fade, so a fade of 1 draws at 0.45.
    blitPhysicalImage (g, image, p, s, fade * 0.45f);
}

//==============================================================================
ScopeHistory::ScopeHistory()
{
    // Sets a rate at once, so that positionAt can glide before the first read brings the scope's
    // own info.
    info.entriesPerSecond = ScopeBuffer::entryRate;
}

void ScopeHistory::draw (juce::Graphics& g, const KovraAudioProcessor& processor, juce::Rectangle<float> bounds,
                         juce::Colour colour)
{
    // advance reads new entries and moves the position; blit draws the view at that position.
    const double p = advance (processor, bounds, colour, juce::Time::getMillisecondCounterHiRes() * 0.001,
                              g.getInternalContext().getPhysicalPixelScaleFactor());
    blit (g, bounds, p);
    // Records the view just drawn, for viewChanges to compare against.
    shown = viewAt (p);
}

bool ScopeHistory::viewChanges (const KovraAudioProcessor& processor, double nowSeconds)
{
    // With no image yet, a frame must always be drawn.
    if (image.isNull())
        return true;

    // Reads new entries into the image, but leaves the gliding position where it is; only advance
    // moves it.
    readNewEntries (processor);
    return viewAt (positionAt (nowSeconds)) != shown;
}

double ScopeHistory::advance (const KovraAudioProcessor& processor, juce::Rectangle<float> bounds,
                              juce::Colour colour, double nowSeconds, float physicalScale)
{
    const auto box = physicalRectangle (bounds.toNearestInt(), physicalScale);
    const int rows = std::max (1, box.getHeight());

    // A new image is built when the row count, logical width, scale or colour changes.
    if (image.isNull() || image.getHeight() != rows || bounds.getWidth() != imageWidth
        || physicalScale != imageScale || colour != imageColour)
    {
        // The image is a ring of physical columns holding the whole entry ring, so that every
        // entry a frame can show is still in it, and a frame only copies it at a whole-pixel offset.
        entryColumns = box.getWidth() / (double) visibleEntries;
        image = juce::Image (juce::Image::ARGB, (int) std::ceil (ringEntries * entryColumns) + 2,
                             rows, true, juce::NativeImageType());
        composite = juce::Image (juce::Image::RGB, image.getWidth(), rows, false, juce::NativeImageType());
        // The ground is painted across the box and a pixel past it, and read in the middle: a
        // shape is rasterised a shade lighter where it meets the edge of what is painted.
        ground = juce::Image (juce::Image::RGB, box.getWidth() + 2, rows, true, juce::NativeImageType());
        if (paintGround != nullptr)
        {
            juce::Graphics cg (ground);
            cg.addTransform (juce::AffineTransform::scale (physicalScale).translated ((float) (1 - box.getX()), (float) -box.getY()));
            paintGround (cg);
        }
        startOver();
        // drawnUpTo goes back to 0, so the next read asks for the scope's entries from the start.
        drawnUpTo = 0;
        imageWidth = bounds.getWidth();
        imageScale = physicalScale;
        imageColour = colour;
    }

    readNewEntries (processor);
    return updatePosition (nowSeconds);
}

void ScopeHistory::readNewEntries (const KovraAudioProcessor& processor)
{
    ScopeBlockInfo read;

    // Asks for the entries after drawnUpTo in drawnGeneration, into staging. A refused read only
    // adds to refusedReads; the image keeps its content.
    if (processor.scope->read (drawnUpTo, drawnGeneration, staging.data(), read))
        drawNewEntries (read);
    else
        ++refusedReads;
}

void ScopeHistory::startOver()
{
    // Resets the composite to ground and forgets the marks, the last column and the glide, so the
    // position jumps to its target next frame. A NaN alikeTop matches no entry's top, so the run
    // of equal spans starts over.
    groundColumns (0, composite.getWidth());
    marks.fill ({});
    lastColumn = {};
    alikeTop = std::numeric_limits<float>::quiet_NaN();
    positionValid = false;
    ++restarts;
}

void ScopeHistory::setGround (std::function<void (juce::Graphics&)> painter)
{
    paintGround = std::move (painter);
    // Dropping the image makes the next advance rebuild everything and repaint the ground with the
    // new painter.
    image = {};
}

void ScopeHistory::groundColumns (int x, int width)
{
    const juce::Image::BitmapData from (ground, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (composite, x, 0, width, composite.getHeight(), juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < to.height; ++y)
    {
        // Every column copies the ground's middle pixel of its row, pixel by pixel. A composite
        // column therefore gets the ground's colour for that row wherever it lies in the ring.
        const auto* pixel = from.getPixelPointer (from.width / 2, y);
        auto* line = to.getLinePointer (y);
        for (int i = 0; i < to.width; ++i)
            std::memcpy (line + i * to.pixelStride, pixel, (size_t) to.pixelStride);
    }
}

juce::int64 ScopeHistory::columnOf (double n) const noexcept
{
    // Turns an entry position into a physical column, rounded to the nearest. For example, at 2.5
    // columns an entry, entry 3 starts at column 8 (7.5 rounded up).
    return (juce::int64) std::floor (n * entryColumns + 0.5);
}

int ScopeHistory::imageColumnAt (double p) const noexcept
{
    const auto width = (juce::int64) image.getWidth();
    // The ring column of the view's left edge, visibleEntries before p. The modulo is taken twice
    // because % of a negative int64 is negative: width 100 and column -30 give 70.
    return (int) (((columnOf (p - visibleEntries) % width) + width) % width);
}

void ScopeHistory::drawNewEntries (const ScopeBlockInfo& read)
{
    const int rows = image.getHeight();
    const int width = image.getWidth();

    // A new generation, or entries that do not follow on from those drawn, clear the ring and
    // start over.
    if (read.generation != drawnGeneration || read.firstEntry != drawnUpTo)
    {
        image.clear (image.getBounds());
        startOver();
    }

    {
        juce::Graphics ig (image), cg (composite);
        ig.setColour (imageColour);
        // Half a logical pixel above and below the span, and at least a logical pixel tall.
        const float pad = 0.5f * imageScale;

        for (auto n = read.firstEntry; n < read.blockEntries; ++n)
        {
            const auto& e = staging[(size_t) (n - read.firstEntry)];
            const int ring = (int) (n % (juce::uint64) ringEntries);
            // Levels are clamped to -1..1 and map between 4% and 96% of the height, the top from
            // max. For example, max 1 on 100 rows gives a top at row 4 before the pad.
            const float top = (0.5f - juce::jlimit (-1.0f, 1.0f, e.max) * 0.46f) * (float) rows - pad;
            const float bottom = (0.5f - juce::jlimit (-1.0f, 1.0f, e.min) * 0.46f) * (float) rows + pad;
            const float height = std::max (2.0f * pad, bottom - top);

            // Entries with the same span form a run from alikeFrom; viewAt uses the run to
            // describe a flat view without a column.
            if (! (top == alikeTop && height == alikeHeight))
            {
                alikeFrom = n;
                alikeTop = top;
                alikeHeight = height;
            }

            // Whole columns, so that neighbouring entries neither overlap nor leave a seam; where
            // entries are narrower than a pixel, a column shows the span of all that share it.
            const auto first = columnOf ((double) n);

            // Each entry covers the columns from columnOf (n) up to columnOf (n + 1), and at least
            // one.
            for (auto c = first; c < std::max (first + 1, columnOf ((double) n + 1.0)); ++c)
            {
                // Entries sharing a column merge into the union of their spans.
                if (c != lastColumn.column)
                    lastColumn = { c, top, top + height };
                else
                    lastColumn = { c, std::min (lastColumn.top, top), std::max (lastColumn.bottom, top + height) };

                const int x = (int) (c % width);
                // Ring columns are reused, so the old content of the column is cleared before the
                // new span is drawn.
                image.clear ({ x, 0, 1, rows });
                ig.fillRect (juce::Rectangle<float> ((float) x, lastColumn.top, 1.0f, lastColumn.bottom - lastColumn.top));

                // The column over the ground, blended as the window would blend it.
                groundColumns (x, 1);
                // The composite gets the ground first, then the image's column drawn over it.
                cg.drawImageAt (image.getClippedImage ({ x, 0, 1, rows }), x, 0);
            }

            // Records the rows this entry covers, clamped to the image, so that blit copies only
            // marked rows.
            marks[(size_t) ring] = { juce::jmax (0, (int) std::floor (top)), juce::jmin (rows, (int) std::ceil (top + height)) };
        }
    }

    // The next read continues after the last entry drawn, in this generation.
    drawnUpTo = read.blockEntries;
    drawnGeneration = read.generation;
    info = read;
}

double ScopeHistory::updatePosition (double now)
{
    const double p = positionAt (now);
    position = p;
    positionGeneration = info.generation;
    lastFrameTime = now;
    positionValid = true;
    return p;
}

double ScopeHistory::positionAt (double now) const noexcept
{
    const double count = (double) info.blockEntries;
    const double eps = info.entriesPerSecond;
    // The target is the newest entry, plus the time since the block arrived, less a lag of one
    // block and a frame (capped at 1024 entries), clamped to 0..count. For example, count 1000,
    // 100 entries a second, 0.02 s elapsed and a 0.01 s block give about 997.7.
    const double target = juce::jlimit (0.0, count,
                                        count + std::max (0.0, now - info.blockTime) * eps
                                            - std::min ((info.blockSeconds + 1.0 / 30.0) * eps, 1024.0));
    const double dt = std::max (0.0, now - lastFrameTime);
    double p = target;

    // Glides only within one generation and when frames are at most 0.25 s apart; otherwise the
    // position jumps to the target.
    if (positionValid && info.generation == positionGeneration && dt <= 0.25)
    {
        // Glide at the entry rate and correct drift by at most a tenth of this frame's advance.
        const double predicted = position + eps * dt;
        const double step = 0.1 * eps * dt;
        // For example, at 100 entries a second and dt 0.02, predicted is 2 ahead and the
        // correction is at most 0.2 either way.
        p = predicted + juce::jlimit (-step, step, target - predicted);

        // The position never moves backwards, and it never passes count unless it was already past
        // it.
        if (position > p)
            p = position;
        else
            p = std::min (std::max (count, position), p);
    }

    return p;
}

std::pair<juce::uint64, juce::uint64> ScopeHistory::entriesInView (double p) const noexcept
{
    // Two entries more on each side cover those that share an edge column with a shown one.
    const auto newest = (double) drawnUpTo;
    // The range is clamped to the entries the ring still holds and to those drawn.
    const double oldest = std::max ({ 0.0, newest - ringEntries, std::floor (p - visibleEntries) - 2.0 });
    const double end = std::max (oldest, std::min (newest, std::ceil (p) + 2.0));
    return { (juce::uint64) oldest, (juce::uint64) end };
}

ScopeHistory::View ScopeHistory::viewAt (double p) const noexcept
{
    const auto [first, end] = entriesInView (p);

    // Nothing in view gives a view that holds only the restart count.
    if (first >= end)
        return { restarts };

    // The entry before the first shares its column, so it belongs to the run as well.
    if (first > alikeFrom && ! std::isnan (alikeTop))
        return { restarts, -1, 0, 0, alikeTop, alikeHeight };

    return { restarts, imageColumnAt (p), first, end };
}

void ScopeHistory::blit (juce::Graphics& g, juce::Rectangle<float> bounds, double p) const
{
    // The composite holds the ground where no shown entry marks a row, as the window does
    // beneath: only the marked rows are copied.
    int top = image.getHeight(), bottom = 0;
    // The union of the marked rows of the entries in view; no marked row means nothing is copied.
    const auto [first, end] = entriesInView (p);

    for (auto n = first; n < end; ++n)
        if (const auto& m = marks[(size_t) (n % (juce::uint64) ringEntries)]; m.bottom > m.top)
        {
            top = std::min (top, m.top);
            bottom = std::max (bottom, m.bottom);
        }

    if (bottom <= top)
        return;

    const juce::Graphics::ScopedSaveState state (g);
    const auto area = bounds.toNearestInt();
    const auto box = physicalRectangle (area, imageScale);
    // The marked rows turned back into logical coordinates, as a band across the box.
    const auto rows = juce::Rectangle<float> ((float) area.getX(), (float) (box.getY() + top) / imageScale, (float) area.getWidth(),
                                              (float) (bottom - top) / imageScale);
    g.reduceClipRegion (area.getIntersection (rows.getSmallestIntegerContainer()));

    // The ring wraps, so the composite is drawn twice, side by side, from the offset of the view's
    // left column; the clip keeps only the box.
    const int left = box.getX() - imageColumnAt (p);

    for (const int x : { left, left + composite.getWidth() })
        blitPhysicalImage (g, composite, box.withX (x), imageScale, 1.0f);
}
