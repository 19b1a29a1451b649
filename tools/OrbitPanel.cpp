/*
 * Edits the Ringtracer file timeline in two ways: a step grid where the mouse paints which file
 * plays on each step, and a circle where dragging a ball records the file choice. A left press
 * starts either a grid drawing, which edits a lane snapshot and applies it on every point, or a
 * circle recording, which sends the ball to the processor's cursor. Both open one edit transaction
 * that stopRecording closes, on mouse release, on a 50 ms timer that catches a missed release, or
 * when the bar count changes. A vblank callback moves the ball along the processor's trajectory,
 * keeps a trail limited by age, and repaints only the parts whose shown state differs from the
 * last frame. A popup Settings component edits file count, ball radius and trail duration.
 */
#include "tools/OrbitPanel.h"

#include "editor/parts/Controls.h"
#include "editor/parts/Palette.h"
#include "engine/Grid.h"
#include "engine/KovraAudioProcessor.h"

#include <cmath>

namespace
{
// Built once from the palette values and shared by every paint method below.
const juce::Colour background (kovra::palette::tools::background);
const juce::Colour recordRed (kovra::palette::tools::orbitRecording);
const juce::Colour statusText (kovra::palette::tools::orbitStatus);
const juce::Colour barCell (kovra::palette::tools::orbitBarCell);
const juce::Colour stepCell (kovra::palette::tools::orbitStepCell);
const juce::Colour circleLines (kovra::palette::tools::orbitCircleLines);
const juce::Colour idleOutline (kovra::palette::tools::orbitIdleOutline);

/** The settings popup: file count, ball radius and trail duration, each slider move one edit. */
class Settings : public juce::Component
{
public:
    // Each row starts from the value the processor holds now and writes back through its own
    // setter.
    explicit Settings (KovraAudioProcessor& p) : processor (p)
    {
        const int fileCount = processor.getDisplayedFileCount();
        // The Files row runs from 2 to 16 in whole steps, so its value converts to int without
        // loss.
        addRow (0, "Files", 2.0, 16.0, 1.0, fileCount, "Number of files displayed around the circle.",
                [this] (double v) { processor.setRingtracerCount ((int) v); });
        addRow (1, "Ball radius", 0.04, 0.4, 0.01, processor.ringtracerRadius.load(), "Radius of the recording ball.",
                [this] (double v) { processor.setRingtracerRadius ((float) v); });
        addRow (2, "Trail (seconds)", 0.1, 2.0, 0.01, processor.ringtracerTrail.load(), "Visible trail duration in seconds.",
                [this] (double v) { processor.setRingtracerTrail ((float) v); });
        // Three rows at a 52-pixel pitch fit the height: the last slider spans 132 to 158 of 170.
        setSize (310, 170);
    }

    void resized() override
    {
        // Row i puts its label at y = 8 + 52i and its slider 20 pixels lower; for row 2 that is
        // 112 and 132.
        for (int i = 0; i < 3; ++i)
        {
            labels[(size_t) i].setBounds (8, 8 + 52 * i, 130, 20);
            sliders[(size_t) i].setBounds (8, 28 + 52 * i, getWidth() - 20, 26);
        }
    }

private:
    // i indexes the two fixed arrays of three, so it must lie in 0 to 2.
    void addRow (int i, const juce::String& text, double low, double high, double step, double initial,
                 const juce::String& tooltip, std::function<void (double)> write)
    {
        auto& label = labels[(size_t) i];
        auto& slider = sliders[(size_t) i];

        addAndMakeVisible (label);
        label.setText (text, juce::dontSendNotification);

        addAndMakeVisible (slider);
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 24);
        slider.setRange (low, high, step);
        kovra::readTypedNumbers (slider);
        label.setTooltip (tooltip);
        slider.setTooltip (tooltip);

        // Set before the handlers exist, so the handler runs once after opening and stores
        // the value as the slider snapped it: a count below the files in use is raised.
        slider.setValue (initial, juce::sendNotificationAsync);

        // A drag brackets its changes in an outer transaction, and every change still opens and
        // closes its own, so a click or a typed value without a drag is wrapped too.
        slider.onDragStart = [this] { processor.beginEditTransaction(); };
        slider.onDragEnd = [this] { processor.endEditTransaction(); };
        // The slider is captured by reference; it lives in the member array as long as this
        // component.
        slider.onValueChange = [this, &slider, write = std::move (write)]
        {
            processor.beginEditTransaction();
            write (slider.getValue());
            processor.endEditTransaction();
        };
    }

    KovraAudioProcessor& processor;
    std::array<juce::Label, 3> labels;
    std::array<juce::Slider, 3> sliders;
};
} // namespace

OrbitPanel::OrbitPanel (KovraAudioProcessor& p) : processor (p)
{
    setComponentID ("ringtracer_panel");
    setTooltip ("Drag in the circle to record file selection; draw in the grid to edit the file timeline.");
    // The panel, not a button, takes the keys: a Return on "Clear" would wipe the file lane.
    setWantsKeyboardFocus (true);
    clearButton.setTooltip ("Clear the Ringtracer pattern.");
    setupButton.setTooltip ("Set file count, ball radius and trail duration.");
    clearButton.setWantsKeyboardFocus (false);
    setupButton.setWantsKeyboardFocus (false);
    addAndMakeVisible (clearButton);
    addAndMakeVisible (setupButton);
    clearButton.onClick = [this] { clearPattern(); };
    setupButton.onClick = [this] { showSetup(); };

    // Before any layout the panel is 520 by 650.
    setSize (520, 650);
    // Polls for a release or a lane change that the mouse callbacks did not report.
    startTimer (50);
    // Runs updateTrail once per display refresh while the panel is attached.
    frameCallback = std::make_unique<juce::VBlankAttachment> (this, [this] { updateTrail(); });
}

// Both callbacks stop before the teardown, so neither runs on a half-destroyed panel;
// stopRecording then closes any open transaction and hides the cursor.
OrbitPanel::~OrbitPanel()
{
    stopTimer();
    frameCallback.reset();
    stopRecording();
}

float OrbitPanel::fileCatchRadius() const noexcept
{
    return kovra::circle::catchRadius (processor.getDisplayedFileCount());
}

//==============================================================================
void OrbitPanel::stopRecording()
{
    // Returning when idle lets mouseUp, the timer, a new gesture and the destructor all call this
    // without ending a transaction that was never begun.
    if (! recording && ! drawing)
        return;

    recording = false;
    drawing = false;
    // Reset so the next drawing does not interpolate from a step of an earlier one.
    lastDrawnStep = -1;
    processor.hideRingtracerCursor();
    processor.endEditTransaction();
}

// Right press in the grid fills a lane; left press draws in the grid or records in the circle. The
// grid is tested first, so it wins where the two areas overlap.
void OrbitPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;

    if (e.mods.isRightButtonDown())
    {
        if (gridArea.contains (p))
            fillWholeLane (p);
        return;
    }

    if (! e.mods.isLeftButtonDown())
        return;

    if (gridArea.contains (p))
        beginGridDrawing (p);
    else if (circleArea.contains (p))
        beginCircleRecording (p);
}

// Ending the running gesture first keeps transactions from nesting. The snapshot is taken once;
// each later point edits it and applies it whole.
void OrbitPanel::beginGridDrawing (juce::Point<float> p)
{
    stopRecording();
    processor.beginEditTransaction();
    drawing = true;
    trail.clear();
    snapshot = processor.takeLaneSnapshot();
    lastDrawnStep = -1;
    drawGridAt (p);
}

// The active slot is clamped to the displayed files: slot 12 with 8 files becomes 7, and -1
// becomes 0.
void OrbitPanel::beginCircleRecording (juce::Point<float> p)
{
    // A second press without a release (another pointer) must not open a nested transaction.
    stopRecording();
    processor.beginEditTransaction();
    recording = true;
    trail.clear();
    // The timer ends the recording if this flag is switched off again elsewhere.
    processor.setFileSequenceEnabled (true);
    currentFile = juce::jlimit (0, processor.getDisplayedFileCount() - 1, processor.activeSlot.load());
    trackCircleAt (p);
}

// A whole-lane fill is one complete gesture, so its transaction opens and closes here.
void OrbitPanel::fillWholeLane (juce::Point<float> p)
{
    stopRecording();
    processor.beginEditTransaction();
    trail.clear();

    auto whole = processor.takeLaneSnapshot();
    const int row = kovra::orbit::gridRowAt (gridArea, p.y, whole.fileCount);
    // Every step of the lane is set: with 16 steps per bar and 4 bars, 64 entries.
    for (int i = 0; i < whole.stepsPerBar * whole.bars; ++i)
    {
        whole.editedSteps[(size_t) i] = row;
        whole.takenSteps[(size_t) i] = -1; // every step counts as changed
    }
    processor.applyLaneSnapshot (whole);

    processor.endEditTransaction();
    // Moves the ball to the start of the trajectory so it shows the new lane at once.
    ballPosition = processor.getTrajectoryPoint (0.0f);
    repaint();
}

// A drag goes to whichever gesture the press started, even once the pointer leaves that area.
void OrbitPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (drawing)
        drawGridAt (e.position);
    else if (recording)
        trackCircleAt (e.position);
}

void OrbitPanel::mouseUp (const juce::MouseEvent&)
{
    stopRecording();
}

// Without a handler the key is reported unhandled, so it passes on to the parent.
bool OrbitPanel::keyPressed (const juce::KeyPress& key)
{
    return onKeyPress ? onKeyPress (key) : false;
}

//==============================================================================
void OrbitPanel::drawGridAt (juce::Point<float> p)
{
    // A changed bar count means the snapshot's step count no longer matches the grid, so the
    // drawing ends instead of writing with the old length.
    if (processor.workspaceBars.load() != snapshot.bars)
    {
        stopRecording();
        return;
    }

    if (! gridArea.contains (p))
    {
        lastDrawnStep = -1; // the next point inside starts a new run
        return;
    }

    const int steps = snapshot.bars * snapshot.stepsPerBar;
    const int s = kovra::orbit::gridStepAt (gridArea, p.x, steps);
    const int m = kovra::orbit::gridRowAt (gridArea, p.y, snapshot.fileCount);

    // Fills the steps skipped by a fast drag: from step 3 on row 1 to step 7 on row 5, steps 4, 5
    // and 6 get interpolated rows. direction is -1 when moving left.
    if (lastDrawnStep >= 0 && s != lastDrawnStep)
    {
        const int direction = s > lastDrawnStep ? 1 : -1;
        for (int k = lastDrawnStep + direction; k != s; k += direction)
            snapshot.editedSteps[(size_t) k] = kovra::orbit::interpolatedRow (k, lastDrawnStep, lastDrawnRow, s, m);
    }

    snapshot.editedSteps[(size_t) s] = m;
    processor.applyLaneSnapshot (snapshot);
    lastDrawnStep = s;
    lastDrawnRow = m;

    // While the processor publishes a negative phase, the ball follows the drawn step instead:
    // step 5 of 32 gives (5 + 0.5) / 32 = 0.171875.
    if (processor.ringtracerPhase.load() < 0.0f)
        ballPosition = processor.getTrajectoryPoint (((float) s + 0.5f) / (float) steps);

    repaint();
}

// The reach passed to chooseFile is the marker catch radius widened by the ball radius, and the
// previous file is passed in with it.
void OrbitPanel::trackCircleAt (juce::Point<float> p)
{
    ballPosition = kovra::orbit::ballFromPoint (circleArea, p);

    const int fileCount = processor.getDisplayedFileCount();
    currentFile = kovra::orbit::chooseFile (ballPosition, currentFile, fileCount,
                                            kovra::circle::catchRadius (fileCount) + processor.ringtracerRadius.load());
    processor.setRingtracerCursor (ballPosition.x, ballPosition.y, currentFile);
    repaint();
}

//==============================================================================
void OrbitPanel::timerCallback()
{
    // A release counts only while the panel is shown; a button no longer down then ends a gesture
    // whose mouseUp never arrived.
    const bool released = isShowing() && ! isMouseButtonDown();

    // A recording also ends when the processor's file sequence has been turned off.
    if (recording && (! processor.fileSequenceEnabled.load() || released))
        stopRecording();

    if (drawing && (processor.workspaceBars.load() != snapshot.bars || released))
        stopRecording();
}

// Skipped while hidden, so no trail grows and nothing repaints off screen.
void OrbitPanel::updateTrail()
{
    if (! isShowing())
        return;

    const float phase = processor.ringtracerPhase.load();
    // During playback the ball follows the trajectory, except while the user records it.
    if (! recording && phase >= 0.0f)
        ballPosition = processor.getTrajectoryPoint (phase);

    const double now = juce::Time::getMillisecondCounterHiRes();
    // Points are added only while the ball moves; an idle ball adds none, the trail drains and the
    // repaints stop.
    if (recording || phase >= 0.0f)
        trail.push_back ({ ballPosition.x, ballPosition.y, now, recording });

    // Points are appended in time order, so everything before the first young enough point is
    // older: with a 0.5 s trail, points over 500 ms old go.
    const double keepMs = processor.ringtracerTrail.load() * 1000.0;
    const auto firstKept = std::find_if (trail.begin(), trail.end(), [&] (const TrailPoint& t) { return now - t.timeMs <= keepMs; });
    trail.erase (trail.begin(), firstKept);

    repaintChangedParts();
}

// Gathers everything the painters show, for repaintChangedParts to compare with the previous
// frame.
OrbitPanel::Shown OrbitPanel::readShown() const
{
    Shown s;
    s.state = processor.getWindowState();
    auto& f = s.frame;
    f.triplet = processor.triplet.load();
    f.bars = processor.workspaceBars.load();
    f.fileCount = processor.getDisplayedFileCount();
    f.drawing = drawing;
    f.recording = recording;

    const int steps = kovra::grid::fileStepsPerBar (f.triplet) * f.bars;
    for (int j = 0; j < steps; ++j)
        f.steps[(size_t) j] = processor.fileSteps[(size_t) j].load();

    const float phase = processor.ringtracerPhase.load();
    // The same column the grid highlights: 32 steps at phase 0.5 give column 16; a negative phase
    // gives -1.
    f.playColumn = phase >= 0.0f ? (int) ((float) steps * phase) : -1;
    f.ball = ballPosition;
    f.ballRadius = processor.ringtracerRadius.load();
    f.activeSlot = processor.activeSlot.load();
    f.loaded = processor.loadedSlotsMask.load();
    // True only with at least two points, the fewest that paintTrail draws a segment from.
    f.trail = trail.size() > 1;
    return s;
}

void OrbitPanel::repaintChangedParts()
{
    auto now = readShown();

    // Compares the shared pointers, not their contents: any newly published window state repaints
    // the whole panel.
    if (now.state != shown.state)
        repaint();
    else
        for (const auto& part : kovra::orbit::changedParts (shown.frame, now.frame, getLocalBounds(), gridArea, circleArea))
            repaint (part);

    // Stored so the next frame compares against what was just requested.
    shown = std::move (now);
}

// Clearing is one undo step, and any running gesture is closed before it.
void OrbitPanel::clearPattern()
{
    stopRecording();
    processor.beginEditTransaction();
    processor.clearFileTrajectory();
    processor.endEditTransaction();
    trail.clear();
    repaint();
}

void OrbitPanel::showSetup()
{
    stopRecording();
    auto settings = std::make_unique<Settings> (processor);
    // Held before ownership moves to the call-out box, which keeps the content alive while it is
    // open.
    auto& content = *settings;
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (settings), setupButton.getBounds(), this);
    // The click that closes the box only closes it: passed on, a click on "Clear" would clear the lane.
    box.setDismissalMouseClicksAreAlwaysConsumed (true);

    // The framework places the box inside this panel but never shrinks it, so in a narrow window
    // its right side, text boxes included, would lie outside the window where no click reaches.
    const auto reach = box.getBounds().getUnion (getLocalBounds());
    // With the panel 312 wide and the box reaching to 360, tooWide is 48 and the 310-wide content
    // shrinks to 262.
    const int tooWide = reach.getWidth() - getWidth(), tooTall = reach.getHeight() - getHeight();
    if (tooWide > 0 || tooTall > 0)
        content.setSize (content.getWidth() - tooWide, content.getHeight() - tooTall);
}

//==============================================================================
void OrbitPanel::resized()
{
    // The hit tests and painters read gridArea and circleArea, so they are set here from the size.
    const auto layout = kovra::orbit::layoutFor ((float) getWidth(), (float) getHeight());
    clearButton.setBounds (layout.clearButton);
    setupButton.setBounds (layout.setupButton);
    gridArea = layout.grid;
    circleArea = layout.circle;
}

void OrbitPanel::paint (juce::Graphics& g)
{
    ++paintCount;
    const int fileCount = processor.getDisplayedFileCount();

    // The colours come from the processor's window state, read once and without a lock.
    const auto state = processor.getWindowState();
    // Only the first fileCount entries are filled; the painters read no further.
    SlotColours colours;
    for (int i = 0; i < fileCount; ++i)
        colours[(size_t) i] = state->colourOf (i);

    // Painted back to front: the trail lies over the markers and the ball over the trail.
    g.fillAll (background);
    paintStatus (g);
    paintGrid (g, colours, fileCount);
    paintCircle (g);
    paintMarkers (g, colours, fileCount);
    paintTrail (g, juce::Time::getMillisecondCounterHiRes());
    paintBall (g);
    paintFooter (g);
}

void OrbitPanel::paintStatus (juce::Graphics& g) const
{
    g.setFont (juce::Font (12.0f));
    g.setColour (recording ? recordRed : statusText);
    g.drawText (kovra::orbit::statusText (drawing, recording, processor.triplet.load(), processor.workspaceBars.load()),
                juce::Rectangle<int> (14, 42, getWidth() - 28, 20), juce::Justification::centredLeft, true);
}

void OrbitPanel::paintGrid (juce::Graphics& g, const SlotColours& colours, int fileCount) const
{
    const int spb = kovra::grid::fileStepsPerBar (processor.triplet.load());
    const int steps = spb * processor.workspaceBars.load();
    const float left = gridArea.getX();
    const float top = gridArea.getY();
    // Cell width and height: a 480-pixel grid of 64 steps gives 7.5-pixel columns.
    const float t = gridArea.getWidth() / (float) steps;
    const float u = gridArea.getHeight() / (float) fileCount;

    g.setColour (barCell);
    // Each bar's first column gets a band in the bar colour.
    for (int v = 0; v < steps; v += spb)
        g.fillRect (juce::Rectangle<float> (left + (float) v * t, top, t, gridArea.getHeight()));

    // Rows are labelled at a spacing from rowLabelSpacing, with the font capped at 11 points.
    const int every = kovra::orbit::rowLabelSpacing (u);
    g.setFont (juce::Font (juce::jmin ((float) every * u, 11.0f)));
    for (int i = 0; i < fileCount; i += every)
    {
        g.setColour (colours[(size_t) i]);
        g.drawText (juce::String (i), juce::Rectangle<float> (8.0f, ((float) i + 0.5f) * u + top - 6.0f, 24.0f, 12.0f),
                    juce::Justification::centred, true);
    }

    // In each column the row matching the step's file gets its colour; a file value outside the
    // rows colours no cell.
    for (int j = 0; j < steps; ++j)
    {
        const int file = processor.fileSteps[(size_t) j].load();
        for (int i = 0; i < fileCount; ++i)
        {
            g.setColour (file == i ? colours[(size_t) i].withAlpha ((juce::uint8) 0xd9) : (j % spb == 0 ? barCell : stepCell));
            g.fillRect (juce::Rectangle<float> (left + (float) j * t + 1.0f, top + (float) i * u + 1.0f, t - 2.0f, u - 2.0f));
        }
    }

    const float phase = processor.ringtracerPhase.load();
    // A translucent white band marks the play column, computed as in readShown.
    if (phase >= 0.0f)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x38));
        g.fillRect (juce::Rectangle<float> (left + (float) (int) ((float) steps * phase) * t, top, t, gridArea.getHeight()));
    }

    // Grid lines are cut in the background colour over the cells, rounded so each lands on a whole
    // pixel.
    g.setColour (background);
    for (int i = 0; i <= fileCount; ++i)
        g.fillRect (juce::Rectangle<float> (left, std::round (top + (float) i * u), gridArea.getWidth(), 1.0f));
    for (int j = 0; j <= steps; ++j)
        g.fillRect (juce::Rectangle<float> (std::round (left + (float) j * t), top, 1.0f, gridArea.getHeight()));
}

// The circle outline and its two diameters crossing at the centre.
void OrbitPanel::paintCircle (juce::Graphics& g) const
{
    const auto centre = circleArea.getCentre();
    g.setColour (circleLines);
    g.drawEllipse (circleArea, 1.0f);
    g.drawLine (centre.x, circleArea.getY(), centre.x, circleArea.getBottom());
    g.drawLine (circleArea.getX(), centre.y, circleArea.getRight(), centre.y);
}

void OrbitPanel::paintMarkers (juce::Graphics& g, const SlotColours& colours, int fileCount) const
{
    // The catch radius is a fraction of the circle radius: a 300-pixel circle has r = 150, and a
    // catch radius of 0.1 gives h = 15.
    const float r = circleArea.getWidth() * 0.5f;
    const float h = kovra::circle::catchRadius (fileCount) * r;
    const auto loaded = processor.loadedSlotsMask.load();
    const int active = processor.activeSlot.load();

    for (int i = 0; i < fileCount; ++i)
    {
        const auto centre = kovra::orbit::pointOnCircle (circleArea, kovra::circle::markerPoint (i, fileCount));
        const juce::Rectangle<float> q (centre.x - h, centre.y - h, 2.0f * h, 2.0f * h);
        // The loaded mask is tested for slots 0 to 15 only, which also keeps the shift within its
        // 32 bits.
        const bool hasSample = i <= 15 && (loaded & (1u << i)) != 0;
        const auto colour = colours[(size_t) i].withAlpha ((juce::uint8) (hasSample ? 0xff : 0x40));
        juce::Colour text = colour;

        g.setColour (colour);
        // The active slot is filled, with its number in the background colour; the others are
        // rings.
        if (i == active)
        {
            g.fillEllipse (q);
            text = background;
        }
        else
        {
            g.drawEllipse (q, 3.0f);
        }

        g.setColour (text);
        // The label size follows h, kept between 12 and 25 points.
        g.setFont (juce::Font (juce::jlimit (12.0f, 25.0f, h)));
        g.drawText (juce::String (i), q, juce::Justification::centred, true);

        // A slot without a sample is struck through diagonally.
        if (! hasSample)
            g.drawLine (q.getX(), q.getBottom(), q.getRight(), q.getY(), 1.0f);
    }
}

// Each segment takes its alpha from the age of its newer point: with a 1000 ms span and an age of
// 250 ms, (1 - 0.25) * 0.6 = 0.45, alpha 115.
void OrbitPanel::paintTrail (juce::Graphics& g, double now) const
{
    const double spanMs = processor.ringtracerTrail.load() * 1000.0;

    for (size_t n = 1; n < trail.size(); ++n)
    {
        const auto& q = trail[n - 1];
        const auto& p = trail[n];
        const float e = juce::jlimit (0.0f, 0.6f, (float) ((1.0 - (now - p.timeMs) / spanMs) * 0.6));
        g.setColour ((p.recording ? recordRed : idleOutline).withAlpha ((juce::uint8) juce::roundToInt (e * 255.0f)));
        g.drawLine (juce::Line<float> (kovra::orbit::pointOnCircle (circleArea, { q.x, q.y }),
                                       kovra::orbit::pointOnCircle (circleArea, { p.x, p.y })),
                    2.5f);
    }
}

// The ball radius is a fraction of the circle radius: 0.1 on a 300-pixel circle gives 15 pixels.
void OrbitPanel::paintBall (juce::Graphics& g) const
{
    const auto centre = kovra::orbit::pointOnCircle (circleArea, ballPosition);
    const float f = processor.ringtracerRadius.load() * circleArea.getWidth() * 0.5f;
    const auto outline = recording ? recordRed : idleOutline;
    // Both fills keep the idle fill's alpha, so the red centre dot stays visible while recording.
    const auto fill = (recording ? recordRed : juce::Colours::white).withAlpha ((juce::uint8) 0x1a);

    g.setColour (fill);
    g.fillEllipse (centre.x - f, centre.y - f, 2.0f * f, 2.0f * f);
    g.setColour (outline);
    g.drawEllipse (centre.x - f, centre.y - f, 2.0f * f, 2.0f * f, 2.0f);
    // A 6-pixel dot in the outline colour marks the centre.
    g.fillEllipse (centre.x - 3.0f, centre.y - 3.0f, 6.0f, 6.0f);
}

// A fixed usage hint along the bottom edge.
void OrbitPanel::paintFooter (juce::Graphics& g) const
{
    g.setFont (juce::Font (11.0f));
    g.setColour (statusText);
    g.drawText ("Grid: draw steps / Circle: hold to record / Release: loop",
                juce::Rectangle<int> (8, getHeight() - 24, getWidth() - 16, 18), juce::Justification::centred, true);
}
