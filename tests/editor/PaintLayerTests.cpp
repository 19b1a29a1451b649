#include "editor/logic/PaintGeometry.h"
#include "editor/parts/Palette.h"
#include "tests/support/WindowRig.h"

#include <gtest/gtest.h>

namespace kovra::test
{
namespace
{
using Access = EditorTestAccess;

/** Paints the editor into an image at a physical scale, only within areas when given. */
void paintInto (juce::Image& image, juce::Component& editor, float scale, const juce::RectangleList<int>* areas)
{
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    if (areas != nullptr)
        g.reduceClipRegion (*areas);
    editor.paintEntireComponent (g, true);
}

/** Pixels outside `ignored` whose channels differ by more than the tolerance, and where they lie. */
struct Apart
{
    int count = 0;
    juce::Rectangle<int> where;
};

Apart pixelsApart (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> ignored, int tolerance)
{
    Apart apart;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            if (ignored.contains (x, y))
                continue;
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getGreen() - q.getGreen()) > tolerance
                || std::abs (p.getBlue() - q.getBlue()) > tolerance)
            {
                ++apart.count;
                apart.where = apart.where.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : apart.where.getUnion ({ x, y, 1, 1 });
            }
        }
    return apart;
}

void render (KovraAudioProcessor& p, int samples)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int done = 0; done < samples; done += 256)
        p.processBlock (buffer, midi);
}

class PlayingFrames : public ::testing::TestWithParam<float>
{
};
} // namespace

// A playing window repaints only what moved, over layers painted once. After many such frames
// (steps change, play heads move, the trail grows, fades and goes) the window must look as one
// full paint of the same state without any layer: a play head left behind, a lit step not
// put out, a trail not wiped or a stale layer shows as pixels apart. The scope scrolls with
// the clock between the two paints, so it is left out; the tolerance covers the rounding of
// curves drawn into a layer at other coordinates than into the window.
TEST_P (PlayingFrames, ComposedFromLayersMatchAFullPaintWithoutLayers)
{
    const float scale = GetParam();
    WindowRig rig;
    auto& p = rig.processor;
    ASSERT_EQ (p.loadEmbeddedDemo (juce::File (KOVRA_DEMO_SAMPLES_DIR), true), juce::String());
    p.prepareToPlay (48000.0, 256);
    p.playing.store (true);
    render (p, 12000);
    rig.show (1200, 830);
    rig.tick();

    auto& editor = *rig.editor;
    static_cast<juce::Timer&> (editor).stopTimer();
    auto* recorder = new RepaintRecorder();
    recorder->bounds = editor.getLocalBounds();
    editor.setCachedComponentImage (recorder);

    const int w = juce::roundToInt (1200 * scale), h = juce::roundToInt (830 * scale);
    juce::Image frame (juce::Image::RGB, w, h, true);
    paintInto (frame, editor, scale, nullptr);

    double seconds = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    double dirty = 0.0;
    const int frames = 45;
    const int firstStep = p.currentStep.load();

    for (int i = 0; i < frames; ++i)
    {
        render (p, 800);
        recorder->areas.clear();
        seconds += 1.0 / 60.0;
        Access::animateFrame (editor, seconds);
        paintInto (frame, editor, scale, &recorder->areas);

        for (const auto& area : recorder->areas)
            dirty += (double) area.getWidth() * area.getHeight();
    }

    ASSERT_NE (p.currentStep.load(), firstStep) << "the frames must cross steps";
    EXPECT_LE (dirty / frames / (1200.0 * 830.0), 0.15) << "a playing frame repaints at most 15 % of the window";

    // The trail fades with the clock: once it has gone, two more frames must have wiped it, and
    // the comparison no longer depends on when each paint ran.
    juce::Thread::sleep (520);
    for (int i = 0; i < 2; ++i)
    {
        recorder->areas.clear();
        seconds += 1.0 / 60.0;
        Access::animateFrame (editor, seconds);
        paintInto (frame, editor, scale, &recorder->areas);
    }

    Access::setLayersEnabled (editor, false);
    juce::Image reference (juce::Image::RGB, w, h, true);
    paintInto (reference, editor, scale, nullptr);
    editor.setCachedComponentImage (nullptr);

    for (const auto& [name, image] : { std::pair { "frames", &frame }, std::pair { "reference", &reference } })
    {
        const auto file = screenshotFolder().getChildFile ("paint-layers-" + juce::String (name) + "-x" + juce::String (scale, 1) + ".png");
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (*image, stream);
    }
    const auto scope = (kovra::paint::scopeArea (Access::waveformArea (editor)).toFloat() * scale).getSmallestIntegerContainer();
    const auto apart = pixelsApart (frame, reference, scope, 12);
    EXPECT_EQ (apart.count, 0) << "within " << apart.where.toString();
}

INSTANTIATE_TEST_SUITE_P (Scales, PlayingFrames, ::testing::Values (1.0f, 2.0f));

// The layers are painted once and then only blitted: idle paints render nothing, a changed
// lane renders its two step-lane layers again, and a display at scale 2 renders each once.
TEST (PaintLayers, RenderOnceUntilTheirKeyChangesAndOnceAtDoubleScale)
{
    WindowRig rig;
    rig.show (1200, 830);
    rig.tick();
    auto& editor = *rig.editor;
    const auto all = editor.getLocalBounds();

    editor.createComponentSnapshot (all, true, 1.0f);
    const int renders = Access::layerRenders (editor);
    EXPECT_GE (renders, Access::layerCount);

    editor.createComponentSnapshot (all, true, 1.0f);
    EXPECT_EQ (Access::layerRenders (editor), renders);

    rig.processor.setMatrixCell (0, 3, 2);
    editor.createComponentSnapshot (all, true, 1.0f);
    EXPECT_EQ (Access::layerRenders (editor), renders + 2) << "the slice-order and repeat lanes";

    editor.createComponentSnapshot (all, true, 2.0f);
    editor.createComponentSnapshot (all, true, 2.0f);
    EXPECT_EQ (Access::layerRenders (editor), renders + 2 + Access::layerCount);
}

// The connector to the edited file's row is filled from a stroke outline kept between paints.
// With another row edited, a paint shows the connector to that row, as one with a fresh outline
// (made anew for a new scale) does, and no outline of the last.
TEST (PaintLayers, AConnectorToAnotherRowIsPaintedWhereItNowRuns)
{
    WindowRig rig;
    ASSERT_EQ (rig.processor.loadEmbeddedDemo (juce::File (KOVRA_DEMO_SAMPLES_DIR), true), juce::String());
    rig.show (1200, 830);
    rig.tick();
    auto& editor = *rig.editor;
    const auto all = editor.getLocalBounds();
    const auto before = editor.createComponentSnapshot (all, true, 2.0f);

    rig.processor.editedSlot.store (4);
    rig.tick();
    const auto moved = editor.createComponentSnapshot (all, true, 2.0f);
    editor.createComponentSnapshot (all, true, 1.0f);
    const auto fresh = editor.createComponentSnapshot (all, true, 2.0f);

    const auto scope = (kovra::paint::scopeArea (Access::waveformArea (editor)).toFloat() * 2.0f).getSmallestIntegerContainer();
    EXPECT_GT (pixelsApart (moved, before, scope, 0).count, 0);
    const auto apart = pixelsApart (moved, fresh, scope, 0);
    EXPECT_EQ (apart.count, 0) << "within " << apart.where.toString();
}

namespace
{
/** A square of one colour, which it repaints only in part when told to. */
struct Swatch : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    juce::Colour colour { juce::Colours::orange };
};

/** A window with a button and a swatch on its plain background, both kept in a control layer. */
struct ButtonWindow : juce::Component
{
    ButtonWindow()
    {
        button.setBounds (13, 7, 90, 24);
        swatch.setBounds (106, 9, 10, 10);
        for (auto* control : { (juce::Component*) &button, (juce::Component*) &swatch })
        {
            addAndMakeVisible (control);
            layer.add (*control);
        }
        setSize (120, 40);
    }

    void paint (juce::Graphics& g) override
    {
        const juce::Graphics::ScopedSaveState state (g);
        layer.excludeFrom (g);
        g.fillAll (juce::Colour (kovra::palette::window::background));
    }

    ControlLayer layer { *this };
    juce::TextButton button { "random" };
    Swatch swatch;
};

int pixelsDiffering (const juce::Image& a, const juce::Image& b)
{
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return differing;
}
} // namespace

// A control kept in the layer shows exactly the pixels it paints straight into the window: from
// its image at a whole-number scale, painted directly at any other. It is painted into the
// image once, and again only after it repaints; a hidden one leaves the plain background.
TEST (ControlLayer, ShowsTheControlsOwnPixelsAndPaintsItAgainOnlyAfterARepaint)
{
    ButtonWindow window;
    const auto all = window.getLocalBounds();
    const auto paintedAt = [&] (float scale, bool cached)
    {
        window.layer.setEnabled (cached);
        return window.createComponentSnapshot (all, true, scale);
    };

    for (const float scale : { 1.0f, 2.0f, 1.5f })
    {
        const auto direct = paintedAt (scale, false);
        const int renders = window.layer.getRenderCount();
        const auto cached = paintedAt (scale, true);
        const auto again = window.createComponentSnapshot (all, true, scale);

        EXPECT_EQ (window.layer.getRenderCount() - renders, scale == 1.5f ? 0 : 2) << "scale " << scale;
        EXPECT_EQ (pixelsDiffering (cached, direct), 0) << "scale " << scale;
        EXPECT_EQ (pixelsDiffering (again, direct), 0) << "scale " << scale;
    }

    const auto before = paintedAt (2.0f, true);
    window.button.setButtonText ("reset");
    const int renders = window.layer.getRenderCount();
    const auto renamed = window.createComponentSnapshot (all, true, 2.0f);
    EXPECT_EQ (window.layer.getRenderCount(), renders + 1);
    EXPECT_GT (pixelsDiffering (renamed, before), 0);
    EXPECT_EQ (pixelsDiffering (renamed, paintedAt (2.0f, false)), 0);

    // A repaint of part of a control paints all of it again.
    paintedAt (2.0f, true);
    window.swatch.colour = juce::Colours::teal;
    window.swatch.repaint (0, 0, 2, 2);
    const auto recoloured = window.createComponentSnapshot (all, true, 2.0f);
    EXPECT_EQ (pixelsDiffering (recoloured, paintedAt (2.0f, false)), 0);

    window.button.setVisible (false);
    window.swatch.setVisible (false);
    const auto hidden = paintedAt (2.0f, true);
    juce::Image plain (hidden.getFormat(), hidden.getWidth(), hidden.getHeight(), true);
    plain.clear (plain.getBounds(), juce::Colour (kovra::palette::window::background));
    EXPECT_EQ (pixelsDiffering (hidden, plain), 0);
}
} // namespace kovra::test
