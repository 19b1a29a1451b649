/*
 * Turns presses on the pads and repeat strip into live captures on the processor. A left press in
 * either area sets captureMode (1 for pads, 2 for the strip), opens an edit transaction and goes
 * through recordAt, which publishes captureSlice or captureRepeat. stopCapture releases the
 * command and closes the transaction; it runs on mouse up, key presses, hiding, Close, destruction
 * and from a 50 ms timer that checks shouldStopCapture. A vblank callback reads the processor's
 * atomics into a Shown snapshot and repaints only what changedParts reports, while paint draws
 * everything from the processor's current values.
 */
#include "tools/MpcPanel.h"
#include "editor/parts/Palette.h"

#include "engine/CaptureWords.h"
#include "engine/KovraAudioProcessor.h"
#include "tools/MpcGeometry.h"

#include <cmath>

namespace
{
const juce::Colour background (kovra::palette::tools::background);
const juce::Colour padIdle (kovra::palette::window::panel);
const juce::Colour lightText (kovra::palette::text::light);
const juce::Colour mutedText (kovra::palette::text::muted);
const juce::Colour recordText (kovra::palette::tools::mpcRecordText);
const juce::Colour rowLit (juce::Colour (kovra::palette::window::accent).withAlpha ((juce::uint8) 0x4c));
const juce::Colour overlay (juce::Colour (kovra::palette::tools::background).withAlpha ((juce::uint8) 0xcc));
const juce::Colour playhead (juce::Colour (kovra::palette::text::light).withAlpha ((juce::uint8) 0xcc));

// Eight hues 0.125 apart repeat every eight pads, so pad 9 shares pad 1's hue; the double modulo
// keeps negative indices in 0 to 7.
juce::Colour padHue (int index)
{
    return juce::Colour::fromHSV ((float) ((index % 8 + 8) % 8) * 0.125f, 0.58f, 0.92f, 1.0f);
}

void drawCaptureOutline (juce::Graphics& g, juce::Rectangle<int> r)
{
    g.setColour (recordText);
    // Inset by 1 px so the 2 px stroke, centred on the path, stays inside the pad.
    g.drawRoundedRectangle (juce::Rectangle<int> (r.getX() + 1, r.getY() + 1,
                                                  juce::jmax (0, r.getWidth() - 2), juce::jmax (0, r.getHeight() - 2)).toFloat(),
                            5.0f, 2.0f);
}
} // namespace

MpcPanel::MpcPanel (KovraAudioProcessor& p) : processor (p)
{
    setComponentID ("mpc_panel");
    setTooltip ("Click or drag the pads and repeat strip to record slices and repeats independently.");
    setWantsKeyboardFocus (true);

    addAndMakeVisible (closeButton);
    closeButton.setComponentID ("mpc_close");
    closeButton.setTooltip ("Close MPC and finish the current capture.");
    closeButton.setWantsKeyboardFocus (false);
    closeButton.onClick = [this]
    {
        // The capture ends first so its transaction is closed before the window reacts to onClose.
        stopCapture();
        if (onClose)
            onClose();
    };

    setSize (568, 514);
    // The timer only polls the stop conditions; repainting is driven by the vblank callback below.
    startTimer (50);
    frameCallback = std::make_unique<juce::VBlankAttachment> (this, [this]
    {
        // Skipped while hidden, so no processor reads or repaints happen off screen.
        if (isShowing())
            repaintChangedParts();
    });
}

MpcPanel::~MpcPanel()
{
    // Timer and vblank callback go first so neither can call back into a half-destroyed panel;
    // stopCapture then closes any open transaction.
    stopTimer();
    frameCallback.reset();
    stopCapture();
}

bool MpcPanel::isAvailable() const noexcept
{
    return kovra::mpc::isAvailable (processor.triplet.load(), processor.matrixSlices.load());
}

//==============================================================================
void MpcPanel::stopCapture()
{
    // The early return keeps release and endEditTransaction paired with the one
    // beginEditTransaction of a capture.
    if (captureMode == 0)
        return;

    captureHighlight = -1;
    captureMode = 0;
    outsideTarget = false;
    processor.releaseCellCapture();
    processor.endEditTransaction();
    repaint();
}

void MpcPanel::recordAt (juce::Point<int> p)
{
    if (! isAvailable())
    {
        stopCapture();
        return;
    }

    // The target stays the area where the press began; dragging over the other area does not
    // switch mode.
    const auto target = captureMode == 1 ? padArea : stripArea;

    if (! target.contains (p))
    {
        captureHighlight = -1;
        // Outside the target the command is released but the mode stays, so coming back in resumes
        // within the same transaction; outsideTarget tells mouseDrag and the timer not to treat
        // the idle command as a stop.
        outsideTarget = true;
        processor.releaseCellCapture();
        repaint();
        return;
    }

    outsideTarget = false;

    if (captureMode == 1)
    {
        const int i = kovra::mpc::padAt (padArea, p, kovra::mpc::padColumns (processor.triplet.load()));
        captureHighlight = i;
        // Clamped to a valid slice in case the slice count no longer matches the pad grid.
        const int slice = i < 0 ? 0 : juce::jmin (i, processor.matrixSlices.load() - 1);
        processor.captureSlice (slice);
    }
    else
    {
        const int level = kovra::mpc::repeatLevelAt (stripArea, p);
        captureHighlight = level;
        processor.captureRepeat (level);
    }

    repaint();
}

void MpcPanel::setRepeatForAllSteps (int level)
{
    // The right-click fill gets its own transaction, so it is one undo step.
    processor.beginEditTransaction();
    processor.fillCellRepeats (level, kovra::LaneSpan::wholeLane);
    processor.endEditTransaction();
    repaint();
}

//==============================================================================
void MpcPanel::mouseDown (const juce::MouseEvent& e)
{
    // Any running capture ends first, so each press starts a fresh transaction.
    stopCapture();

    if (! isAvailable())
        return;

    // Right-click acts on the strip only; on the pads it does nothing.
    if (e.mods.isRightButtonDown())
    {
        if (stripArea.contains (e.getPosition()))
            setRepeatForAllSteps (kovra::mpc::repeatLevelAt (stripArea, e.getPosition()));
        return;
    }

    if (e.mods.isLeftButtonDown())
        beginCapture (e.getPosition());
}

void MpcPanel::beginCapture (juce::Point<int> p)
{
    if (padArea.contains (p))
        captureMode = 1;
    else if (stripArea.contains (p))
        captureMode = 2;
    else
        return;

    if (isShowing())
        grabKeyboardFocus();

    // Opened before recordAt, which can call stopCapture and close it again if the pads became
    // unavailable.
    processor.beginEditTransaction();
    recordAt (p);
}

void MpcPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (captureMode == 0)
        return;

    // While inside the target the published command must still be a field capture; while outside,
    // the drag keeps recording to catch re-entry.
    if (outsideTarget || kovra::capture::isFieldCapture (processor.captureCommand.load()))
        recordAt (e.getPosition());
    else
        stopCapture(); // someone else cleared the command
}

void MpcPanel::mouseUp (const juce::MouseEvent&)
{
    stopCapture();
}

void MpcPanel::visibilityChanged()
{
    if (! isVisible())
        stopCapture();
}

bool MpcPanel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Only a bare Escape closes; with Shift, Ctrl or Alt it is forwarded like any other key.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        stopCapture();
        if (onClose)
            onClose();
        return true;
    }

    // Any other key ends the capture before being passed on.
    stopCapture();
    return onKeyPress ? onKeyPress (key) : false;
}

//==============================================================================
bool MpcPanel::shouldStopCapture() const
{
    // Stops when the pads are unavailable, the command was cleared while inside the target,
    // playback stopped, or the button is no longer down while showing, which covers a release the
    // panel did not receive.
    return ! isAvailable()
        || (! outsideTarget && ! kovra::capture::isFieldCapture (processor.captureCommand.load()))
        || ! processor.playing.load()
        || (isShowing() && ! isMouseButtonDown());
}

void MpcPanel::timerCallback()
{
    if (captureMode != 0 && shouldStopCapture())
        stopCapture();
}

//==============================================================================
void MpcPanel::resized()
{
    const auto layout = kovra::mpc::layoutFor (getWidth(), getHeight());
    closeButton.setBounds (layout.closeButton);
    padArea = layout.pads;
    stripArea = layout.strip;
}

MpcPanel::Shown MpcPanel::readShown()
{
    Shown s;
    s.state = processor.getWindowState();
    auto& f = s.frame;
    f.triplet = processor.triplet.load();
    f.slices = processor.matrixSlices.load();

    // Unavailable frames keep no markers or lighting, since the overlay covers pads and strip.
    if (! kovra::mpc::isAvailable (f.triplet, f.slices))
        return s;

    // Inclusive: slices pads need slices + 1 boundaries, so 24 pads fill all 25 entries.
    for (int i = 0; i <= f.slices; ++i)
        f.markers[(size_t) i] = processor.getSliceMarker (i);

    // Stopped or without a current step, nothing is lit and the playhead stays -1.
    if (! processor.playing.load() || processor.currentStep.load() < 0)
        return s;

    f.litLevel = processor.currentRepeat.load();
    const int slice = processor.currentSlice.load();

    if (juce::isPositiveAndBelow (slice, f.slices))
    {
        f.litPad = slice;
        if (s.state->activeSample != nullptr)
        {
            const auto pad = kovra::mpc::padBounds (padArea, slice, kovra::mpc::padColumns (f.triplet));
            // Rounded to whole pixels, so a playhead move under half a pixel compares equal and
            // triggers no repaint.
            f.playheadX = juce::roundToInt (kovra::mpc::playheadX (pad, f.markers[(size_t) slice], f.markers[(size_t) slice + 1],
                                                                    processor.portionPhase.load()));
        }
    }

    return s;
}

void MpcPanel::repaintChangedParts()
{
    auto now = readShown();

    // A new window-state pointer can mean a new sample or settings behind every waveform, so the
    // whole panel repaints.
    if (now.state != shown.state)
        repaint();
    else
        for (const auto& part : kovra::mpc::changedParts (shown.frame, now.frame, getLocalBounds(), padArea, stripArea))
            repaint (part);

    // Stored after the repaints are requested, so the next frame compares against what was just
    // asked for.
    shown = std::move (now);
}

void MpcPanel::paint (juce::Graphics& g)
{
    ++paintCount;
    g.fillAll (background);
    paintHeader (g);
    // The active sample and its slot settings come from the processor's window state: no lock.
    const auto state = processor.getWindowState();
    // One snapshot of the state serves every pad, so all waveforms use the same sample and
    // settings.
    paintPads (g, { state->activeSample, state->activeSettings });
    paintStrip (g);
    // Drawn after pads and strip so it dims them.
    if (! isAvailable())
        paintUnavailableOverlay (g);
    paintFooter (g);
}

void MpcPanel::paintHeader (juce::Graphics& g) const
{
    g.setFont (juce::Font (17.0f));
    g.setColour (lightText);
    g.drawText ("MPC", juce::Rectangle<int> (12, 8, 60, 24), juce::Justification::centredLeft, true);

    g.setFont (juce::Font (11.0f));
    g.setColour (captureMode != 0 ? recordText : mutedText);
    g.drawText (kovra::mpc::headerText (captureMode, processor.triplet.load()),
                juce::Rectangle<int> (76, 8, juce::jmax (1, closeButton.getX() - 84), 24),
                juce::Justification::centredLeft, true);
}

void MpcPanel::paintPads (juce::Graphics& g, const std::pair<SamplePtr, FileSettings>& active) const
{
    const bool triplet = processor.triplet.load();
    const bool available = isAvailable();
    const int count = kovra::mpc::padCount (triplet);
    const int columns = kovra::mpc::padColumns (triplet);
    // A pad lights only while playing with a valid step.
    const bool running = available && processor.playing.load() && processor.currentStep.load() >= 0;
    const int litSlice = processor.currentSlice.load();
    const float phase = processor.portionPhase.load();
    const int slices = processor.matrixSlices.load();

    for (int i = 0; i < count; ++i)
    {
        const auto pad = kovra::mpc::padBounds (padArea, i, columns);
        const auto hue = padHue (i);
        const bool lit = running && i == litSlice;

        g.setColour (lit ? hue.withAlpha ((juce::uint8) 0x59) : padIdle);
        g.fillRoundedRectangle (pad.toFloat(), 5.0f);

        if (available && active.first != nullptr)
        {
            paintPadWaveform (g, pad, i, hue, *active.first, active.second);

            // Marker indices are clamped to 0 to slices, matching the boundaries readShown stores.
            const double m = processor.getSliceMarker (juce::jlimit (0, slices, i));
            const double l = processor.getSliceMarker (juce::jlimit (0, slices, i + 1));
            const float x = kovra::mpc::playheadX (pad, m, l, phase);
            // The playhead line shows only on the lit pad and only while the phase lies between
            // its markers.
            if (lit && x >= 0.0f)
            {
                g.setColour (playhead);
                g.drawLine (x, (float) pad.getY() + 3.0f, x, (float) pad.getBottom() - 3.0f, 2.0f);
            }
        }

        g.setFont (juce::Font (18.0f));
        g.setColour (available ? hue : mutedText);
        g.drawText (juce::String (i),
                    juce::Rectangle<int> (pad.getX() + 7, pad.getY() + 7, juce::jmax (0, pad.getWidth() - 14),
                                          juce::jmin (juce::jmax (0, pad.getHeight() - 14), 23)),
                    juce::Justification::topRight, true);

        if (captureMode == 1 && i == captureHighlight)
            drawCaptureOutline (g, pad);
    }
}

void MpcPanel::paintPadWaveform (juce::Graphics& g, juce::Rectangle<int> pad, int index, juce::Colour hue,
                                 const Sample& sample, const FileSettings& settings) const
{
    const int slices = processor.matrixSlices.load();
    const double m = processor.getSliceMarker (juce::jlimit (0, slices, index));
    const double l = processor.getSliceMarker (juce::jlimit (0, slices, index + 1));
    // A 5 px margin on each side; the wave band leaves 20 px above and below for the label and the
    // edge.
    const int columns = juce::jmax (0, pad.getWidth() - 10);
    const int height = juce::jmax (0, pad.getHeight() - 40);
    const double slicesPerBar = processor.getSlicesPerBar();
    const double loopBars = juce::jmax (1, settings.loopBars);
    const float centre = (float) pad.getY() + 20.0f + (float) height / 2.0f;

    g.setColour (hue.withAlpha ((juce::uint8) 0xd9));

    for (int j = 0; j < columns; ++j)
    {
        // The last column lands exactly on the next marker; jmax avoids a division by zero for a
        // single column.
        const double pos = j * (l - m) / juce::jmax (columns - 1, 1) + m;
        const double bars = pos * slices / slicesPerBar + settings.selectedPortion;
        // The position in bars wraps into the loop and scales to an overview index: loopBars 2 and
        // bars 2.5 give fmod 0.5, a quarter of the way through the overview.
        const int k = juce::jlimit (0, Sample::overviewPoints - 1,
                                    (int) (std::fmod (bars, loopBars) / loopBars * Sample::overviewPoints));
        // Amplitude is capped at 1 and scaled to 0.48 of the band, so both halves fit with a
        // little room.
        const float a = juce::jmin (sample.overview[(size_t) k], 1.0f) * (float) height * 0.48f;

        // Columns with no amplitude draw nothing.
        if (2.0f * a > 0.0f)
            g.fillRect (juce::Rectangle<float> ((float) (pad.getX() + 5 + j), centre - a, 1.0f, 2.0f * a));
    }
}

void MpcPanel::paintStrip (juce::Graphics& g) const
{
    const bool triplet = processor.triplet.load();
    const bool available = isAvailable();
    const bool running = available && processor.playing.load() && processor.currentStep.load() >= 0;
    const int litLevel = processor.currentRepeat.load();

    for (int r = 0; r < kovra::mpc::stripRows; ++r)
    {
        // Row 0 at the top stands for level 5, row 5 for level 0.
        const int level = kovra::mpc::maxRepeatLevel - r;
        const auto row = kovra::mpc::stripRowBounds (stripArea, r);

        g.setColour (running && level == litLevel ? rowLit : padIdle);
        g.fillRoundedRectangle (row.toFloat(), 5.0f);

        g.setFont (juce::Font (22.0f));
        g.setColour (available ? lightText : mutedText);
        g.drawText (kovra::mpc::repeatLabel (level, triplet), row, juce::Justification::centred, true);

        if (captureMode == 2 && level == captureHighlight)
            drawCaptureOutline (g, row);
    }
}

void MpcPanel::paintUnavailableOverlay (juce::Graphics& g) const
{
    // Covers both pads and strip with one rectangle and its centred hint.
    const auto area = padArea.getUnion (stripArea);
    g.setColour (overlay);
    g.fillRect (area);
    g.setFont (juce::Font (16.0f));
    g.setColour (lightText);
    g.drawText ("Select " + juce::String (kovra::mpc::padCount (processor.triplet.load())) + " slices in the main window",
                area, juce::Justification::centred, true);
}

void MpcPanel::paintFooter (juce::Graphics& g) const
{
    g.setFont (juce::Font (11.0f));
    g.setColour (mutedText);
    // Placed 8 px under the pad grid, spanning the panel less 12 px each side.
    g.drawText ("Drag to record during PLAY / Right-click repeat: reset pattern",
                juce::Rectangle<int> (12, padArea.getBottom() + 8, getWidth() - 24, 20),
                juce::Justification::centredLeft, true);
}
