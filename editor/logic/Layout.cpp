/*
 * Computes every rectangle of the main window from its width and height through a chain of layout
 * steps, each writing into one MainLayout. The order in computeMainLayout matters. The file column
 * is cut from the fileColumn that the top-right step sets, and the top bar reads the waveform and
 * edit boxes placed with the matrix. The control row, footer and lanes hang below the matrix, and
 * the lanes also need the transport bar the footer places and the value t the matrix step returns.
 */
#include "editor/logic/Layout.h"

#include "engine/Grid.h"
#include "engine/Lanes.h"

#include <cmath>

namespace kovra::layout
{
// The default floating-point rounding mode sends exact halves to the even neighbour, which
// std::lround would not.
int nearest (float product) noexcept { return (int) std::nearbyint (product); }
int nearest (double product) noexcept { return (int) std::nearbyint (product); }

namespace
{
void layOutTopRight (MainLayout& l, int width, int height)
{
    l.openMpc = { 20, 54, 76, 18 };

    // The file column is 250 wide, its right edge 20 px from the window's, and it ends 56 px above
    // the bottom.
    const Rect f { width - 270, 78, 250, height - 134 };
    l.fileColumn = f;
    l.wavRamUsage = { f.getX() + 104, 106, 146, 18 };

    l.masterVolume = { width - 96, 8, 76, 58 };
    // The kick panel runs from the file column's left edge to the master volume, (width - 96) -
    // (width - 270), so it is 174 wide at every window width.
    const Rect k { f.getX(), 8, l.masterVolume.getX() - f.getX(), 60 };
    l.kickPanel = k;
    l.kickPlay = { k.getX() + 6, k.getBottom() - 21, 44, 18 };
    l.kickSettings = { l.kickPlay.getRight() + 4, l.kickPlay.getY(), 58, 18 };
    l.kickLock = { l.kickSettings.getRight() + 4, l.kickPlay.getY(), 44, 18 };
    l.meter = { width - 24, 20, 6, 34 };

    const Rect s { 4, height - 28, width - 8, 24 };
    l.statusLine = s;
    // The title is right-aligned inside the status line, 8 px short of its right end.
    l.title = { s.getRight() - 182, s.getY(), 174, 24 };
}

void layOutFileColumn (MainLayout& l)
{
    const auto f = l.fileColumn;
    // Thirds by integer division, with the rest going to the last button: a 250 px column gives
    // 83, 83 and 84.
    const int w1 = std::min (f.getWidth(), f.getWidth() / 3);
    const int w2 = std::min (f.getWidth() - w1, f.getWidth() / 3);
    l.fileModeList = { f.getX(), f.getY(), w1, 26 };
    l.fileSequenceEnable = { f.getX() + w1, f.getY(), w2, 26 };
    l.openRingtracer = { f.getX() + w1 + w2, f.getY(), f.getWidth() - w1 - w2, 26 };

    // The library list fills what is left after 48 px of header above and 54 px of buttons below,
    // never below zero. At height 830 the column is 696 tall, the list 594 and each of 16 rows 37
    // px, with 18 px as the smallest row.
    const int listHeight = std::max (0, std::max (0, f.getHeight() - 48) - 54);
    l.fileLibrary = { f.getX(), f.getY() + 48, f.getWidth(), listHeight };
    l.fileRowHeight = std::max (18, listHeight / 16);

    // The two bottom button rows sit 50 and 24 px above the column's bottom.
    l.add = { f.getX(), f.getBottom() - 50, 72, 22 };
    l.replace = { l.add.getRight() + 5, l.add.getY(), 96, 22 };
    l.fileClear = { l.replace.getRight() + 5, l.add.getY(), 72, 22 };
    l.collectFiles = { f.getX(), f.getBottom() - 24, (f.getWidth() - 5) / 2, 22 };
    l.findMissingFiles = { l.collectFiles.getRight() + 5, l.collectFiles.getY(),
                           f.getRight() - l.collectFiles.getRight() - 5, 22 };
}

/** The matrix and the two boxes above it; returns t, which the lane heights use again. */
int layOutMatrixAndBoxes (MainLayout& l, int width, int height)
{
    // t grows with the window height and is at least 148, and below height 750 the matrix also
    // loses cut. At 830, t is 215 and cut is 0, so the matrix is 172 tall; at 670, t is 148 and
    // cut is 32, so it is 118 - 32 = 86.
    const int t = std::max (148, (height - 400) / 2);
    const int cut = std::max (0, (750 - height) * 2 / 5);
    // The matrix's right edge is width - 318, leaving room for the capture strips and the file
    // column.
    l.matrix = { 20, 195, width - 338, nearest (0.8f * (float) t) - cut };

    // Windows narrower than 980 get a fixed base of 178; at width 1200, b is 398 and the waveform
    // is nearest (338.3) + 6 = 344 wide.
    const int b = width - 480 < 500 ? 178 : width - 802;
    const Rect v { 20, 78, nearest (0.85 * (double) b) + 6, 113 };
    l.waveform = v;
    // The filename box starts a quarter of the way into the waveform's inner width: for 344 px, q
    // is 324, so x is 20 + 18 + 81 and the width is 235.
    const int q = std::max (0, v.getWidth() - 20);
    l.scopeFilename = { v.getX() + 18 + q / 4, 159, std::max (0, q - q / 4 - 8), 22 };

    // The edit box fills the gap from the waveform to the matrix's right edge, 512 px at width
    // 1200.
    l.editFile = { v.getRight() + 6, 78, l.matrix.getRight() - v.getRight() - 6, 113 };
    return t;
}

/** The tempo box takes the widest text that still leaves both buttons a usable width, and the
    buttons stop growing at their largest useful width instead of filling the space. */
void layOutTempo (MainLayout& l, Rect space)
{
    constexpr int suffixTextWidth = 88, plainTextWidth = 44, compactTextWidth = 23;
    constexpr int smallestButton = 18, largestButton = 32;
    // The framework insets the buttons by 2 px on either side of a text box beside them.
    constexpr int buttonInsets = 4;
    const int avail = space.getWidth();

    // With these constants the suffix shows from 128 px of space, and the compact 23 px text is
    // used below 84 px.
    l.tempoShowsSuffix = avail >= suffixTextWidth + buttonInsets + 2 * smallestButton;
    l.tempoCompactText = avail < plainTextWidth + buttonInsets + 2 * smallestButton;
    l.tempoTextBoxWidth = l.tempoShowsSuffix ? suffixTextWidth : l.tempoCompactText ? compactTextWidth : plainTextWidth;

    // Side by side while each button gets a usable width; narrower, the framework stacks them,
    // and a stack is no wider than it is tall.
    const int spare = std::max (0, avail - l.tempoTextBoxWidth - buttonInsets);
    // For 100 px: the plain 44 px text, spare 52, two 26 px buttons. For 152 px: the suffix, spare
    // 60, 60 px of buttons. For 60 px: the compact text, spare 33, a stack as wide as the 26 px
    // height.
    const int buttons = spare >= 2 * smallestButton ? 2 * std::min (largestButton, spare / 2) : std::min (spare, space.getHeight());
    // The tempo takes only the width it uses, so it can be narrower than space.
    l.tempo = space.withWidth (l.tempoTextBoxWidth + buttonInsets + buttons);
}

void layOutTopBar (MainLayout& l, int width)
{
    const bool narrow = width < 1100;
    const auto v = l.waveform;

    // The tempo's left edge lies between 74 and 136 depending on the waveform's width. Each
    // subtraction from avail below is limited by min, so avail never goes negative; at width 1200
    // the tempo gets 152 px.
    const int left = juce::jlimit (54, 116, v.getWidth() - 160) + 20;
    int avail = v.getRight() - left;
    const int play = std::min (avail, narrow ? 54 : 70);
    l.transportPlay = { v.getRight() - play, 20, play, 32 };
    avail -= play;
    avail -= std::min (avail, narrow ? 4 : 6);
    layOutTempo (l, { left, 20, avail, 26 });

    const auto e = l.editFile;
    int rem = e.getWidth();
    const int buttonWidth = narrow ? 42 : 52;
    const int gap = narrow ? 2 : 4;

    // The buttons are laid right to left from the edit box's right end, about outermost, each
    // taking up to buttonWidth of what is left and then a gap. presetLoad gets the remainder at
    // the left: 512 - 6 × 56 = 176 px at width 1200, or nothing when the box is too narrow.
    for (auto* button : { &l.about, &l.exportWorkspace, &l.redo, &l.undo, &l.initialiseLanes, &l.presetSave })
    {
        const int w = std::min (rem, buttonWidth);
        rem -= w;
        *button = { e.getX() + rem, 20, w, 32 };
        rem -= std::min (rem, gap);
    }

    l.presetLoad = { e.getX(), 20, rem, 32 };

    // The file lane's buttons sit 19 px above the edit box, at the same offsets placeLaneButtons
    // uses for the other lanes.
    l.fileSequenceReset = { e.getRight() - 44, e.getY() - 19, 44, 18 };
    l.fileSequenceRandom = { e.getRight() - 97, e.getY() - 19, 52, 18 };
    l.fileLaneEnable = { e.getRight() + 2, e.getY() - 19, 36, 18 };
    l.metronome = { e.getRight() + 2, 20, 36, 32 };
    // The edit box ends at the matrix's right edge, so this strip lines up with the lane capture
    // strips at that edge plus 4.
    l.fileCaptureStrip = { e.getRight() + 4, e.getY(), 32, e.getHeight() };
    l.fileSequenceLane = { e.getX() + 4, e.getY(), e.getWidth() - 8, e.getHeight() };
}

void layOutControlRow (MainLayout& l)
{
    const auto m = l.matrix;
    const bool narrow = m.getWidth() < 760;
    // x + rem stays equal to the matrix's right edge through both loops, so each control is
    // clipped to the space left and none crosses that edge.
    const int y = m.getBottom() + 2;
    int x = m.getX();
    int rem = m.getWidth();

    const std::pair<Rect*, int> leftGroup[] = { { &l.slicesPerBar, narrow ? 81 : 90 },
                                                { &l.matrixSlices, narrow ? 72 : 90 },
                                                { &l.mouseQuantize, narrow ? 74 : 86 },
                                                { &l.dualSlices, narrow ? 34 : 38 } };

    for (const auto& [control, width] : leftGroup)
    {
        const int w = std::min (rem, width);
        *control = { x, y, w, 17 };
        x += w;
        rem -= w;
        const int gap = std::min (rem, 3);
        x += gap;
        rem -= gap;
    }

    const std::pair<Rect*, int> rightGroup[] = { { &l.filePortion, narrow ? 90 : 108 },
                                                 { &l.fileLoopBars, narrow ? 91 : 104 },
                                                 { &l.fileVolume, narrow ? 70 : 110 },
                                                 { &l.filePitch, narrow ? 65 : 110 } };
    bool first = true;

    // The right group fills from the matrix's right edge leftwards, with filePortion outermost.
    // The left loop already left a gap after its last control, so gaps here are taken only between
    // right-hand controls.
    for (const auto& [control, width] : rightGroup)
    {
        if (! first)
            rem -= std::min (rem, 3);

        first = false;
        const int w = std::min (rem, width);
        rem -= w;
        *control = { x + rem, y, w, 17 };
    }

    l.pitchTextBoxWidth = narrow ? 38 : 48;
}

void layOutFooter (MainLayout& l, int height)
{
    const auto m = l.matrix;
    const Rect ps { 20, height - 90, m.getWidth(), 44 };
    l.presetStrip = ps;
    l.localStore = { ps.getRight() + 2, ps.getY(), 36, 21 };
    l.localClear = { ps.getRight() + 2, ps.getY() + 23, 36, 21 };

    // The footer row sits 25 px above the preset strip; at height 830 the strip starts at 740 and
    // the row at 715.
    const int fy = ps.getY() - 25;
    const bool compact = m.getWidth() < 800;
    l.compactFooter = compact;

    int x = 20;
    // place advances x by a gap and a fixed width; unlike the control row, these widths are not
    // clipped to the matrix. The wide footer's controls end 594 px after x = 20.
    const auto place = [&x, fy] (Rect& control, int gapBefore, int width)
    {
        x += gapBefore;
        control = { x, fy, width, 19 };
        x += width;
    };

    place (l.workspaceBars, 0, compact ? 112 : 146);
    place (l.startOffsetLeft, compact ? 6 : 12, compact ? 22 : 26);
    place (l.startLabel, 2, 76);
    place (l.startOffsetRight, 2, compact ? 22 : 26);
    place (l.startOffsetReset, compact ? 4 : 8, compact ? 38 : 44);
    place (l.startOffsetApply, 4, compact ? 38 : 44);
    place (l.launchMode, compact ? 6 : 10, compact ? 84 : 124);
    place (l.rhythmMode, compact ? 4 : 6, compact ? 56 : 64);

    // Eight bank buttons, 2 px apart, end 2 px inside the strip's right edge. Their width b is the
    // space after the rhythm box less 22, divided by 8 and kept to 14..20. At width 1200: (882 - 2
    // - 614 - 22) / 8 = 30, so b is 20 and x0 is 706.
    const int b = juce::jlimit (14, 20, (ps.getRight() - 2 - l.rhythmMode.getRight() - 22) / 8);
    const int x0 = ps.getRight() - 2 - 8 * b - 14;

    for (int i = 0; i < (int) l.bankButtons.size(); ++i)
        l.bankButtons[(size_t) i] = { x0 + i * (b + 2), fy + 1, b, 17 };

    for (int i = 0; i < (int) l.localPresets.size(); ++i)
    {
        // Each slot's edges come from i and i + 1 over the whole width, so integer division
        // spreads the remainder without drift. For 862 px the first slot spans 0..53 and is 51
        // wide after its 2 px gap.
        const int xi = ps.getX() + i * ps.getWidth() / 16;
        const int next = ps.getX() + (i + 1) * ps.getWidth() / 16;
        l.localPresets[(size_t) i] = { xi, ps.getY(), next - xi - 2, ps.getHeight() };
    }

    // The transport bar sits 24 px above the footer row, with the editing loop bar's full button
    // above its right end.
    const Rect t { 20, fy - 24, m.getWidth(), 18 };
    l.transportBar = t;
    l.editLoopFull = { t.getRight() - 48, t.getY() - 19, 48, 17 };
}

/** The "random" and "reset" pair above a lane's right end. */
void placeLaneButtons (const Rect& lane, Rect& random, Rect& reset)
{
    random = { lane.getRight() - 97, lane.getY() - 19, 52, 18 };
    reset = { lane.getRight() - 44, lane.getY() - 19, 44, 18 };
}

Rect enableSwitchFor (const Rect& lane) { return { lane.getRight() + 2, lane.getY() - 19, 36, 18 }; }

void layOutLanes (MainLayout& l, int height, int t)
{
    const auto m = l.matrix;
    // hs is the slice-order lane's height, and the repeat lane gets 0.8 of 0.75 of it. At height
    // 830 with t 215: (830 - 215 - 426) / 2 = 94, hs = nearest (75.2) = 75, and the repeat lane is
    // nearest (0.8 × 56) = 45.
    const int hs = nearest (0.8f * (float) ((height - t - 426) / 2));
    // Each lane starts 22 px below the one above, leaving room for its button row 19 px above it.
    const Rect so { 20, m.getBottom() + 43, m.getWidth(), hs };
    const Rect rp { 20, so.getBottom() + 22, m.getWidth(), nearest (0.8f * (float) nearest (0.75f * (float) hs)) };
    l.sliceOrderLane = so;
    l.repeatLane = rp;

    const Rect rv { 20, rp.getBottom() + 22, m.getWidth(), 14 };
    l.reverseLane = rv;
    l.reverseReset = { rv.getRight() - 44, rv.getY() - 19, 44, 18 };
    l.reverseRandom = { rv.getRight() - 97, rv.getY() - 19, 52, 18 };
    l.reverseEnable = enableSwitchFor (rv);

    // The decay lane takes whatever height is left, down to 20 px above the transport bar: 691 -
    // 588 - 42 = 61 at 1200 by 830.
    const Rect d { 20, rv.getBottom() + 22, m.getWidth(), l.transportBar.getY() - rv.getBottom() - 42 };
    l.decayLane = d;
    l.decayValueStrip = { m.getRight() + 4, d.getY(), 32, d.getHeight() };
    placeLaneButtons (d, l.decayRandom, l.decayReset);
    // The ADSR button sits left of random by the same 1 px gap that separates random from reset.
    const int between = l.decayReset.getX() - l.decayRandom.getRight();
    l.adsr = { l.decayRandom.getX() - between - 48, d.getY() - 19, 48, 18 };
    l.envelopeEnable = enableSwitchFor (d);

    placeLaneButtons (so, l.sliceOrderRandom, l.sliceOrderReset);
    placeLaneButtons (rp, l.repeatRandom, l.repeatReset);
    l.sliceOrderEnable = enableSwitchFor (so);
    l.repeatEnable = enableSwitchFor (rp);

    l.sliceCaptureStrip = { so.getRight() + 4, so.getY(), 32, so.getHeight() };
    l.repeatCaptureStrip = { rp.getRight() + 4, rp.getY(), 32, rp.getHeight() };
}
} // namespace

MainLayout computeMainLayout (int width, int height) noexcept
{
    MainLayout l;
    layOutTopRight (l, width, height);
    layOutFileColumn (l);
    const int t = layOutMatrixAndBoxes (l, width, height);
    layOutTopBar (l, width);
    layOutControlRow (l);
    layOutFooter (l, height);
    layOutLanes (l, height, t);
    return l;
}

juce::String startLabelText (int startOffset, int workspaceBars, bool triplet)
{
    // The count is kept at least 1, so wrapIndex gets a positive count when workspaceBars is zero
    // or negative.
    const int total = std::max (1, workspaceBars * grid::stepsPerBar (triplet));
    return "start " + juce::String (wrapIndex (startOffset, total));
}
} // namespace kovra::layout
