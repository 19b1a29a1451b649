/*
 * Shows a fixed-layout about panel with a title, build details, a downloads button and a trademark
 * notice, all coloured from the shared palette. The constructor creates and styles the labels and
 * button, resized places them at fixed offsets, and paint draws the background and an inset
 * outline. A click on the button goes through the replaceable openAddress function, which starts
 * out as launchInBrowser, so a test can capture the address instead of opening a browser.
 */
#include "tools/AboutPanel.h"

#include "editor/logic/PopupValues.h"
#include "editor/parts/Palette.h"
#include "tools/BuildInfo.h"

namespace
{
const juce::Colour background (kovra::palette::window::background);
const juce::Colour outline (kovra::palette::tools::aboutOutline);
const juce::Colour lightText (kovra::palette::text::light);
const juce::Colour mutedText (kovra::palette::text::muted);
} // namespace

AboutPanel::AboutPanel (KovraAudioProcessor&)
    : openAddress (&AboutPanel::launchInBrowser)
{
    setComponentID ("about_panel");
    setOpaque (true);
    setSize (560, 420);

    for (auto* c : std::initializer_list<juce::Component*> { &titleLabel, &infoLabel, &downloadsButton, &noticeLabel })
        addAndMakeVisible (c);

    titleLabel.setColour (juce::Label::textColourId, lightText);
    infoLabel.setColour (juce::Label::textColourId, lightText);

    titleLabel.setText ("Kovra v" + kovra::build::versionText(), juce::dontSendNotification);
    titleLabel.setFont (juce::Font (26.0f, juce::Font::bold | juce::Font::italic));

    infoLabel.setText (buildInfoText(), juce::dontSendNotification);
    infoLabel.setFont (juce::Font (15.0f));
    infoLabel.setJustificationType (juce::Justification::topLeft);

    downloadsButton.setComponentID ("about_downloads");
    downloadsButton.setTooltip ("Open the Velq user area for downloads and updates.");
    downloadsButton.onClick = [this]
    {
        // If openAddress has been cleared, a click does nothing instead of calling an empty
        // std::function.
        if (openAddress)
            openAddress (kovra::build::downloadsAddress);
    };

    noticeLabel.setText ("VST is a trademark of Steinberg Media Technologies GmbH, registered in Europe and other countries.",
                         juce::dontSendNotification);
    noticeLabel.setFont (juce::Font (11.0f));
    noticeLabel.setJustificationType (juce::Justification::topLeft);
    noticeLabel.setColour (juce::Label::textColourId, mutedText);
}

AboutPanel::~AboutPanel() = default;

juce::String AboutPanel::buildInfoText()
{
    return "Build: " + kovra::build::versionText()
         + "\nBuild date: " + kovra::build::dateText()
         + "\nAuthor: Velq";
}

void AboutPanel::launchInBrowser (const juce::String& address)
{
   #if JUCE_LINUX || JUCE_BSD
    // The framework's own launchers hand the address to a shell; an argument list does not.
    kovra::popups::launchProcess (juce::StringArray { "xdg-open", address });
   #else
    // On other platforms the framework's own URL launcher opens the address directly.
    juce::URL (address).launchInDefaultBrowser();
   #endif
}

void AboutPanel::paint (juce::Graphics& g)
{
    g.fillAll (background);
    g.setColour (outline);
    // The outline is inset 1.5 px on every side, so a 560x420 panel gets a 557x417 rectangle with
    // 8 px corners; jmax keeps both sizes at zero or more when the panel is under 3 px.
    g.drawRoundedRectangle (1.5f, 1.5f, juce::jmax (0.0f, (float) getWidth() - 3.0f),
                            juce::jmax (0.0f, (float) getHeight() - 3.0f), 8.0f, 1.0f);
}

void AboutPanel::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    titleLabel.setBounds (20, 18, w - 40, 38);
    infoLabel.setBounds (20, 68, w - 40, 94);
    // The button fills the right half of the inner width: for w = 560, (560 - 52) / 2 = 254, so it
    // spans x 286 to 540 and leaves a 20 px right margin.
    downloadsButton.setBounds (32 + (w - 52) / 2, 272, (w - 52) / 2, 32);
    // The notice is anchored to the bottom edge: at h = 420 it starts at y 358 and ends 18 px
    // above the bottom.
    noticeLabel.setBounds (20, h - 62, w - 40, 44);
}
