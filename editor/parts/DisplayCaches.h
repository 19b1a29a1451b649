#pragma once

#include <juce_graphics/juce_graphics.h>

#include "editor/parts/Palette.h"
#include "engine/Lanes.h"
#include "engine/Sample.h"
#include "engine/ScopeBuffer.h"
#include "engine/WindowState.h"

#include <array>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

class KovraAudioProcessor;

/** What the matrix background shows: the window's geometry, the displayed loop and its slicing.
    Two keys are equal only for the same Sample object, so a reloaded file renders again. */
struct WaveformImageKey
{
    juce::Rectangle<int> bounds;
    SamplePtr sample;
    int matrixSlices = 16;
    int loopBars = 1;
    double selectedPortion = 0.0;
    /** Length of the matrix's slice window in bars. */
    double windowBars = 1.0;
    float volume = 1.0f;
    bool triplet = false;
    std::array<double, kovra::markerEntries> markers {};

    static WaveformImageKey make (const KovraAudioProcessor&, juce::Rectangle<int> bounds, SamplePtr sample,
                                  const FileSettings& settings);

    bool operator== (const WaveformImageKey&) const noexcept;
    bool operator!= (const WaveformImageKey& other) const noexcept { return ! operator== (other); }
};

/** Draws the matrix background (waveform, slice regions and numbers, row lines) for a key. */
void renderWaveformBackground (juce::Graphics&, const WaveformImageKey&);

/** The matrix background, rendered once per key at the physical pixel scale and then only blitted. */
class WaveformImageCache
{
public:
    void draw (juce::Graphics&, const WaveformImageKey&);

    /** Renders so far: a probe that shows the background is not redrawn while nothing changed. */
    int getRenderCount() const noexcept { return renders; }
    const juce::Image& getImage() const noexcept { return image; }

private:
    juce::Image image;
    WaveformImageKey key;
    float scale = 0.0f;
    int imageTypeId = -1;
    int renders = 0;
};

/** The curve a lane path is built from: its rectangle and its points. */
struct LanePathKey
{
    juce::Rectangle<float> bounds;
    int count = 0;
    std::array<float, kovra::lanePoints> values {};

    bool operator== (const LanePathKey&) const noexcept;
    bool operator!= (const LanePathKey& other) const noexcept { return ! operator== (other); }
};

/** A path's stroke outline as Graphics::strokePath makes it at a physical pixel scale, kept until
    the path or the scale changes: filling it paints the pixels stroking the path paints. */
class StrokeOutline
{
public:
    /** The path has changed. */
    void invalidate() noexcept { scale = 0.0f; }

    const juce::Path& get (const juce::Path& path, const juce::PathStrokeType& stroke, float physicalScale);

private:
    juce::Path outline;
    float scale = 0.0f;
};

/** The decay lane's curve as a line and a fill path, rebuilt only when its points or rectangle change. */
class LanePathCache
{
public:
    LanePathCache();

    void rebuild (const LanePathKey&);

    const juce::Path& getLinePath() const noexcept { return linePath; }
    const juce::Path& getFillPath() const noexcept { return fillPath; }
    int getRebuildCount() const noexcept { return rebuilds; }

private:
    LanePathKey key;
    juce::Path linePath;
    juce::Path fillPath;
    bool valid = false;
    int rebuilds = 0;
};

/** A cell the matrix cursor left. */
struct CursorTrailEntry
{
    int slice = -1;
    /** Repeat row 0..5 of the matrix. */
    int row = -1;
    /** High-resolution millisecond counter when the cursor left the cell. */
    double timeMs = 0.0;
    /** The cell came from a matrix gesture. */
    bool recording = false;
};

struct CursorTrailPoint
{
    int slice = 0;
    int row = 0;
    bool recording = false;

    bool operator== (const CursorTrailPoint& o) const noexcept
    {
        return slice == o.slice && row == o.row && recording == o.recording;
    }
};

/** What the cursor trail shows: the matrix geometry and slicing, the newest cells and the colour. */
struct CursorTrailKey
{
    static constexpr int maxPoints = 25;

    juce::Rectangle<int> bounds;
    int matrixSlices = 16;
    int pointCount = 0;
    bool dualSlices = false;
    juce::uint32 colour = kovra::palette::window::accent;
    std::array<float, kovra::markerEntries> markers {};
    std::array<CursorTrailPoint, maxPoints> points {};

    /** The last 24 trail entries, oldest first, then the cursor's own cell when it has one. */
    static CursorTrailKey make (const KovraAudioProcessor&, juce::Rectangle<int> bounds,
                                const std::vector<CursorTrailEntry>& trail, int cursorSlice, int cursorRow,
                                bool cursorRecording, juce::Colour colour);

    bool operator== (const CursorTrailKey&) const noexcept;
    bool operator!= (const CursorTrailKey& other) const noexcept { return ! operator== (other); }
};

/** The fading trail of the matrix cursor: gradient segments rendered into an image when the key
    changes; each frame only blits it with the fade as opacity. */
class CursorTrailCache
{
public:
    static constexpr int maxSegments = 48;

    CursorTrailCache();

    void draw (juce::Graphics&, const CursorTrailKey&, float fade);

    int getRebuildCount() const noexcept { return rebuilds; }
    int getRenderCount() const noexcept { return renders; }
    int getSegmentCount() const noexcept { return segmentCount; }
    const juce::Image& getImage() const noexcept { return image; }

    struct TrailSegment
    {
        juce::Path path;
        juce::ColourGradient gradient;
    };

    const TrailSegment& getSegment (int index) const noexcept { return segments[(size_t) index]; }

private:
    void rebuildSegments (const CursorTrailKey&);

    CursorTrailKey key;
    std::array<TrailSegment, maxSegments> segments;
    int segmentCount = 0;
    float thickness = 0.0f;
    bool valid = false;
    juce::Image image;
    bool imageDirty = true;
    float scale = 0.0f;
    int imageTypeId = -1;
    int rebuilds = 0;
    int renders = 0;
};

/** A straight piece of the trail: along the row the cursor left, then along the column it reached. */
struct CursorTrailPiece
{
    juce::Point<float> start, end;
    float length = 0.0f;
    bool recording = false;
};

using CursorTrailPieces = std::array<CursorTrailPiece, CursorTrailCache::maxSegments>;

/** The trail's pieces, oldest first; returns how many. */
int cursorTrailPieces (const CursorTrailKey&, CursorTrailPieces&);

/** The width the trail is stroked with in a matrix of these bounds. */
float cursorTrailThickness (juce::Rectangle<int> matrix) noexcept;

/** The area each piece of the trail can paint, within the matrix; returns how many. */
int cursorTrailAreas (const CursorTrailKey&, std::array<juce::Rectangle<int>, CursorTrailCache::maxSegments>& areas);

/** The scrolling output waveform: a ring image fed from the audio thread's scope ring without
    any lock. A read that the writer disturbed is dropped and the previous state kept. */
class ScopeHistory
{
public:
    static constexpr int ringEntries = ScopeBuffer::capacity;
    static constexpr int visibleEntries = 512;

    ScopeHistory();

    /** What the window paints under the history, in its own coordinates: a composite of the
        image over it is what is blitted, a copy of rows. It must look the same in every column
        of the box. */
    void setGround (std::function<void (juce::Graphics&)> painter);

    /** Reads the new entries, advances the position and draws the last second into bounds. */
    void draw (juce::Graphics&, const KovraAudioProcessor&, juce::Rectangle<float> bounds, juce::Colour colour);

    /** Reads the new entries, as a draw does, and tells whether a draw at nowSeconds would show
        other than the last one: new entries in view, or a scroll over entries that differ. Where
        every entry in view looks alike (the silence of a stopped transport), every position shows
        the same. True until the first draw. */
    bool viewChanges (const KovraAudioProcessor&, double nowSeconds);

    /** Everything draw does before blitting, at a given time in seconds of the high-resolution
        clock, with the image kept at physicalScale pixels per logical one; returns the display
        position in entries. */
    double advance (const KovraAudioProcessor&, juce::Rectangle<float> bounds, juce::Colour colour, double nowSeconds,
                    float physicalScale = 1.0f);

    /** Draws the image scrolled to display position p (in entries), snapped to a whole physical
        pixel, into bounds. */
    void blit (juce::Graphics&, juce::Rectangle<float> bounds, double p) const;

    const juce::Image& getImage() const noexcept { return image; }
    /** Entries below this count are in the image. */
    juce::uint64 getDrawnUpTo() const noexcept { return drawnUpTo; }
    /** Times the image was cleared to start again: new generation, gap or new size. */
    int getRestartCount() const noexcept { return restarts; }
    /** Reads the writer disturbed, which left the image as it was. */
    int getRefusedReadCount() const noexcept { return refusedReads; }

private:
    /** What a draw shows, as far as it can differ from the last one with the same image: the
        image's restart, and the column and entries in view, or else the one mark that every
        entry in view has. */
    struct View
    {
        int restarts = -1;
        juce::int64 column = -1;
        juce::uint64 first = 0, end = 0;
        float markTop = 0.0f, markHeight = 0.0f;

        bool operator== (const View& o) const noexcept
        {
            return restarts == o.restarts && column == o.column && first == o.first && end == o.end && markTop == o.markTop
                && markHeight == o.markHeight;
        }
        bool operator!= (const View& o) const noexcept { return ! operator== (o); }
    };

    void readNewEntries (const KovraAudioProcessor&);
    void drawNewEntries (const ScopeBlockInfo& read);
    /** Clears what the image held: marks, ground and the runs of entries. */
    void startOver();
    /** Puts the ground back into width composite columns from x. */
    void groundColumns (int x, int width);
    /** The display position a draw at time now takes, in entries. */
    double positionAt (double now) const noexcept;
    double updatePosition (double now);
    /** The entries a draw at position p shows, from first to end: the edge columns' neighbours
        included. */
    std::pair<juce::uint64, juce::uint64> entriesInView (double p) const noexcept;
    View viewAt (double p) const noexcept;

    /** The physical column where entry n's columns start, counted from entry 0 without wrapping. */
    juce::int64 columnOf (double n) const noexcept;
    /** The image column of the scope box's left edge at display position p. */
    int imageColumnAt (double p) const noexcept;

    /** The image rows an entry's mark covers, bottom exclusive; empty where nothing is drawn. */
    struct MarkRows
    {
        int top = 0, bottom = 0;
    };

    /** The last column drawn and the rows its mark spans, which the next entry may share. */
    struct DrawnColumn
    {
        juce::int64 column = -1;
        float top = 0.0f, bottom = 0.0f;
    };

    /** The history on transparency, the ground's column and the history over the ground. */
    juce::Image image, ground, composite;
    std::function<void (juce::Graphics&)> paintGround;
    std::array<MarkRows, ScopeBuffer::capacity> marks {};
    DrawnColumn lastColumn;
    /** The newest run of entries whose marks are alike: where it starts, and the mark. */
    juce::uint64 alikeFrom = 0;
    float alikeTop = std::numeric_limits<float>::quiet_NaN(), alikeHeight = 0.0f;
    View shown;
    std::array<ScopeEntry, ScopeBuffer::capacity> staging {};
    ScopeBlockInfo info;
    bool positionValid = false;
    int positionGeneration = -1;
    double position = 0.0;
    double lastFrameTime = 0.0;
    juce::uint64 drawnUpTo = 0;
    int drawnGeneration = -1;
    float imageWidth = 0.0f;
    float imageScale = 1.0f;
    double entryColumns = 1.0;
    juce::Colour imageColour;
    int restarts = 0;
    int refusedReads = 0;
};
