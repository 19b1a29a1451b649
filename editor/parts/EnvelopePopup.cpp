/*
 * Shows and edits the five decay-envelope settings held in the processor's window state. The
 * constructor lays out five label-and-slider rows, loads them from the current decay settings and
 * then wires each slider to sliderChanged. A 50 ms timer re-reads the decay settings so that
 * changes made elsewhere appear here. Each slider edit copies the whole settings, changes one
 * field, keeps min decay no greater than max decay and writes the result back through
 * setDecaySettings.
 */
#include "editor/parts/EnvelopePopup.h"

#include "editor/parts/PopupControls.h"
#include "engine/KovraAudioProcessor.h"

#include <utility>

namespace
{
using namespace kovra::popups;

// Row i here, value i from envelopeValues and case i in sliderChanged must name the same setting,
// so the three orders change together.
const SliderRow envelopeRows[] = {
    { "Attack", nullptr, 0.0, 2000.0, 1.0, " ms", 0.0, "Envelope attack time in milliseconds." },
    { "Release", nullptr, 0.0, 2000.0, 1.0, " ms", 0.0, "Envelope release time in milliseconds." },
    { "Sustain", nullptr, 0.0, 1.0, 0.01, "", 0.0, "Envelope sustain level." },
    { "Min decay", nullptr, 1.0, 4000.0, 1.0, " ms", 0.0, "Minimum decay time for the decay lane." },
    { "Max decay", nullptr, 1.0, 4000.0, 1.0, " ms", 0.0, "Maximum decay time for the decay lane." },
};

// Same order as envelopeRows; the array size has to match the fixed row count of five.
std::array<float, 5> envelopeValues (const DecaySettings& d)
{
    return { d.attackMs, d.releaseMs, d.sustain, d.minMs, d.maxMs };
}
} // namespace

EnvelopePopup::EnvelopePopup (PopupContext c) : context (std::move (c)), seenRestores (context.restoreCount())
{
    startTimer (50);
    setSize (300, 194);

    const auto values = envelopeValues (context.processor()->getWindowState()->decay);

    // Row i sits at y = 8 + 36 * i, so row 4 starts at 152 and ends at 182, inside the 194-pixel
    // height.
    for (int i = 0; i < 5; ++i)
    {
        auto& slider = sliders[(size_t) i];
        placeSliderRow (*this, envelopeRows[i], rowLabels[(size_t) i], slider, { 8, 8 + 36 * i, 284, 30 }, 80,
                        juce::Slider::TextBoxLeft, 72);

        // Row 2 is the 0 to 1 sustain level and stays linear; the time rows use a skew below 1,
        // which gives the short times more travel.
        if (i != 2)
            slider.setSkewFactor (0.4);

        slider.setValue (values[(size_t) i], juce::dontSendNotification);
    }

    // Handlers are attached only after every slider holds its loaded value.
    for (int i = 0; i < 5; ++i)
    {
        sliders[(size_t) i].onValueChange = [this, i] { sliderChanged (i); };
        context.makeSliderUndoable (sliders[(size_t) i]);
    }
}

EnvelopePopup::~EnvelopePopup() = default;

void EnvelopePopup::timerCallback()
{
    auto* p = context.processor();

    if (p == nullptr)
        return;

    const auto values = envelopeValues (p->getWindowState()->decay);
    showValues (sliders, values, takeRestore (seenRestores, context.restoreCount()));
}

void EnvelopePopup::sliderChanged (int row)
{
    auto* p = context.processor();

    // With no processor the edit is dropped, and the slider keeps its value until a later tick
    // finds a processor.
    if (p == nullptr)
        return;

    auto d = p->getWindowState()->decay;
    const auto v = (float) sliders[(size_t) row].getValue();

    switch (row)
    {
        case 0: d.attackMs = v; break;
        case 1: d.releaseMs = v; break;
        case 2: d.sustain = v; break;
        // Raising min past max drags max along: min 500 with max 300 stores 500 for both.
        case 3: d.minMs = v; d.maxMs = juce::jmax (d.maxMs, v); break;
        // Rows 4 and up lower min with max: max 200 with min 600 stores 200 for both.
        default: d.maxMs = v; d.minMs = juce::jmin (d.minMs, v); break;
    }

    p->setDecaySettings (d);
    // Either bound may have been pushed, so both sliders are resynced, without notification so
    // that sliderChanged does not run again.
    sliders[3].setValue (d.minMs, juce::dontSendNotification);
    sliders[4].setValue (d.maxMs, juce::dontSendNotification);
}
