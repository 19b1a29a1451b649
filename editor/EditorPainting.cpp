/*
 * Draws the editor's own surface under and over its child components, always in a fixed order.
 * paint first advances per-frame state, then fills the background with every covered region cut
 * out, then draws each region in turn. Each region returns early unless the clip reaches it, so
 * the small per-frame repaints cost only what they touch. Static parts of the scope and kick panel
 * come from cached layers, keyed by the values they show, with moving parts drawn over them on
 * every paint. Live values are read from processor atomics and the timer's view snapshot, never
 * under a lock. paintOverChildren then adds the scope outline, the two connector curves and the
 * preset border flash, whose paths and cached outlines are kept by replaceConnector and the build
 * methods.
 */
#include "editor/KovraAudioProcessorEditor.h"

#include "editor/logic/PaintGeometry.h"
#include "engine/DocumentFile.h"
#include "engine/Grid.h"
#include "engine/KovraAudioProcessor.h"

#include <algorithm>
#include <cmath>

using namespace kovra::paint;

namespace
{
// The same width strokes the connectors and sizes their reach, so the reach pieces always cover
// the filled stroke.
constexpr float connectorThickness = 1.0f;
}

// Every region below draws only where the clip region reaches it: the per-frame repaints
// cover a few small rectangles, and a region outside them must cost nothing.

void KovraAudioProcessorEditor::paint (juce::Graphics& g)
{
    // These updates run before any drawing because the drawing below reads the capture progress,
    // the cursor trail and the displayed sample.
    updateCaptureProgress();
    pushCursorTrail();
    // The displayed sample is refreshed only when fullRepaintCount has moved since the last
    // refresh, not on every frame.
    if (painted.displayedSampleView != fullRepaintCount)
    {
        painted.displayedSampleView = fullRepaintCount;
        refreshDisplayedSample();
    }

    // Later draws cover earlier ones: the background goes first and the playhead and status line
    // come last.
    fillBackground (g);
    drawLevelMeter (g);
    drawTitle (g);
    drawSeparator (g);
    drawScopeArea (g);
    drawBeatLamps (g);
    drawKickLane (g);
    drawFileSequenceLane (g);
    drawFileColumnHeader (g);
    drawMatrix (g);
    drawLaneTitles (g);
    // The same method draws both step lanes, which differ only in the flag passed.
    drawStepLane (g, areas.sliceOrderLane, false);
    drawStepLane (g, areas.repeatLane, true);
    drawDecayLane (g);
    drawReverseLane (g);
    drawCaptureStrips (g);
    drawTransportBar (g);
    drawStartOffsetMarkers (g);
    drawStepPlayhead (g);
    drawStatusLine (g);
}

void KovraAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    // A file dialog of the framework's own (on Linux a child of this window), a question box
    // and a popup lie over the window: its outlines and connectors stop at their edges.
    for (auto* child : getChildren())
        if (child->isVisible() && (dynamic_cast<juce::TopLevelWindow*> (child) != nullptr || dynamic_cast<juce::CallOutBox*> (child) != nullptr))
            g.excludeClipRegion (child->getBounds());

    const auto v = areas.waveform;
    // The outline colour is the palette's outline colour with a fixed alpha byte applied.
    const juce::Colour outlineColour = colour (kovra::palette::window::outline).withAlpha ((juce::uint8) 0x73);
    g.setColour (outlineColour);

    // The scope repaints inside the box on every frame, far from its outline: stroking the whole
    // outline for each of those paints draws nothing.
    // The outline and the connectors are filled from stroke outlines made once per shape and scale.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    constexpr int outlineRadius = 6;
    // Only bands along the rounded outline are tested, so a paint that touches just the inside of
    // the scope skips the outline entirely.
    const auto bands = outlineBands (v, outlineRadius);
    if (std::any_of (bands.begin(), bands.end(), [&g] (juce::Rectangle<int> band) { return g.clipRegionIntersects (band); }))
    {
        // The cached stroke is dropped whenever the scope area moves or resizes.
        if (v != painted.waveformOutlineArea)
        {
            painted.waveformOutlineArea = v;
            painted.waveformOutline.invalidate();
        }

        juce::Path box;
        // The half-pixel offset and the width minus one centre the 1-pixel stroke on pixels. For
        // example, an area at x 10 that is 200 wide strokes pixels 10 through 209. The max keeps
        // an empty area from giving a negative size.
        box.addRoundedRectangle ((float) v.getX() + 0.5f, (float) v.getY() + 0.5f, (float) std::max (0, v.getWidth() - 1),
                                 (float) std::max (0, v.getHeight() - 1), (float) outlineRadius);
        // The clip is one pixel larger than the area so the whole stroke stays inside it.
        const RegionClip clip (g, v.expanded (1));
        g.fillPath (painted.waveformOutline.get (box, juce::PathStrokeType (1.0f), scale));
    }

    // Filling a connector costs as much as a lane: only within the pieces of its reach this paint
    // meets, not everywhere inside the bounds it bends round, where the renderer would mask it
    // with a frame's whole clip.
    const juce::PathStrokeType connectorStroke (connectorThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    for (auto* connector : { &painted.fileConnector, &painted.matrixConnector })
    {
        // Each clip-hitting piece is collected unmerged, so the later clip covers only the pieces
        // that were hit and not their joint bounds.
        juce::RectangleList<int> met;
        for (const auto& piece : connector->reach)
            if (g.clipRegionIntersects (piece))
                met.addWithoutMerging (piece);

        if (met.isEmpty())
            continue;

        // The saved state restores the clip after each connector, so the second connector is not
        // clipped to the first one's pieces.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (met);
        g.fillPath (connector->outline.get (connector->path, connectorStroke, scale));
    }

    if (presetStrip.borderFlashAlpha > 0.0f)
    {
        // The flash is drawn 4 pixels thick along the window's edge, the same strips
        // updateBorderFlash repaints.
        g.setColour (juce::Colour::fromHSV (0.55f, 0.85f, 1.0f, 1.0f).withAlpha (alphaByte (presetStrip.borderFlashAlpha)));
        g.drawRect (getLocalBounds(), 4);
    }
}

void KovraAudioProcessorEditor::fillBackground (juce::Graphics& g)
{
    // The matrix background, the layers and the controls on the background cover their bounds:
    // no need to fill under them. Only this fill meets the clip cut round every control.
    const juce::Graphics::ScopedSaveState state (g);
    // Controls, and then the regions that paint their own full background, are cut from the clip,
    // so this fill touches only bare window. The editFile region is widened by one pixel to take
    // in its border.
    layers.controls.excludeFrom (g);
    for (const auto& area : { areas.matrix, areas.waveform, areas.kickPanel, areas.editFile.expanded (1), areas.sliceOrderLane, areas.repeatLane,
                              decayLaneRegion (areas.decayLane, areas.decayValueStrip), reverseLaneRegion (areas.reverseLane),
                              transportBarRegion (areas.transportBar) })
        g.excludeClipRegion (area);
    g.fillAll (colour (kovra::palette::window::background));
}

void KovraAudioProcessorEditor::drawTextLine (juce::Graphics& g, juce::String text, juce::Rectangle<int> area,
                                              float fontHeight, juce::Colour textColour) const
{
    g.setColour (textColour);
    // The font height is chosen by each caller. drawText is told to shorten text with an ellipsis
    // when it does not fit the area.
    g.setFont (juce::Font (fontHeight));
    g.drawText (text, area.toFloat(), juce::Justification::centredLeft, true);
}

//==============================================================================
void KovraAudioProcessorEditor::drawLevelMeter (juce::Graphics& g)
{
    const auto m = areas.meter;
    if (! g.clipRegionIntersects (m))
        return;

    g.setColour (colour (kovra::palette::window::panel));
    g.fillRect (m);

    const int h = meterFillHeight (meterLevel, m.getHeight());
    // A level of 1.0 or more switches the whole bar to the clip colour.
    g.setColour (meterLevel >= 1.0f ? colour (kovra::palette::meters::clip) : colour (kovra::palette::window::accent).withAlpha (alphaByte (0.8)));
    g.fillRect (m.getX(), m.getBottom() - h, m.getWidth(), h);
}

void KovraAudioProcessorEditor::drawTitle (juce::Graphics& g)
{
    const int tempoX = tempoSlider.getX();
    // The width is clamped to at least 1 only for the clip test. For example, a tempo slider at x
    // 300 gives a title area 276 pixels wide.
    if (g.clipRegionIntersects ({ 20, 12, std::max (1, tempoX - 24), 40 }))
        drawTextLine (g, "Kovra", { 20, 12, tempoX - 24, 28 }, titleFontHeight (tempoX), colour (kovra::palette::window::accent));
}

void KovraAudioProcessorEditor::drawSeparator (juce::Graphics& g)
{
    g.setColour (colour (kovra::palette::window::panel));
    // The separator is a 1-pixel line at y 64 with a 20-pixel margin each side, drawn without a
    // clip test.
    g.fillRect (20, 64, getWidth() - 40, 1);
}

void KovraAudioProcessorEditor::drawBeatLamps (juce::Graphics& g)
{
    const auto tempo = tempoSlider.getBounds();
    // The lamps sit in a 4-pixel strip 3 pixels below the tempo slider, so only paints reaching
    // that strip draw them.
    if (! g.clipRegionIntersects ({ tempo.getX(), tempo.getBottom() + 3, tempo.getWidth(), 4 }))
        return;

    // The beat phase is read once, so all four lamps agree within one frame.
    const float beat = processor.beatPhase.load();
    for (int lamp = 0; lamp < 4; ++lamp)
    {
        g.setColour (colour (kovra::palette::meters::beatLamp).withAlpha (beatLampAlpha (beat, lamp)));
        g.fillRect (beatLampArea (tempo, lamp));
    }
}

//==============================================================================
void KovraAudioProcessorEditor::drawScopeArea (juce::Graphics& g)
{
    const auto v = areas.waveform;
    if (! g.clipRegionIntersects (v))
        return;

    const RegionClip clip (g, v);

    // The scope frame's key holds only its area, so the cached frame is redrawn only when the area
    // changes.
    auto& key = layers.key;
    key.clear();
    key.add (v);
    layers.scope.draw (g, v, key, [this] (juce::Graphics& lg) { drawScopeFrame (lg); });

    const auto box = scopeBox (v);
    const auto scopeColour = juce::Colour::fromHSV (0.55f, 1.0f, 0.9f, 1.0f);
    // The scope trace is drawn on every paint, over the cached frame and inside the scope box.
    painted.scopeHistory.draw (g, processor,
                       juce::Rectangle<int> (box.x0, box.y0, box.innerWidth, box.scopeHeight).toFloat(),
                       scopeColour.withAlpha ((juce::uint8) 0xa6));

    // The strip is 44 pixels high, and drawSliceStrip centres its line at 22 within it.
    drawSliceStrip (g, { box.x0, box.stripTop, box.stripWidth, 44 });
}

void KovraAudioProcessorEditor::drawScopeFrame (juce::Graphics& g)
{
    g.setColour (colour (kovra::palette::window::panel));
    g.fillRoundedRectangle (areas.waveform.toFloat(), 6.0f);

    const auto box = scopeBox (areas.waveform);
    // A scope too narrow to have an inner width gets no centre line.
    if (box.innerWidth > 0)
    {
        g.setColour (juce::Colour::fromHSV (0.55f, 1.0f, 0.9f, 1.0f).withAlpha ((juce::uint8) 31));
        g.fillRect (box.x0, box.y0 + box.scopeHeight / 2, box.innerWidth, 1);
    }
}

void KovraAudioProcessorEditor::updateScopeLabel()
{
    // This default text stays, with an empty tooltip, when no sample is displayed.
    juce::String text ("NO LOOP LOADED"), tooltip;

    if (painted.displayedSample != nullptr)
    {
        const auto file = kovra::documentFile (painted.displayedSample->path);
        text = processor.getDisplayName (painted.displayedSample->path);
        tooltip = file.getFileName() + "\n" + file.getFullPathName();
    }

    fileNameLabel.setText (text, juce::dontSendNotification);
    // The tooltip is compared first so an unchanged one is not set again.
    if (fileNameLabel.getTooltip() != tooltip)
        fileNameLabel.setTooltip (tooltip);

    updateScopeLabelColour();
}

void KovraAudioProcessorEditor::updateScopeLabelColour()
{
    // The play state is no part of the view snapshot: the name brightens and dims with the
    // transport as the file list's row does, read from atomics and the snapshot's colours.
    fileNameLabel.setColour (juce::Label::textColourId, painted.displayedSample != nullptr
                                                            ? getFileDisplayColour (processor.activeSlot.load())
                                                            : juce::Colour (kovra::palette::text::light));
}

void KovraAudioProcessorEditor::drawSliceStrip (juce::Graphics& g, juce::Rectangle<int> strip)
{
    const int stripCentre = strip.getY() + 22;
    if (strip.getWidth() > 0)
    {
        g.setColour (colour (kovra::palette::text::muted).withAlpha ((juce::uint8) 64));
        g.fillRect (strip.getX(), stripCentre, strip.getWidth(), 1);
    }

    const int slice = processor.currentSlice.load();
    // Only the faint centre line is drawn when nothing is displayed, the transport is stopped, no
    // slice is current or no portion is playing.
    if (painted.displayedSample == nullptr || ! processor.playing.load() || slice < 0 || processor.portionPhase.load() < 0.0f)
        return;

    const double m0 = processor.getSliceMarker (slice);
    // With dual slices the window spans two markers. For example, slice 3 runs from marker 3 to
    // marker 5.
    const double m1 = processor.getSliceMarker (slice + (processor.dualSlices.load() ? 2 : 1));
    // This is how many bars the matrix window covers. For example, 16 matrix slices at 8 slices
    // per bar give 2 bars.
    const double windowBars = processor.matrixSlices.load() / (double) processor.getSlicesPerBar();
    const auto& overview = painted.displayedSample->overview;

    g.setColour (indexColour (slice).withAlpha ((juce::uint8) 0xa6));
    for (int i = 0; i < strip.getWidth(); ++i)
    {
        const int pos = sliceStripOverviewIndex (i, strip.getWidth(), m0, m1, windowBars,
                                                 painted.displayedSlotSettings.selectedPortion, painted.displayedSlotSettings.loopBars);
        // The peak is capped at 1 and scaled to 44 × 0.46, about 20 pixels, so each bar rises at
        // most about 20 pixels above and below the centre inside the 44-pixel strip.
        const float amp = std::min (overview[(size_t) pos], 1.0f) * 44.0f * 0.46f;
        if (amp > 0.0f)
            g.fillRect ((float) (strip.getX() + i), (float) stripCentre - amp, 1.0f, 2.0f * amp);
    }
}

//==============================================================================
void KovraAudioProcessorEditor::drawKickLane (juce::Graphics& g)
{
    const auto k = areas.kickPanel;
    if (! g.clipRegionIntersects (k))
        return;

    const RegionClip clip (g, k);

    // The kick comes from the timer's snapshot: a lock taken here every frame could silence
    // an audio block.
    const auto& kick = *viewSnapshot.state;
    auto& key = layers.key;
    key.clear();
    // The key lists every value the cached panel shows, so any change to the kick, its path, name,
    // interval, in or out redraws the panel and nothing else does.
    key.add (k).add (kick.kick.kick.get()).add (kick.kick.path).add (kick.kickName).add ((std::int64_t) kick.kick.settings.triggerBeats)
        .add (kick.kick.settings.in).add (kick.kick.settings.out);
    layers.kick.draw (g, k, key, [this] (juce::Graphics& lg) { drawKickPanel (lg); });

    const float phase = processor.kickPhase.load();
    if (kick.kick.kick != nullptr && phase >= 0.0f)
    {
        // The playhead is inset 6 pixels at each side. For example, a panel at x 0 that is 112
        // wide gives x = 6 + 100 × 0.5 = 56 at phase 0.5.
        const float x = (float) (k.getX() + 6) + (float) std::max (0, k.getWidth() - 12) * phase;
        g.setColour (colour (kovra::palette::text::light));
        drawLineInRegion (g, { x, (float) k.getY() + 15.0f, x, (float) k.getY() + 35.0f }, 1.0f);
    }
}

void KovraAudioProcessorEditor::drawKickPanel (juce::Graphics& g)
{
    // The separator runs under the panel's lower corners.
    drawSeparator (g);

    const auto k = areas.kickPanel;
    const auto& kick = *viewSnapshot.state;
    g.setColour (colour (kovra::palette::window::panel));
    g.fillRoundedRectangle (k.toFloat(), 5.0f);

    // The title's width leaves 44 pixels at the right for the interval text drawn at the end of
    // this method.
    drawTextLine (g, kickTitle (kick.kick.kick != nullptr, kick.kick.path, kick.kickName),
                  { k.getX() + 6, k.getY() + 1, std::max (0, std::max (0, k.getWidth() - 12) - 44), 13 }, 10.0f,
                  colour (kovra::palette::text::muted));

    const int x0 = k.getX() + 6, y0 = k.getY() + 15, n = std::max (0, k.getWidth() - 12), cy = y0 + 10;
    if (n > 0)
    {
        g.setColour (colour (kovra::palette::window::accent).withAlpha ((juce::uint8) 0x33));
        g.fillRect (x0, cy, n, 1);
    }

    if (kick.kick.kick != nullptr)
    {
        const auto& overview = kick.kick.kick->overview;
        g.setColour (colour (kovra::palette::window::accent).withAlpha ((juce::uint8) 0xa6));
        for (int i = 0; i < n; ++i)
        {
            // Each pixel column takes the peak over its share of the overview between the in and
            // out points, so narrowing the range stretches the waveform.
            const auto range = kickOverviewRange (i, n, kick.kick.settings.in, kick.kick.settings.out);
            float peak = 0.0f;
            for (int p = range.getStart(); p < range.getEnd(); ++p)
                peak = std::max (peak, overview[(size_t) p]);
            // Bars reach up to 10 pixels above and below the centre line cy, which lies 10 pixels
            // below y0.
            const float amp = std::min (peak, 1.0f) * 10.0f;
            if (amp > 0.0f)
                g.fillRect ((float) (x0 + i), (float) cy - amp, 1.0f, 2.0f * amp);
        }
    }

    drawTextLine (g, kickIntervalText (kick.kick.settings.triggerBeats), { k.getRight() - 46, k.getY() + 1, 40, 13 }, 10.0f,
                  colour (kovra::palette::text::muted));
}

void KovraAudioProcessorEditor::drawFileColumnHeader (juce::Graphics& g)
{
    const auto f = areas.fileColumn;
    if (g.clipRegionIntersects ({ f.getX(), f.getY() + 28, f.getWidth(), 18 }))
        drawTextLine (g, fileColumnHeader (processor.editedSlot.load()), { f.getX(), f.getY() + 28, 100, 18 }, 12.0f,
                      colour (kovra::palette::text::muted));
}

//==============================================================================
void KovraAudioProcessorEditor::drawMatrix (juce::Graphics& g)
{
    const auto m = areas.matrix;
    // The region reaches 48 pixels past the matrix's right edge as well, and everything drawn
    // below is clipped to it.
    const juce::Rectangle<int> region { m.getX(), m.getY(), std::max (0, m.getWidth() + 48), m.getHeight() };
    if (! g.clipRegionIntersects (region))
        return;

    const RegionClip clip (g, region);

    // The waveform image is drawn only when the matrix itself is hit, not when just the strip to
    // its right is.
    if (g.clipRegionIntersects (m))
        painted.waveformCache.draw (g, WaveformImageKey::make (processor, m, painted.displayedSample, painted.displayedSlotSettings));

    // Each of the six row labels is tested against the clip on its own.
    for (int row = 0; row < 6; ++row)
    {
        const auto label = repeatLabelArea (m, row);
        if (g.clipRegionIntersects (label))
            drawTextLine (g, repeatRateLabel (row), label, 12.0f, colour (kovra::palette::text::muted));
    }

    drawCursorTrail (g);
    drawMatrixPlayhead (g);
    drawCursorCell (g);
}

void KovraAudioProcessorEditor::drawCursorTrail (juce::Graphics& g)
{
    if (painted.cursorTrail.empty())
        return;

    // The fade depends on the time since the newest trail point, so the trail fades once the
    // cursor stops adding points.
    const float fade = trailFade (juce::Time::getMillisecondCounterHiRes(), painted.cursorTrail.back().timeMs);
    painted.cursorTrailCache.draw (g,
                           CursorTrailKey::make (processor, areas.matrix, painted.cursorTrail, painted.lastCursorSlice, painted.lastCursorRow,
                                                 painted.lastCursorRecording, colour (kovra::palette::window::accent)),
                           fade);
}

void KovraAudioProcessorEditor::drawMatrixPlayhead (juce::Graphics& g)
{
    // A negative phase means no portion is playing, so no playhead is drawn.
    const float phase = processor.portionPhase.load();
    if (phase < 0.0f)
        return;

    const auto m = areas.matrix;
    const float x = matrixPlayheadX (m, phase);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xa6));
    drawLineInRegion (g, { x, (float) m.getY() + 3.0f, x, (float) m.getBottom() }, 1.5f);
}

void KovraAudioProcessorEditor::drawCursorCell (juce::Graphics& g)
{
    if (painted.lastCursorSlice < 0)
        return;

    const auto m = areas.matrix;
    const bool dual = processor.dualSlices.load();
    // The column is derived from the last cursor slice, the matrix slice count and the dual
    // setting, and is then spanned by two markers when dual is on.
    const int s = cursorColumnSlice (painted.lastCursorSlice, processor.matrixSlices.load(), dual);
    const double left = processor.getSliceMarker (s);
    const double right = processor.getSliceMarker (s + (dual ? 2 : 1));
    // During a matrix capture gesture the column and cell take the recording colour instead of the
    // accent.
    const auto base = colour (gestureState.code == kovra::gesture::Code::matrixCapture ? kovra::palette::capture::recording : kovra::palette::window::accent);

    const auto column = juce::Rectangle<double> (m.getX() + m.getWidth() * left, m.getY(), m.getWidth() * (right - left),
                                                 m.getHeight()).toFloat();
    {
        // This clip covers the column only and ends with the block, before the cell's own clip is
        // set.
        const RegionClip clip (g, shapeRegion (column));
        g.setColour (base.withAlpha ((juce::uint8) 0x4c));
        g.fillRect (column);
    }

    const auto cell = cursorCellArea (m, left, right, painted.lastCursorRow);
    // The clip grows by one pixel because the 2-pixel border extends half its width outside the
    // cell.
    const RegionClip clip (g, shapeRegion (cell.expanded (1.0f)));
    g.setColour (base.brighter (0.15f).withAlpha ((juce::uint8) 0x80));
    g.fillRoundedRectangle (cell, 6.0f);
    g.setColour (base);
    g.drawRoundedRectangle (cell, 6.0f, 2.0f);
}

//==============================================================================
void KovraAudioProcessorEditor::drawLaneTitles (juce::Graphics& g)
{
    const auto so = areas.sliceOrderLane, rp = areas.repeatLane;
    const juce::Rectangle<int> slice { so.getX(), so.getY() - 18, 180, 20 };
    const juce::Rectangle<int> repeat { rp.getX(), rp.getY() - 18, rp.getWidth(), 20 };

    if (g.clipRegionIntersects (slice))
        drawTextLine (g, "SLICE", slice, 11.0f, colour (kovra::palette::text::muted));
    if (g.clipRegionIntersects (repeat))
        drawTextLine (g, "REPEAT", repeat, 11.0f, colour (kovra::palette::text::muted));
}

std::array<KovraAudioProcessorEditor::CaptureStripState, 3> KovraAudioProcessorEditor::captureStripStates() const
{
    using Code = kovra::gesture::Code;
    // A negative step means the transport is stopped, and the strips then show no play value.
    const bool stopped = processor.currentStep.load() < 0;
    // The strip under capture shows the gesture's row, while the others show the playing value, or
    // -1 when stopped.
    const auto valueOf = [&] (Code gesture, int playValue) { return gestureState.code == gesture ? gestureState.captureRow : (stopped ? -1 : playValue); };

    const int active = processor.activeSlot.load();
    const int highest = processor.getHighestFileIndex();
    // During a file capture the row count follows only the highest file index. Otherwise it also
    // grows to include the active slot. For example, highest 3 and active 5 give 6 rows outside
    // capture and 4 during it.
    const int files = gestureState.code == Code::fileCapture ? highest : std::max (highest, active);

    return { CaptureStripState { processor.matrixSlices.load(), valueOf (Code::sliceCapture, processor.currentSlice.load()), gestureState.code == Code::sliceCapture },
             CaptureStripState { 6, valueOf (Code::repeatCapture, processor.currentRepeat.load()), gestureState.code == Code::repeatCapture },
             CaptureStripState { files + 1, valueOf (Code::fileCapture, active), gestureState.code == Code::fileCapture } };
}

void KovraAudioProcessorEditor::drawCaptureStrips (juce::Graphics& g)
{
    const auto strips = captureStripStates();
    drawCaptureStrip (g, areas.sliceCaptureStrip, strips[0].rows, strips[0].value, true, false, strips[0].capturing);
    drawCaptureStrip (g, areas.repeatCaptureStrip, strips[1].rows, strips[1].value, false, true, strips[1].capturing);
    drawCaptureStrip (g, areas.fileCaptureStrip, strips[2].rows, strips[2].value, true, false, strips[2].capturing);
}

void KovraAudioProcessorEditor::drawStepPlayhead (juce::Graphics& g)
{
    const int step = processor.currentStep.load();
    // The lane holds stepsPerBar steps for each workspace bar, and any step outside that range
    // draws nothing.
    const int steps = kovra::grid::stepsPerBar (processor.triplet.load()) * processor.workspaceBars.load();
    if (step < 0 || step >= steps)
        return;

    const auto so = areas.sliceOrderLane;
    // The lane phase is clamped to 0..1, so the line never leaves the slice lane's width.
    const float x = (float) so.getX() + (float) so.getWidth() * juce::jlimit (0.0f, 1.0f, processor.lanePhase.load());
    const int bottom = areas.repeatLane.getBottom();
    // The 5-pixel test strip around x covers the 1.5-pixel line across both lanes, from the slice
    // lane's top to the repeat lane's bottom.
    if (! g.clipRegionIntersects ({ (int) std::floor (x) - 2, so.getY(), 5, bottom - so.getY() }))
        return;

    g.setColour (colour (kovra::palette::window::accent));
    drawLineInRegion (g, { x, (float) so.getY(), x, (float) bottom }, 1.5f);
}

void KovraAudioProcessorEditor::drawStatusLine (juce::Graphics& g)
{
    const auto s = areas.statusLine;
    if (! g.clipRegionIntersects (s))
        return;

    const RegionClip clip (g, s);

    g.setColour (colour (kovra::palette::window::panel));
    g.fillRoundedRectangle (s.toFloat(), 4.0f);
    // The text area leaves 190 plus 16 pixels clear at the status line's right end.
    drawTextLine (g, statusLineText (presetStrip.targetMode, hoverHint, statusText),
                  { s.getX() + 8, s.getY(), std::max (0, std::max (0, s.getWidth() - 190) - 16), std::max (0, s.getHeight()) },
                  11.0f, colour (painted.statusFlashing ? kovra::palette::text::light : kovra::palette::text::muted));
}

//==============================================================================
void KovraAudioProcessorEditor::updateBorderFlash (double nowMs)
{
    const auto switches = processor.presetSwitchCounter.load();
    // A changed preset-switch counter restarts the flash from this moment.
    if (switches != presetStrip.lastSwitchCount)
    {
        presetStrip.borderFlashStart = nowMs;
        presetStrip.lastSwitchCount = switches;
    }

    const float alpha = kovra::paint::borderFlashAlpha (nowMs, presetStrip.borderFlashStart);
    // An unchanged alpha schedules no repaint at all.
    if (alpha == presetStrip.borderFlashAlpha)
        return;

    presetStrip.borderFlashAlpha = alpha;
    const int w = getWidth(), h = getHeight();
    // Only four 4-pixel strips along the edges are repainted, matching the drawRect thickness in
    // paintOverChildren.
    repaint (0, 0, w, 4);
    repaint (0, h - 4, w, 4);
    repaint (0, 0, 4, h);
    repaint (w - 4, 0, 4, h);
}

void KovraAudioProcessorEditor::replaceConnector (Connector& connector, juce::Path replacement)
{
    // The union of the old and new bounds is repainted so the old curve is erased and the new one
    // drawn. With an empty replacement, only the old bounds are repainted.
    connector.outline.invalidate();
    const auto newBounds = connectorRepaintBounds (replacement);
    repaint (newBounds.isEmpty() ? connector.bounds : connector.bounds.getUnion (newBounds));
    // The reach is measured before the swap, while the replacement still holds the new path.
    connector.reach = strokeReach (replacement, connectorThickness);
    connector.path.swapWithPath (replacement);
    connector.bounds = newBounds;
}

void KovraAudioProcessorEditor::buildMatrixConnectorPath()
{
    // The union takes only non-empty bounds, so hidden or unplaced controls do not stretch it
    // toward the origin.
    juce::Rectangle<int> controls;
    for (const juce::Component* c : { (juce::Component*) &slicesPerBarBox, (juce::Component*) &matrixSlicesBox,
                                      (juce::Component*) &quantizeBox, (juce::Component*) &dualButton })
        if (! c->getBounds().isEmpty())
            controls = controls.isEmpty() ? c->getBounds() : controls.getUnion (c->getBounds());

    replaceConnector (painted.matrixConnector, matrixConnector (controls, areas.matrix));
}

void KovraAudioProcessorEditor::buildFileConnectorPath()
{
    const int slot = processor.editedSlot.load();
    juce::Rectangle<int> row;

    // The unsigned cast makes a negative slot fail the bounds check too.
    if (fileList.isVisible() && (unsigned) slot < (unsigned) fileListState.bankPaths.size())
        row = fileList.getRowPosition (slot, true).translated (fileList.getX(), fileList.getY()).getIntersection (fileList.getBounds());

    // With no visible row or a zero-size portion box, the connector is cleared, and only if it
    // currently has bounds, so repeated calls repaint nothing.
    if (row.isEmpty() || portionBox.getWidth() <= 0 || portionBox.getHeight() <= 0)
    {
        if (! painted.fileConnector.bounds.isEmpty())
            replaceConnector (painted.fileConnector, {});
        return;
    }

    juce::Rectangle<int> controls;
    for (const juce::Component* c : { (juce::Component*) &filePitchSlider, (juce::Component*) &fileVolumeSlider,
                                      (juce::Component*) &loopBarsBox, (juce::Component*) &portionBox })
        if (! c->getBounds().isEmpty())
            controls = controls.isEmpty() ? c->getBounds() : controls.getUnion (c->getBounds());

    const auto key = kovra::paint::fileConnectorKey (controls, fileList.getBounds(), row);
    // An unchanged key with a connector already built skips the rebuild and its repaint.
    if (! painted.fileConnector.bounds.isEmpty() && key == painted.fileConnectorKey)
        return;

    painted.fileConnectorKey = key;
    replaceConnector (painted.fileConnector, fileConnector (key, fileList.getBounds()));
}
