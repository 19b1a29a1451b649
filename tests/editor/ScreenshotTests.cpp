/*
 * Shows the main window at 1200 by 830 through WindowRig, writes a screenshot to a file, and loads
 * it back to check its size. It then samples single pixels of the background, the file panel and
 * several buttons. Each pixel is compared with coloursClose against a colour built from the
 * theme's panel colour: brightened, desaturated by buttonFill, or overlaid for the PLAY triangle.
 */
#include "tests/support/WindowRig.h"

#include <gtest/gtest.h>

namespace kovra::test
{
namespace
{
// A theme-drawn button fill: saturation times 0.9 while the button has no keyboard focus.
juce::Colour buttonFill (juce::Colour c)
{
    return c.withMultipliedSaturation (0.9f);
}
} // namespace

TEST (Screenshot, TheMainWindowAt1200By830)
{
    WindowRig rig;
    rig.show (1200, 830);
    rig.tick();
    pumpMessages (100);

    const auto file = rig.writeScreenshot ("main-window-1200x830");
    ASSERT_TRUE (file.existsAsFile());
    // The image is decoded from the written file, so the test checks what was saved to disk and
    // not only what was painted.
    const auto image = juce::ImageFileFormat::loadFrom (file);
    ASSERT_EQ (image.getWidth(), 1200);
    ASSERT_EQ (image.getHeight(), 830);

    struct Point
    {
        const char* what;
        int x, y;
        juce::Colour expected;
    };

    const juce::Colour background (0xff101a27), panel (0xff1a222d);

    // Each point carries a label, and a failure prints the actual and expected colours with alpha,
    // so one run reports every mismatching spot.
    for (const auto& point : std::vector<Point> {
             { "background left of the lanes", 5, 450, background },
             { "background between the lanes and the file column", 924, 450, background },
             { "file list panel", 1170, 700, panel },
             { "\"collect\" button fill", 936, 760, buttonFill (panel.brighter (0.1f)) },
             { "\"Load preset...\" button fill", 376, 36, buttonFill (panel.brighter (0.1f)) },
             { "PLAY button fill", 300, 36, buttonFill (panel) },
             { "PLAY triangle", 331, 36, buttonFill (panel).overlaidWith (juce::Colour (0xff657180)) },
             { "slice-order switch, on", 888, 400, buttonFill (juce::Colour (0xff34755d)) } })
    {
        const auto actual = image.getPixelAt (point.x, point.y);
        EXPECT_TRUE (coloursClose (actual, point.expected)) << point.what << ": " << actual.toDisplayString (true)
                                                            << " expected " << point.expected.toDisplayString (true);
    }
}
} // namespace kovra::test
