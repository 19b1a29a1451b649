#include "editor/parts/Theme.h"
#include "tests/editor/PopupRig.h"

#include <gtest/gtest.h>

using namespace kovra::test;
using Access = EditorTestAccess;

namespace
{
/** The popup's own sliders (not those inside its colour selector), in child order. */
std::vector<juce::Slider*> popupSliders (juce::Component& popup)
{
    std::vector<juce::Slider*> sliders;
    for (auto* child : popup.getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && slider->isHorizontal())
            sliders.push_back (slider);
    return sliders;
}

/** The centre line of a slider's track in popup coordinates: from where the track starts to
    where it ends, as the slider lays it out. */
struct TrackLine
{
    int y, start, end;
};

void writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = screenshotFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

TrackLine trackLine (juce::Component& popup, juce::Slider& slider)
{
    const auto bounds = popup.getLocalArea (&slider, slider.getLookAndFeel().getSliderLayout (slider).sliderBounds);
    return { bounds.getY() + bounds.getHeight() / 2, bounds.getX(), bounds.getRight() };
}
} // namespace

// A popup slider's fill is the accent over its track, readable as the main window's sliders
// are; each popup's screenshot is written for the eye as well.
TEST (PopupLook, EverySliderFillIsTheAccentAgainstItsTrack)
{
    EditorRig r;

    struct Popup
    {
        const char* name;
        std::function<juce::Component*()> open;
    };
    const Popup popups[] = {
        { "kick", [&r]() -> juce::Component* { Access::showKickPopup (r.editor()); pumpMessages (20); return findInside<KickPopup> (r.editor()); } },
        { "envelope", [&r]() -> juce::Component* { Access::showEnvelopePopup (r.editor()); pumpMessages (20); return findInside<EnvelopePopup> (r.editor()); } },
        { "metronome", [&r]() -> juce::Component* { Access::showMetronomePopup (r.editor()); pumpMessages (20); return findInside<VolumePopup> (r.editor()); } },
        { "file", [&r]() -> juce::Component* { Access::openFilePopup (r.editor(), 0); pumpMessages (20); return findInside<FilePopup> (r.editor()); } },
    };

    const auto track = kovra::Theme::sliderTrackColour();
    const auto fill = track.overlaidWith (kovra::Theme::sliderFillColour());

    for (const auto& popup : popups)
    {
        SCOPED_TRACE (popup.name);
        auto* c = popup.open();
        ASSERT_NE (c, nullptr);
        const auto sliders = popupSliders (*c);
        ASSERT_FALSE (sliders.empty());

        // Three quarters along, so that the fill (from the start, or from the centre on a
        // pitch slider) and the bare track both show.
        for (auto* slider : sliders)
            slider->setValue (slider->proportionOfLengthToValue (0.75), juce::dontSendNotification);

        // The call-out box as the user sees it, with its background; pixels read in the popup's place.
        auto* box = c->findParentComponentOfClass<juce::CallOutBox>();
        ASSERT_NE (box, nullptr);
        const auto boxShot = box->createComponentSnapshot (box->getLocalBounds());
        writePng (boxShot, juce::String ("popup-") + popup.name);
        const auto shot = boxShot.getClippedImage (box->getLocalArea (c, c->getLocalBounds()));

        for (auto* slider : sliders)
        {
            SCOPED_TRACE (slider->getTooltip());
            const auto line = trackLine (*c, *slider);
            const int width = line.end - line.start;
            const auto filled = shot.getPixelAt (line.start + width * 6 / 10, line.y);
            const auto bare = shot.getPixelAt (line.start + width * 9 / 10, line.y);
            EXPECT_TRUE (coloursClose (filled, fill, 6)) << filled.toDisplayString (true);
            EXPECT_TRUE (coloursClose (bare, track, 6)) << bare.toDisplayString (true);
            EXPECT_GT (std::abs ((int) filled.getGreen() - (int) bare.getGreen()), 100) << "fill readable against the track";
        }

        closePopups();
    }
}

// The envelope popup's five tracks start at one x: the first pixel of track or fill on each
// row's centre line.
TEST (PopupLook, TheEnvelopeTracksStartInOneColumn)
{
    EditorRig r;
    Access::showEnvelopePopup (r.editor());
    pumpMessages (20);
    auto* popup = findInside<EnvelopePopup> (r.editor());
    ASSERT_NE (popup, nullptr);

    const auto track = kovra::Theme::sliderTrackColour();
    const auto fill = track.overlaidWith (kovra::Theme::sliderFillColour());
    // Each row at the same place along its range, so the rows differ only where they lie.
    for (auto* slider : popupSliders (*popup))
        slider->setValue (slider->proportionOfLengthToValue (0.75), juce::dontSendNotification);

    auto* box = popup->findParentComponentOfClass<juce::CallOutBox>();
    ASSERT_NE (box, nullptr);
    const auto shot = box->createComponentSnapshot (box->getLocalBounds()).getClippedImage (box->getLocalArea (popup, popup->getLocalBounds()));
    std::vector<int> starts;

    for (auto* slider : popupSliders (*popup))
    {
        // From the right of the slider's text box, which sits left of its track.
        const int y = trackLine (*popup, *slider).y;
        int x = popup->getLocalArea (slider, slider->getLookAndFeel().getSliderLayout (*slider).textBoxBounds).getRight();
        while (x < popup->getWidth() && ! coloursClose (shot.getPixelAt (x, y), track, 6) && ! coloursClose (shot.getPixelAt (x, y), fill, 6))
            ++x;
        starts.push_back (x);
    }

    ASSERT_EQ (starts.size(), 5u);
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_EQ (starts[i], starts[0]) << "row " << i;
}
