/*
 * Checks the about panel and the about window, each built on its own processor. It covers the
 * label texts, the fixed bounds and fonts of each child, and the colours a snapshot shows at two
 * points. It also checks that the downloads button hands its address to the panel's openAddress
 * hook. Children are reached by index, so the tests also pin the panel's child order: title, info,
 * button, notice at 0 to 3. None of the tests puts a window on the desktop.
 */
#include "engine/KovraAudioProcessor.h"
#include "tests/support/WindowRig.h"
#include "tools/AboutPanel.h"
#include "tools/AboutWindow.h"
#include "tools/BuildInfo.h"

#include <gtest/gtest.h>

namespace
{
// The compiler's date: "Mmm dd yyyy", the day padded with a space.
bool isCompilerDate (const juce::String& date)
{
    const juce::StringArray months { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    // Characters 4 and 5 hold the day; trimStart drops the padding space, so a one-digit day such
    // as " 7" reads as 7.
    const auto day = date.substring (4, 6).trimStart();
    // The length of 11 fixes the shape: a three-letter month, a space, two day characters, a space
    // and four year characters. The year is only checked to be digits.
    return date.length() == 11 && months.contains (date.substring (0, 3)) && date[3] == ' ' && date[6] == ' '
        && day.containsOnly ("0123456789") && day.getIntValue() >= 1 && day.getIntValue() <= 31
        && date.substring (7).containsOnly ("0123456789");
}

template <typename T>
T& childAt (juce::Component& parent, int index)
{
    // Precondition: the parent has a child at index and that child is a T, since the cast result
    // is used unchecked.
    return *dynamic_cast<T*> (parent.getChildComponent (index));
}
} // namespace

TEST (AboutWindow, ShowsVersionBuildDateAndAuthorAsOneVersionString)
{
    // Uses the same constructor argument that WindowRig uses for its own processor.
    KovraAudioProcessor processor (false);
    AboutPanel panel (processor);

    const auto& title = childAt<juce::Label> (panel, 0);
    const auto& info = childAt<juce::Label> (panel, 1);
    EXPECT_EQ (title.getText(), "Kovra v1.0.01");
    EXPECT_EQ (processor.getName(), "Kovra");

    // The date comes from the build, so the expected info text is assembled from it and its format
    // is checked on its own.
    const auto date = kovra::build::dateText();
    EXPECT_EQ (info.getText(), "Build: 1.0.01\nBuild date: " + date + "\nAuthor: Velq");
    EXPECT_TRUE (isCompilerDate (date)) << date;
    EXPECT_EQ (childAt<juce::Label> (panel, 3).getText(),
               "VST is a trademark of Steinberg Media Technologies GmbH, registered in Europe and other countries.");
}

TEST (AboutWindow, PlacesEveryItemAndPaintsItsFrame)
{
    KovraAudioProcessor processor (false);
    AboutWindow window (processor);
    auto& panel = window.getPanel();

    EXPECT_FALSE (window.isResizable());
    EXPECT_EQ (panel.getComponentID(), "about_panel");
    EXPECT_TRUE (panel.isOpaque());
    // This stops the test if the panel size differs, because every child bound below is laid out
    // for 560x420.
    ASSERT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 560, 420));

    EXPECT_EQ (childAt<juce::Label> (panel, 0).getBounds(), juce::Rectangle<int> (20, 18, 520, 38));
    EXPECT_EQ (childAt<juce::Label> (panel, 1).getBounds(), juce::Rectangle<int> (20, 68, 520, 94));
    // The button's right edge, 286+254=540, lines up with the labels' right edge, 20+520=540.
    EXPECT_EQ (childAt<juce::TextButton> (panel, 2).getBounds(), juce::Rectangle<int> (286, 272, 254, 32));
    EXPECT_EQ (childAt<juce::Label> (panel, 3).getBounds(), juce::Rectangle<int> (20, 358, 520, 44));

    const auto& title = childAt<juce::Label> (panel, 0);
    EXPECT_FLOAT_EQ (title.getFont().getHeight(), 26.0f);
    EXPECT_TRUE (title.getFont().isBold() && title.getFont().isItalic());
    EXPECT_FLOAT_EQ (childAt<juce::Label> (panel, 1).getFont().getHeight(), 15.0f);
    EXPECT_FLOAT_EQ (childAt<juce::Label> (panel, 3).getFont().getHeight(), 11.0f);
    EXPECT_EQ (childAt<juce::Label> (panel, 3).findColour (juce::Label::textColourId), juce::Colour (0xff8193a6));

    // Scale 1 makes pixel coordinates equal panel coordinates. (10,10) lies outside every child
    // and samples the background at the default tolerance of 2. (280,1) on the top row samples the
    // painted frame with a wider tolerance of 40.
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (kovra::test::coloursClose (image.getPixelAt (10, 10), juce::Colour (0xff101a27)));
    EXPECT_TRUE (kovra::test::coloursClose (image.getPixelAt (280, 1), juce::Colour (0xff353f4c), 40))
        << image.getPixelAt (280, 1).toDisplayString (true);
}

TEST (AboutWindow, DownloadsButtonOpensTheFixedAddressThroughTheSeam)
{
    KovraAudioProcessor processor (false);
    AboutPanel panel (processor);
    juce::StringArray opened;
    // Replaces the hook so the click is recorded instead of opening anything.
    panel.openAddress = [&] (const juce::String& address) { opened.add (address); };

    auto& button = childAt<juce::TextButton> (panel, 2);
    EXPECT_EQ (button.getButtonText(), "downloads / updates");
    EXPECT_EQ (button.getComponentID(), "about_downloads");
    EXPECT_EQ (button.getTooltip(), "Open the Velq user area for downloads and updates.");

    button.triggerClick();
    // triggerClick delivers the click through a posted message, so the handler runs only once the
    // queue is pumped.
    kovra::test::pumpMessages();

    ASSERT_EQ (opened.size(), 1);
    EXPECT_EQ (opened[0], kovra::build::downloadsAddress);
    EXPECT_TRUE (opened[0].startsWith ("https://"));
    // None of these characters may appear: double or single quote, dollar, backtick, backslash or
    // space, all of which a command line treats specially.
    EXPECT_FALSE (opened[0].containsAnyOf ("\"$`\\ '"));
}
