/*
 * Edits the kick: its WAV, its trigger interval, and four sliders for volume, start, end and
 * pitch. The constructor builds the controls, wires each slider to sliderChanged and the speed box
 * to the kick settings, then fills them once and starts a 50 ms timer. Each tick re-reads the kick
 * state into the file label, the speed box and the sliders. Start and end move as a pair through
 * moveKickIn and moveKickOut, and both are written back after every edit.
 */
#include "editor/parts/KickPopup.h"

#include "editor/logic/PopupValues.h"
#include "editor/parts/PopupControls.h"
#include "engine/KovraAudioProcessor.h"

#include <utility>

namespace
{
using namespace kovra::popups;

// Row order matches the values array in timerCallback and the branches of sliderChanged; the last
// field is the double-click reset value, so Out resets to 100.
const SliderRow kickRows[] = {
    { "Volume", "kick_volume", -60.0, 12.0, 0.1, " dB", 0.0, "Kick volume in dB." },
    { "In", "kick_in", 0.0, 100.0, 0.1, " %", 0.0, "Kick sample start position in percent." },
    { "Out", "kick_out", 0.0, 100.0, 0.1, " %", 100.0, "Kick sample end position in percent." },
    { "Pitch", "kick_pitch", -24.0, 24.0, 0.1, " st", 0.0, "Kick pitch in semitones." },
};
} // namespace

KickPopup::KickPopup (PopupContext c, std::function<void()> chooseFile)
    : context (std::move (c)), seenRestores (context.restoreCount())
{
    setComponentID ("kick_popup");
    setSize (340, 266);

    setLabel (titleLabel, "KICK / trigger speed");
    place (*this, titleLabel, { 8, 4, 324, 24 });

    chooseButton.setComponentID ("kick_load");
    chooseButton.setTooltip ("Choose a WAV for the kick.");
    chooseButton.onClick = std::move (chooseFile);
    place (*this, chooseButton, { 8, 32, 124, 24 });
    place (*this, fileLabel, { 138, 32, 194, 24 });

    for (int i = 0; i < 4; ++i)
    {
        auto& slider = sliders[(size_t) i];
        // Row i starts at y = 68 + 38 * i, so row 3 starts at 182, above the speed box at 228.
        placeSliderRow (*this, kickRows[i], rowLabels[(size_t) i], slider, { 8, 68 + 38 * i, 324, 30 }, 62,
                        juce::Slider::TextBoxRight, 82);
        slider.setDoubleClickReturnValue (true, kickRows[i].resetValue);
        slider.onValueChange = [this, i] { sliderChanged (i); };
        context.makeSliderUndoable (slider);
    }
    sliders[3].getProperties().set ("bipolarPitch", true);

    speedBox.setComponentID ("kick_speed");
    speedBox.setTooltip ("Kick trigger interval, synchronized to transport.");
    speedBox.addItem ("1/4", 1);
    speedBox.addItem ("1/2", 2);
    // Item ids are beat counts written into triggerBeats, so "1 bar" is 4 beats.
    speedBox.addItem ("1 bar", 4);
    speedBox.onChange = [this]
    {
        if (auto* p = context.processor())
        {
            // Copies the current settings and changes only the trigger interval.
            auto settings = p->getWindowState()->kick.settings;
            settings.triggerBeats = speedBox.getSelectedId();
            p->setKickSettings (settings);
        }
    };
    context.makeUndoable (speedBox.onChange);
    place (*this, speedBox, { 70, 228, 262, 28 });

    // Fills the controls before the first tick.
    timerCallback();
    startTimer (50);
}

KickPopup::~KickPopup() = default;

void KickPopup::timerCallback()
{
    auto* p = context.processor();

    if (p == nullptr)
        return;

    const auto state = p->getWindowState();
    const auto& info = state->kick;
    speedBox.setSelectedId (info.settings.triggerBeats, juce::dontSendNotification);

    // A loaded kick shows its name; a path with nothing loaded shows "Missing WAV"; no path shows
    // "No WAV".
    if (info.kick != nullptr)
        setLabel (fileLabel, state->kickName);
    else
        setLabel (fileLabel, info.path.isNotEmpty() ? "Missing WAV" : "No WAV");

    fileLabel.setTooltip (info.path);

    const auto& k = info.settings;
    // Volume is stored as gain and shown in dB.
    const std::array<double, 4> values { gainToDecibels (k.volume), k.in, k.out, k.pitch };
    showValues (sliders, values, takeRestore (seenRestores, context.restoreCount()));
}

void KickPopup::sliderChanged (int row)
{
    auto* p = context.processor();

    if (p == nullptr)
        return;

    auto settings = p->getWindowState()->kick.settings;
    const auto v = (float) sliders[(size_t) row].getValue();
    // Start and end are copied into a span, so a move of one can also shift the other.
    KickSpan span { settings.in, settings.out };

    if (row == 0)
        settings.volume = decibelsToGain (v);
    else if (row == 1)
        span = moveKickIn (span, v);
    else if (row == 2)
        span = moveKickOut (span, v);
    else
        settings.pitch = v;

    // Written back for every row, including volume and pitch, where the span is unchanged.
    settings.in = span.in;
    settings.out = span.out;
    p->setKickSettings (settings);

    // Both bounds are resynced without notification, since a move may have pushed the other one.
    sliders[1].setValue (span.in, juce::dontSendNotification);
    sliders[2].setValue (span.out, juce::dontSendNotification);
    context.repaint();
}
