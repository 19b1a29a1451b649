/*
 * Checks how typed text becomes a number. It first feeds `readNumber` a table of texts against two
 * unit boxes, then types into real sliders in the editor, its popups and the ring tracer setup,
 * and reads the value each text leaves in the processor. Every slider test builds a fresh
 * `BankRig`, opens its slider through one of the helpers below, and resets the slider before each
 * typed text so that texts never build on one another. Helpers that open a popup wait
 * `settleMilliseconds` before searching for it, and each row ends with `closePopups`.
 */
#include "editor/logic/TypedNumber.h"
#include "tests/editor/PopupRig.h"
#include "tools/OrbitPanel.h"

#include <gtest/gtest.h>

using namespace kovra::test;
using Access = EditorTestAccess;
using kovra::typed::Box;
using kovra::typed::readNumber;

namespace
{
// A call-out box ignores a dismissal in its first 200 ms; the typing waits as a user would.
constexpr int settleMilliseconds = 260;

// Shows a popup through `show` and waits for it to settle, then returns the `index`-th
// `juce::Slider` among the popup's direct children. Returns null if no `Popup` is found inside the
// editor or it has too few sliders.
template <typename Popup>
juce::Slider* popupSlider (BankRig& r, const std::function<void (KovraAudioProcessorEditor&)>& show, int index)
{
    show (r.editor());
    pumpMessages (settleMilliseconds);
    auto* popup = findInside<Popup> (r.editor());
    if (popup == nullptr)
        return nullptr;

    // The decrement runs only for children that are sliders, because `&&` stops on a failed cast.
    // Index 2 therefore skips two sliders and returns the third, whatever other children lie
    // between them.
    for (auto* child : popup->getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && index-- == 0)
            return slider;
    return nullptr;
}

juce::Slider* kickSlider (BankRig& r, int index)
{
    return popupSlider<KickPopup> (r, [] (auto& e) { Access::showKickPopup (e); }, index);
}

juce::Slider* envelopeSlider (BankRig& r, int index)
{
    return popupSlider<EnvelopePopup> (r, [] (auto& e) { Access::showEnvelopePopup (e); }, index);
}

juce::Slider* filePopupSlider (BankRig& r, int index)
{
    return popupSlider<FilePopup> (r, [] (auto& e) { Access::openFilePopup (e, 1); }, index);
}

// Opens the ring tracer window through its button, then its setup call-out. The setup's sliders
// sit below the call-out box at more than one depth, so they are gathered by a recursive walk.
juce::Slider* orbitSetupSlider (BankRig& r, int index)
{
    r.rig.findAs<juce::Button> ("open_ringtracer")->triggerClick();
    pumpMessages (20);
    // The short pump lets the button click create the window before its panel is read.
    auto& panel = Access::ringtracerWindow (r.editor())->getPanel();
    panel.showSetup();
    // The setup stores its shown values once, shortly after it opens.
    pumpMessages (settleMilliseconds);
    auto* box = findInside<juce::CallOutBox> (panel);
    if (box == nullptr)
        return nullptr;

    juce::Array<juce::Slider*> sliders;
    // Depth-first and parent before children, so `index` counts sliders in that order across the
    // whole tree under the box.
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* s = dynamic_cast<juce::Slider*> (child))
                sliders.add (s);
            collect (*child);
        }
    };
    collect (*box);
    // `juce::Array::operator[]` returns a default element for an index out of range, so too few
    // sliders gives null, which the caller asserts against.
    return sliders[index];
}

constexpr float gainOf3dB = 1.4125375f;
} // namespace

TEST (TypedNumbers, TheReaderTakesPlainDecimalsInTheBoxsUnitOnly)
{
    struct Case
    {
        const char* text;
        Box box;
        std::optional<double> number;
    };

    // The second member is what "-inf" reads as. `level` reads it as -100, while `ms` has none and
    // so reads "-inf" as no number.
    const Box ms { " ms", {} }, level { "dB", -100.0 };
    const auto infinitySign = juce::String::fromUTF8 ("\xe2\x88\x9e");

    // Each `number` is the expected `readNumber` result, with `{}` meaning no number. Units match
    // in any case and with or without a space ("+7.5 MS", " 12ms "). A unit other than the box's
    // own, a comma, hex, exponent notation, or any stray character gives no number.
    const Case cases[] = {
        { "3", ms, 3.0 },          { "-3.5", ms, -3.5 },      { "+7.5 MS", ms, 7.5 },     { ".5", ms, 0.5 },
        { " 12ms ", ms, 12.0 },    { "abc", ms, {} },         { "nan", ms, {} },          { "inf", ms, {} },
        { "-inf", ms, {} },        { "1e9", ms, {} },         { "12abc", ms, {} },        { "", ms, {} },
        { "12 dB", ms, {} },       { "1,5", ms, {} },         { "1.2.3", ms, {} },        { "+-1", ms, {} },
        { ".", ms, {} },           { "ms", ms, {} },          { "0x10", ms, {} },
        { "-6.0 dB", level, -6.0 }, { "+6 db", level, 6.0 },  { "nan", level, {} },       { "abc", level, {} },
        { "12abc", level, {} },
        // Only minus infinity is silence; other text with "inf" in it is no number.
        { "-inf dB", level, -100.0 }, { "-inf", level, -100.0 }, { " -INFdb ", level, -100.0 }, { "-Inf", level, -100.0 },
        { "inf", level, {} },      { "INF", level, {} },      { "+inf", level, {} },      { "info", level, {} },
        { "-info", level, {} },    { "-infinity", level, {} }, { "inf dB", level, {} },   { "- inf", level, {} },
        { "-inf ms", level, {} },  { "dB -inf", level, {} },
        // A number of 400 digits is too large to be finite.
        { "1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
          "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
          "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
          "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
          ms, {} },
    };

    // The message names the text and the unit, so a failing row can be found in the table.
    for (const auto& c : cases)
        EXPECT_EQ (readNumber (c.text, c.box), c.number) << "\"" << c.text << "\" in \"" << c.box.unit << "\"";

    // With a minus sign in front, the infinity sign reads as silence just as "-inf" does, with or
    // without the unit. Alone, with a plus sign, or followed by other text it is no number. In the
    // `ms` box, which has no silence value, it is never a number.
    const auto minus = juce::String ("-");
    for (const auto& text : { minus + infinitySign, minus + infinitySign + " dB", minus + infinitySign + "db" })
        EXPECT_EQ (readNumber (text, level), -100.0) << text;
    for (const auto& text : { infinitySign, "+" + infinitySign, infinitySign + " dB", minus + infinitySign + "x" })
        EXPECT_EQ (readNumber (text, level), std::nullopt) << text;
    EXPECT_EQ (readNumber (minus + infinitySign, ms), std::nullopt);
}

// "abc" read as 0 dB or 0 st, "nan" as silence, and "abc" in Max decay set 1 ms and pulled Min
// down with it. Each box: the texts typed one after another, the box put back to its first
// value before each; the value each text must leave in the session, written out per box.
TEST (TypedNumbers, EveryNumberBoxKeepsItsValueForTextThatIsNoNumberAndClampsTheRest)
{
    // Covers text that is no number, non-finite words, an out-of-range exponent, a trailing
    // letter, empty text, and one plain number ("3") that some boxes must clamp.
    const juce::StringArray texts { "abc", "nan", "inf", "-inf", "1e9", "12abc", "", "3" };

    struct Row
    {
        const char* box;
        std::function<juce::Slider* (BankRig&)> open;
        std::function<double (KovraAudioProcessor&)> value;
        // `left[i]` is the value expected after typing `texts[i]`. In volume boxes "-inf" leaves
        // 0, except the kick volume, which keeps 1. "3" is clamped where the box's range demands,
        // for example tempo to 20, sustain to 1, and the ball radius to 0.4.
        std::array<double, 8> left; // in the order of texts
    };

    const auto byId = [] (const char* id) { return [id] (BankRig& r) { return r.rig.findAs<juce::Slider> (id); }; };
    const auto kick = [] (KovraAudioProcessor& p) { return p.getKickInfo().settings; };
    const auto slot = [] (KovraAudioProcessor& p, int s) { return p.getSlotSettings (s); };

    // The row "min decay, typed into max decay" types into the max decay slider but reads Min. A
    // typed Max of 3 pulls Min from 50 down to 3, while texts that are no number must leave Min at
    // 50.
    const Row rows[] = {
        { "tempo", byId ("tempo"), [] (auto& p) { return p.tempo.load(); }, { 120, 120, 120, 120, 120, 120, 120, 20 } },
        { "master volume", byId ("master_volume"), [] (auto& p) { return (double) p.masterVolume.load(); },
          { 1, 1, 1, 0, 1, 1, 1, 1.413 } },
        { "file volume", byId ("file_volume"), [=] (auto& p) { return (double) slot (p, 0).volume; }, { 1, 1, 1, 0, 1, 1, 1, 1.413 } },
        { "file pitch", byId ("file_pitch"), [=] (auto& p) { return (double) slot (p, 0).pitch; }, { 0, 0, 0, 0, 0, 0, 0, 3 } },
        { "kick volume", [] (BankRig& r) { return kickSlider (r, 0); }, [=] (auto& p) { return (double) kick (p).volume; },
          { 1, 1, 1, 1, 1, 1, 1, gainOf3dB } },
        { "kick in", [] (BankRig& r) { return kickSlider (r, 1); }, [=] (auto& p) { return (double) kick (p).in; },
          { 0, 0, 0, 0, 0, 0, 0, 3 } },
        { "kick out", [] (BankRig& r) { return kickSlider (r, 2); }, [=] (auto& p) { return (double) kick (p).out; },
          { 100, 100, 100, 100, 100, 100, 100, 3 } },
        { "kick pitch", [] (BankRig& r) { return kickSlider (r, 3); }, [=] (auto& p) { return (double) kick (p).pitch; },
          { 0, 0, 0, 0, 0, 0, 0, 3 } },
        { "attack", [] (BankRig& r) { return envelopeSlider (r, 0); }, [] (auto& p) { return (double) p.getDecaySettings().attackMs; },
          { 10, 10, 10, 10, 10, 10, 10, 3 } },
        { "release", [] (BankRig& r) { return envelopeSlider (r, 1); }, [] (auto& p) { return (double) p.getDecaySettings().releaseMs; },
          { 100, 100, 100, 100, 100, 100, 100, 3 } },
        { "sustain", [] (BankRig& r) { return envelopeSlider (r, 2); }, [] (auto& p) { return (double) p.getDecaySettings().sustain; },
          { 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 1 } },
        { "min decay", [] (BankRig& r) { return envelopeSlider (r, 3); }, [] (auto& p) { return (double) p.getDecaySettings().minMs; },
          { 50, 50, 50, 50, 50, 50, 50, 3 } },
        { "max decay", [] (BankRig& r) { return envelopeSlider (r, 4); }, [] (auto& p) { return (double) p.getDecaySettings().maxMs; },
          { 500, 500, 500, 500, 500, 500, 500, 3 } },
        { "min decay, typed into max decay", [] (BankRig& r) { return envelopeSlider (r, 4); },
          [] (auto& p) { return (double) p.getDecaySettings().minMs; }, { 50, 50, 50, 50, 50, 50, 50, 3 } },
        { "metronome volume", [] (BankRig& r) { return popupSlider<VolumePopup> (r, [] (auto& e) { Access::showMetronomePopup (e); }, 0); },
          [] (auto& p) { return (double) p.metronomeVolume.load(); }, { 1, 1, 1, 0, 1, 1, 1, gainOf3dB } },
        { "file popup volume", [] (BankRig& r) { return filePopupSlider (r, 0); }, [=] (auto& p) { return (double) slot (p, 1).volume; },
          { 1, 1, 1, 0, 1, 1, 1, 1.413 } },
        { "file popup pitch", [] (BankRig& r) { return filePopupSlider (r, 1); }, [=] (auto& p) { return (double) slot (p, 1).pitch; },
          { 0, 0, 0, 0, 0, 0, 0, 3 } },
        { "circle recorder files", [] (BankRig& r) { return orbitSetupSlider (r, 0); },
          [] (auto& p) { return (double) p.ringtracerCount.load(); }, { 8, 8, 8, 8, 8, 8, 8, 3 } },
        { "circle recorder ball radius", [] (BankRig& r) { return orbitSetupSlider (r, 1); },
          [] (auto& p) { return (double) p.ringtracerRadius.load(); }, { 0.18, 0.18, 0.18, 0.18, 0.18, 0.18, 0.18, 0.4 } },
        { "circle recorder trail", [] (BankRig& r) { return orbitSetupSlider (r, 2); },
          [] (auto& p) { return (double) p.ringtracerTrail.load(); }, { 0.65, 0.65, 0.65, 0.65, 0.65, 0.65, 0.65, 2 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.box);
        // A fresh rig per row, so a value or popup left by one box cannot reach another.
        BankRig r (2);
        r.processor().tempo.store (120.0);
        // These settings are the first values in the attack, release, sustain, min decay and max
        // decay rows.
        r.processor().setDecaySettings ({ 10.0f, 100.0f, 0.5f, 50.0f, 500.0f });
        r.rig.tick();

        auto* slider = row.open (r);
        ASSERT_NE (slider, nullptr);
        // Taken once, before any typing, and restored before every text. This keeps a changed
        // value, such as volume 0 after "-inf", from becoming the starting point of the next text.
        const double shown = slider->getValue();

        for (int i = 0; i < texts.size(); ++i)
        {
            SCOPED_TRACE ("typed \"" + texts[i] + "\"");
            // Synchronous notification pushes the reset into the processor before the text is
            // typed, so the check below sees only the effect of the text.
            slider->setValue (shown, juce::sendNotificationSync);
            typeInto (*slider, texts[i]);
            // The tolerance of 1e-3 lets the float session values match the rounded doubles in
            // `left`.
            EXPECT_NEAR (row.value (r.processor()), row.left[(size_t) i], 1e-3);
        }

        // Closes whatever popup the row opened before the next row builds its rig.
        closePopups();
    }
}

// The framework takes a box's suffix off the typed text only in its exact case and spacing; the
// boxes that name no unit of their own read their suffix in any case, spaced or not.
TEST (TypedNumbers, BoxesReadTheirOwnSuffixInAnyCaseAndSpacing)
{
    // `before` is the value restored before each text, and `typed` is the value every text in
    // `texts` must set.
    struct Row
    {
        const char* box;
        const char* suffix;
        std::function<juce::Slider* (BankRig&)> open;
        std::function<double (KovraAudioProcessor&)> value;
        double before, typed;
        juce::StringArray texts;
    };

    const auto byId = [] (const char* id) { return [id] (BankRig& r) { return r.rig.findAs<juce::Slider> (id); }; };
    // Each list mixes case and spacing. Only its last entry uses the suffix exactly as the slider
    // reports it.
    const juce::StringArray tempoTexts { "96 bpm", "96BPM", "96 BPM ", "96 Bpm", "96 BPM" };
    const juce::StringArray pitchTexts { "5 ST", "5st", "5 st ", "5St", "5 st" };

    const Row rows[] = {
        { "tempo", " BPM", byId ("tempo"), [] (auto& p) { return p.tempo.load(); }, 120, 96, tempoTexts },
        { "file pitch", " st", byId ("file_pitch"), [] (auto& p) { return (double) p.getSlotSettings (0).pitch; }, 0, 5, pitchTexts },
        { "file popup pitch", " st", [] (BankRig& r) { return filePopupSlider (r, 1); },
          [] (auto& p) { return (double) p.getSlotSettings (1).pitch; }, 0, 5, pitchTexts },
        { "kick pitch", " st", [] (BankRig& r) { return kickSlider (r, 3); },
          [] (auto& p) { return (double) p.getKickInfo().settings.pitch; }, 0, 5, pitchTexts },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.box);
        BankRig r (2);
        r.processor().tempo.store (120.0);
        r.rig.tick();

        auto* slider = row.open (r);
        ASSERT_NE (slider, nullptr);
        // Pins the exact suffix, so the loose-case texts really differ from what the framework
        // would strip.
        ASSERT_EQ (slider->getTextValueSuffix(), row.suffix);

        for (const auto& text : row.texts)
        {
            SCOPED_TRACE ("typed \"" + text + "\"");
            slider->setValue (row.before, juce::sendNotificationSync);
            // Confirms the reset took, so the later check cannot pass merely because the value was
            // already `typed`.
            ASSERT_NEAR (row.value (r.processor()), row.before, 1e-3);
            typeInto (*slider, text);
            EXPECT_NEAR (row.value (r.processor()), row.typed, 1e-3);
        }

        closePopups();
    }
}
