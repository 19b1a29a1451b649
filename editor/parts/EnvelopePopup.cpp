#include "editor/parts/EnvelopePopup.h"

#include "editor/parts/PopupControls.h"
#include "engine/KovraAudioProcessor.h"

#include <utility>

namespace
{
using namespace kovra::popups;

const SliderRow envelopeRows[] = {
    { "Attack", nullptr, 0.0, 2000.0, 1.0, " ms", 0.0, "Envelope attack time in milliseconds." },
    { "Release", nullptr, 0.0, 2000.0, 1.0, " ms", 0.0, "Envelope release time in milliseconds." },
    { "Sustain", nullptr, 0.0, 1.0, 0.01, "", 0.0, "Envelope sustain level." },
    { "Min decay", nullptr, 1.0, 4000.0, 1.0, " ms", 0.0, "Minimum decay time for the decay lane." },
    { "Max decay", nullptr, 1.0, 4000.0, 1.0, " ms", 0.0, "Maximum decay time for the decay lane." },
};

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

    for (int i = 0; i < 5; ++i)
    {
        const auto& row = envelopeRows[i];
        auto& label = rowLabels[(size_t) i];
        auto& slider = sliders[(size_t) i];
        setLabel (label, row.label);
        label.setTooltip (row.tooltip);
        place (*this, label, { 8, 8 + 36 * i, 80, 30 });

        slider.setTooltip (row.tooltip);
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 72, 24);
        slider.setRange (row.min, row.max, row.step);
        slider.setTextValueSuffix (row.suffix);

        if (i != 2)
            slider.setSkewFactor (0.4);

        slider.setValue (values[(size_t) i], juce::dontSendNotification);
        place (*this, slider, { 88, 8 + 36 * i, 204, 30 });
    }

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
    const bool restored = takeRestore (seenRestores, context.restoreCount());

    for (size_t i = 0; i < sliders.size(); ++i)
        if (! isBusy (sliders[i], restored))
            sliders[i].setValue (values[i], juce::dontSendNotification);
}

void EnvelopePopup::sliderChanged (int row)
{
    auto* p = context.processor();

    if (p == nullptr)
        return;

    auto d = p->getWindowState()->decay;
    const auto v = (float) sliders[(size_t) row].getValue();

    switch (row)
    {
        case 0: d.attackMs = v; break;
        case 1: d.releaseMs = v; break;
        case 2: d.sustain = v; break;
        case 3: d.minMs = v; d.maxMs = juce::jmax (d.maxMs, v); break;
        default: d.maxMs = v; d.minMs = juce::jmin (d.minMs, v); break;
    }

    p->setDecaySettings (d);
    sliders[3].setValue (d.minMs, juce::dontSendNotification);
    sliders[4].setValue (d.maxMs, juce::dontSendNotification);
}
