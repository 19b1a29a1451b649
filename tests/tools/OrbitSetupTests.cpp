/*
 * Opens the circle tool from the editor, clicks its Setup button through the window peer, and
 * checks that the pop-up and its three sliders fit inside the panel. It then checks that a first
 * click on the file-count slider's track takes effect.
 */
#include "tests/support/ProcessorProbe.h"
#include "tests/support/WindowRig.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/OrbitPanel.h"

#include <gtest/gtest.h>

using Access = EditorTestAccess;

namespace
{
// Returns the first visible call-out box among the panel's direct children, or null when none is
// open.
juce::CallOutBox* openBoxIn (juce::Component& panel)
{
    for (auto* child : panel.getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child); box != nullptr && box->isVisible())
            return box;
    return nullptr;
}

// Collects sliders at every depth, so sliders nested inside the box's content are found too.
juce::Array<juce::Slider*> slidersIn (juce::Component& root)
{
    juce::Array<juce::Slider*> sliders;
    for (auto* child : root.getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            sliders.add (slider);
        sliders.addArray (slidersIn (*child));
    }
    return sliders;
}
} // namespace

// The window opens at its smallest size, narrower than the popup the framework would make.
TEST (OrbitSetup, ThePopupFitsInsideTheWindowAndItsFirstClickCounts)
{
    kovra::test::WindowRig rig;
    rig.show();
    rig.findAs<juce::Button> ("open_ringtracer")->triggerClick();
    kovra::test::pumpMessages (20);
    auto& panel = Access::ringtracerWindow (*rig.editor)->getPanel();
    kovra::test::PeerMouse mouse (panel);

    juce::Button* setup = nullptr;
    for (auto* child : panel.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "Setup")
            setup = button;
    ASSERT_NE (setup, nullptr);
    // The click goes through the peer, so it counts as a user's press.
    mouse.down (setup->getBounds().getCentre());
    mouse.up (setup->getBounds().getCentre());
    kovra::test::pumpMessages (50);

    auto* box = openBoxIn (panel);
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (panel.getLocalBounds().contains (box->getBounds())) << box->getBounds().toString() << " in " << panel.getLocalBounds().toString();

    const auto sliders = slidersIn (*box);
    ASSERT_EQ (sliders.size(), 3);
    for (auto* slider : sliders)
        EXPECT_TRUE (panel.getLocalBounds().contains (panel.getLocalArea (slider, slider->getLocalBounds()))) << "whole, text box included";

    // One click at the right end of the file-count track sets the largest count.
    auto& files = *sliders.getFirst();
    const auto track = files.getLookAndFeel().getSliderLayout (files).sliderBounds;
    // One pixel inside the track's right end, at its vertical centre, turned into panel
    // coordinates.
    const auto end = panel.getLocalPoint (&files, juce::Point<int> (track.getRight() - 1, track.getCentreY()));
    mouse.down (end);
    mouse.up (end);
    kovra::test::pumpMessages (20);

    // 16 is the count a click at the track's right end should set, and it must come from that
    // first click alone.
    EXPECT_EQ (rig.processor.ringtracerCount.load(), 16);
    EXPECT_EQ (ProcessorProbe::transactionDepth (rig.processor), 0);
    // Closes the pop-up before the rig is torn down.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    kovra::test::pumpMessages (20);
}
