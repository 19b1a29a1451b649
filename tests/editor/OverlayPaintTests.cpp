#include "editor/parts/KickPopup.h"
#include "tests/editor/PopupRig.h"

#include <gtest/gtest.h>

using Access = EditorTestAccess;

namespace
{
/** Where the overlay, drawn alone, covers what lies under it, the window drawn whole must show
    exactly the overlay: nothing of the window painted after it. Returns the pixels compared. */
int expectNothingPaintedOver (kovra::test::EditorRig& r, juce::Component& overlay)
{
    const auto alone = overlay.createComponentSnapshot (overlay.getLocalBounds(), true, 1.0f);
    const auto whole = r.rig.snapshot();
    const auto origin = overlay.getPosition();
    int compared = 0, differing = 0;

    for (int y = 0; y < alone.getHeight(); ++y)
    {
        for (int x = 0; x < alone.getWidth(); ++x)
        {
            const auto own = alone.getPixelAt (x, y);
            const auto at = origin + juce::Point<int> (x, y);
            if (own.getAlpha() != 255 || ! r.editor().getLocalBounds().contains (at))
                continue;

            ++compared;
            if (! kovra::test::coloursClose (whole.getPixelAt (at.x, at.y), own, 2) && differing++ < 3)
                ADD_FAILURE() << "painted over at " << at.toString() << ": " << whole.getPixelAt (at.x, at.y).toDisplayString (true)
                              << " instead of " << own.toDisplayString (true);
        }
    }

    EXPECT_EQ (differing, 0);
    return compared;
}
} // namespace

// The window's outlines and connectors are drawn after its children; a dialog or a popup lies
// over them here so that they cross it: the matrix connector's box at y 367 and its line at x 10,
// the waveform box's outline and the file connector.
TEST (OverlayPaint, NoOutlineOrConnectorCrossesAFileDialogOfTheFramework)
{
    kovra::test::EditorRig r;
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                        r.folder.get(), nullptr, nullptr);
    // The framework's own dialog on Linux, which makes itself a child of the window it is given.
    juce::FileChooserDialogBox dialog ("Load preset", {}, browser, false, juce::Colour (0xff1a222d), &r.editor());
    dialog.setBounds (0, 60, 960, 380);
    kovra::test::pumpMessages (50);

    EXPECT_GT (expectNothingPaintedOver (r, dialog), 960 * 300);
    r.editor().removeChildComponent (&dialog);
}

TEST (OverlayPaint, PopupsAreOpaqueAndNothingOfTheWindowCrossesThem)
{
    kovra::test::EditorRig r;
    Access::showKickPopup (r.editor());
    kovra::test::pumpMessages (20);
    auto* content = kovra::test::findInside<KickPopup> (r.editor());
    ASSERT_NE (content, nullptr);
    auto* box = content->findParentComponentOfClass<juce::CallOutBox>();
    ASSERT_NE (box, nullptr);
    ASSERT_EQ (box->getParentComponent(), &r.editor());

    box->setTopLeftPosition (-20, 300);
    kovra::test::pumpMessages (20);

    // Opaque: the popup's own drawing covers every pixel of its content area.
    const auto alone = box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f);
    const auto body = content->getBoundsInParent();
    for (const auto p : { body.getTopLeft() + juce::Point<int> (1, 1), body.getCentre(), body.getBottomRight() - juce::Point<int> (2, 2),
                          juce::Point<int> (body.getX() + 1, body.getCentreY()) })
        EXPECT_EQ (alone.getPixelAt (p.x, p.y).getAlpha(), 255) << p.toString();

    const auto covered = expectNothingPaintedOver (r, *box);
    EXPECT_GE (covered, body.getWidth() * body.getHeight());
    kovra::test::closePopups();
}
