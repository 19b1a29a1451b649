/*
 * Popup panels of the main window, plus the small conversions they share. Each popup keeps a
 * SafePointer to the editor and builds its controls in the constructor. Most of them then poll the
 * processor's window state on a 50 ms timer and copy values into their controls without
 * notification. A user edit reads the current settings, changes one field and writes them back
 * through a processor setter, mostly wrapped as undoable by the editor. FilePopup edits one bank
 * slot by its path and closes itself when that slot's file changes.
 */
#include "editor/parts/Popups.h"

#include "editor/KovraAudioProcessorEditor.h"
#include "editor/logic/RefreshText.h"
#include "engine/Grid.h"
#include "engine/KovraAudioProcessor.h"
#include "engine/PortionCode.h"

#include <cmath>
#include <utility>

namespace kovra::popups
{
bool launchProcess (const juce::StringArray& arguments)
{
    // setsid starts the program in a session of its own and exits at once, so the program is
    // never our child and leaves nothing to reap, however long it runs; setsid itself is
    // reaped here by the wait.
    juce::StringArray detached { "setsid", "--fork" };
    detached.addArray (arguments);
    juce::ChildProcess starter;
    // Succeeds only if setsid both started and finished within 2000 ms; the exit status of the
    // launched program is not looked at.
    return starter.start (detached, 0) && starter.waitForProcessToFinish (2000);
}

bool revealInFileManager (const juce::String& path, const ProcessLauncher& launch)
{
    // Rejects a missing launcher, an empty path and a relative path, so the folder is never taken
    // relative to the working directory.
    if (launch == nullptr || path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;

    // Opens the folder that holds the file, not the file itself: for "/a/b/kick.wav" the argument
    // is "/a/b".
    const auto folder = juce::File (path).getParentDirectory();

    if (! folder.isDirectory())
        return false;

    return launch (juce::StringArray { "xdg-open", folder.getFullPathName() });
}

juce::String metronomeText (double decibels)
{
    // -60 dB is the slider's floor and stands for silence, matching decibelsToGain, which returns
    // 0 there.
    if (decibels <= -60.0)
        return "-inf dB";

    // A sign is added only above zero: 3 gives "+3.0 dB", -6 gives "-6.0 dB" and 0 gives "0.0 dB".
    return (decibels > 0.0 ? "+" : "") + juce::String (decibels, 1) + " dB";
}

double metronomeValueFromText (const juce::String& text)
{
    // Any text holding "inf", such as the "-inf dB" that metronomeText writes, maps back to the
    // floor, so the shown text reads back as the same value.
    if (text.containsIgnoreCase ("inf") || text.containsChar ((juce::juce_wchar) 0x221e))
        return -60.0;

    // Reads the leading number, so a typed "-6 dB" gives -6; text with no number gives 0.
    return text.getDoubleValue();
}

float decibelsToGain (double decibels)
{
    // Gain is 10^(dB/20): 0 dB gives 1, -6 dB about 0.501 and +12 dB about 3.98. At -60 and below
    // the gain is exactly 0, not 0.001.
    return decibels <= -60.0 ? 0.0f : (float) std::pow (10.0, decibels * 0.05);
}

double gainToDecibels (double gain)
{
    // Inverse of decibelsToGain, clamped to the floor: gain 0.5 gives about -6.02, and a gain of 0
    // or less gives -60 rather than the log of zero.
    return gain > 0.0 ? juce::jmax (-60.0, 20.0 * std::log10 (gain)) : -60.0;
}

double windowBars (int matrixSlices, bool triplet, int portionCode)
{
    // Slice count over slices per bar for the current grid: if slicesPerBar returns 16, then 32
    // slices make a 2-bar window.
    return matrixSlices / (double) kovra::grid::slicesPerBar (triplet, kovra::portionCodeHalfGrid (portionCode));
}

KickSpan moveKickIn (KickSpan span, float in)
{
    // The start may come no closer than 0.1 to the end: with out at 50, a requested in of 60
    // becomes 49.9.
    span.in = juce::jmin (span.out - 0.1f, in);
    return span;
}

KickSpan moveKickOut (KickSpan span, float out)
{
    // Mirror rule: with in at 30, a requested out of 20 becomes 30.1.
    span.out = juce::jmax (span.in + 0.1f, out);
    return span;
}

juce::String presetColourText (juce::Colour colour)
{
    // Alpha is forced to 0xff first, so colours that differ only in transparency give the same
    // text.
    return juce::String::toHexString ((int) colour.withAlpha ((juce::uint8) 0xff).getARGB());
}
} // namespace kovra::popups

namespace
{
using namespace kovra::popups;

// The refresh leaves a control alone while the user holds it or types into it, except for
// the first refresh after an undo, a redo or a load, which replaced what the user was editing.
bool isBusy (const juce::Component& c, bool restored)
{
    // The true arguments count children too, so typing in the slider's own text box also counts as
    // busy.
    return ! restored && (c.isMouseButtonDown (true) || c.hasKeyboardFocus (true));
}

/** True once for each restore the editor made since the popup last looked. */
bool takeRestore (juce::uint32& seen, juce::uint32 count)
{
    // A burst of several restores between two ticks still yields a single true, because only the
    // latest count is kept.
    return std::exchange (seen, count) != count;
}

void place (juce::Component& parent, juce::Component& child, juce::Rectangle<int> bounds)
{
    // Bounds are set before the child is added, so it appears already in place.
    child.setBounds (bounds);
    parent.addAndMakeVisible (child);
}

void setLabel (juce::Label& label, const juce::String& text)
{
    // dontSendNotification keeps label listeners from running on these programmatic updates.
    label.setText (text, juce::dontSendNotification);
}

void dismissCallOut (juce::Component& popup)
{
    // Does nothing when the popup is not shown inside a call-out box.
    if (auto* box = popup.findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

struct SliderRow
{
    const char* label;
    const char* id;
    double min, max, step;
    const char* suffix;
    // Value a double-click returns the slider to.
    double resetValue;
    const char* tooltip;
};

// Row order is relied on by KickPopup: 0 volume, 1 in, 2 out, 3 pitch, matching the values array
// in timerCallback and the branches in sliderChanged.
const SliderRow kickRows[] = {
    { "Volume", "kick_volume", -60.0, 12.0, 0.1, " dB", 0.0, "Kick volume in dB." },
    { "In", "kick_in", 0.0, 100.0, 0.1, " %", 0.0, "Kick sample start position in percent." },
    { "Out", "kick_out", 0.0, 100.0, 0.1, " %", 100.0, "Kick sample end position in percent." },
    { "Pitch", "kick_pitch", -24.0, 24.0, 0.1, " st", 0.0, "Kick pitch in semitones." },
};

// Order must match envelopeValues and EnvelopePopup::sliderChanged: attack, release, sustain, min
// decay, max decay. The null ids leave the sliders' IDs untouched.
const SliderRow envelopeRows[] = {
    { "Attack", nullptr, 0.0, 2000.0, 1.0, " ms", 0.0, "Envelope attack time in milliseconds." },
    { "Release", nullptr, 0.0, 2000.0, 1.0, " ms", 0.0, "Envelope release time in milliseconds." },
    { "Sustain", nullptr, 0.0, 1.0, 0.01, "", 0.0, "Envelope sustain level." },
    { "Min decay", nullptr, 1.0, 4000.0, 1.0, " ms", 0.0, "Minimum decay time for the decay lane." },
    { "Max decay", nullptr, 1.0, 4000.0, 1.0, " ms", 0.0, "Maximum decay time for the decay lane." },
};

std::array<float, 5> envelopeValues (const DecaySettings& d)
{
    // Same order as envelopeRows; the floats widen to double when the sliders take them.
    return { d.attackMs, d.releaseMs, d.sustain, d.minMs, d.maxMs };
}
} // namespace

//==============================================================================
KickPopup::KickPopup (KovraAudioProcessorEditor& e) : editor (&e), seenRestores (e.restoreCount)
{
    setComponentID ("kick_popup");
    setSize (340, 266);

    setLabel (titleLabel, "KICK / trigger speed");
    place (*this, titleLabel, { 8, 4, 324, 24 });

    chooseButton.setComponentID ("kick_load");
    chooseButton.setTooltip ("Choose a WAV for the kick.");
    chooseButton.onClick = [this] { chooseFile(); };
    place (*this, chooseButton, { 8, 32, 124, 24 });
    place (*this, fileLabel, { 138, 32, 194, 24 });

    // Rows stack 38 px apart from y 68, so row 3 sits at 182 and the speed box fits below it at
    // 228.
    for (int i = 0; i < 4; ++i)
    {
        const auto& row = kickRows[i];
        auto& label = rowLabels[(size_t) i];
        auto& slider = sliders[(size_t) i];
        setLabel (label, row.label);
        label.setTooltip (row.tooltip);
        place (*this, label, { 8, 68 + 38 * i, 62, 30 });

        slider.setComponentID (row.id);
        slider.setTooltip (row.tooltip);
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 82, 24);
        slider.setRange (row.min, row.max, row.step);
        slider.setTextValueSuffix (row.suffix);
        // A double-click returns the row to its resetValue, so Out goes back to 100 and the others
        // to 0.
        slider.setDoubleClickReturnValue (true, row.resetValue);
        // Captures the row index, so one sliderChanged serves all four rows.
        slider.onValueChange = [this, i] { sliderChanged (i); };
        e.makeSliderUndoable (slider);
        place (*this, slider, { 70, 68 + 38 * i, 262, 30 });
    }
    sliders[3].getProperties().set ("bipolarPitch", true);

    speedBox.setComponentID ("kick_speed");
    speedBox.setTooltip ("Kick trigger interval, synchronized to transport.");
    // Item ids are the interval in beats (1, 2 and 4), so the selected id is stored directly as
    // triggerBeats.
    speedBox.addItem ("1/4", 1);
    speedBox.addItem ("1/2", 2);
    speedBox.addItem ("1 bar", 4);
    speedBox.onChange = [this]
    {
        if (auto* ed = editor.getComponent())
        {
            // Copies the stored settings and changes only triggerBeats, so the other kick values
            // stay as they are.
            auto settings = ed->processor.getWindowState()->kick.settings;
            settings.triggerBeats = speedBox.getSelectedId();
            ed->processor.setKickSettings (settings);
        }
    };
    // Runs after onChange is assigned, since the editor is handed the handler already stored
    // there.
    e.wrapUndoable (speedBox.onChange);
    place (*this, speedBox, { 70, 228, 262, 28 });

    // Fills the controls at once, so the popup does not show default values until the first tick
    // 50 ms later.
    timerCallback();
    startTimer (50);
}

KickPopup::~KickPopup() = default;

void KickPopup::timerCallback()
{
    auto* ed = editor.getComponent();

    // Returns quietly once the editor is gone, because the popup can outlive the window.
    if (ed == nullptr)
        return;

    const auto state = ed->processor.getWindowState();
    const auto& info = state->kick;
    // dontSendNotification keeps the refresh from running onChange and writing the value straight
    // back.
    speedBox.setSelectedId (info.settings.triggerBeats, juce::dontSendNotification);

    // A loaded kick shows its name. A path with no loaded kick shows "Missing WAV", and no path at
    // all shows "No WAV".
    if (info.kick != nullptr)
        setLabel (fileLabel, state->kickName);
    else
        setLabel (fileLabel, info.path.isNotEmpty() ? "Missing WAV" : "No WAV");

    fileLabel.setTooltip (info.path);

    const auto& k = info.settings;
    // Volume is stored as gain but shown in dB; the order matches kickRows.
    const std::array<double, 4> values { gainToDecibels (k.volume), k.in, k.out, k.pitch };
    // Taken once per tick, so all four sliders see the same restored flag.
    const bool restored = takeRestore (seenRestores, ed->restoreCount);

    for (size_t i = 0; i < sliders.size(); ++i)
        if (! isBusy (sliders[i], restored))
            sliders[i].setValue (values[i], juce::dontSendNotification);
}

void KickPopup::sliderChanged (int row)
{
    auto* ed = editor.getComponent();

    if (ed == nullptr)
        return;

    auto settings = ed->processor.getWindowState()->kick.settings;
    const auto v = (float) sliders[(size_t) row].getValue();
    // In and out go through KickSpan, so the 0.1 gap holds whichever end moved.
    KickSpan span { settings.in, settings.out };

    if (row == 0)
        settings.volume = decibelsToGain (v);
    else if (row == 1)
        span = moveKickIn (span, v);
    else if (row == 2)
        span = moveKickOut (span, v);
    else
        settings.pitch = v;

    // Both ends are written back for every row; they differ from the stored ones only when row 1
    // or 2 moved.
    settings.in = span.in;
    settings.out = span.out;
    ed->processor.setKickSettings (settings);

    // Pushes the clamped ends back into both sliders: dragging In to 60 while Out is at 50 shows
    // 49.9, not 60.
    sliders[1].setValue (span.in, juce::dontSendNotification);
    sliders[2].setValue (span.out, juce::dontSendNotification);
    ed->repaint();
}

void KickPopup::chooseFile()
{
    auto* ed = editor.getComponent();

    if (ed == nullptr)
        return;

    // The completion callback captures its own SafePointer rather than this, since the chooser can
    // finish after the popup has closed.
    ed->launchFileChooser (kovra::FileKind::kick, "Load kick WAV", "*.wav",
                           juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                           [target = EditorPointer (ed)] (const juce::Array<juce::File>& files)
                           {
                               // A cancelled chooser gives no files or an empty File, and then
                               // nothing is loaded.
                               if (target != nullptr && ! files.isEmpty() && files.getReference (0) != juce::File())
                                   target->loadChosenKick (files.getReference (0));
                           });
}

//==============================================================================
EnvelopePopup::EnvelopePopup (KovraAudioProcessorEditor& e) : editor (&e), seenRestores (e.restoreCount)
{
    startTimer (50);
    setSize (300, 194);

    // Starting values come from here, because this constructor never calls timerCallback.
    const auto values = envelopeValues (e.processor.getWindowState()->decay);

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

        // Every row but sustain (row 2) gets skew 0.4, which gives short times more travel within
        // the 0–2000 and 1–4000 ms ranges.
        if (i != 2)
            slider.setSkewFactor (0.4);

        slider.setValue (values[(size_t) i], juce::dontSendNotification);
        place (*this, slider, { 88, 8 + 36 * i, 204, 30 });
    }

    // Handlers are attached only after every slider holds its value, so the initial setValue calls
    // cannot reach sliderChanged or the undo wrapping.
    for (int i = 0; i < 5; ++i)
    {
        sliders[(size_t) i].onValueChange = [this, i] { sliderChanged (i); };
        e.makeSliderUndoable (sliders[(size_t) i]);
    }
}

EnvelopePopup::~EnvelopePopup() = default;

void EnvelopePopup::timerCallback()
{
    auto* ed = editor.getComponent();

    if (ed == nullptr)
        return;

    const auto values = envelopeValues (ed->processor.getWindowState()->decay);
    // Taken once per tick for all five sliders.
    const bool restored = takeRestore (seenRestores, ed->restoreCount);

    for (size_t i = 0; i < sliders.size(); ++i)
        if (! isBusy (sliders[i], restored))
            sliders[i].setValue (values[i], juce::dontSendNotification);
}

void EnvelopePopup::sliderChanged (int row)
{
    auto* ed = editor.getComponent();

    if (ed == nullptr)
        return;

    auto d = ed->processor.getWindowState()->decay;
    const auto v = (float) sliders[(size_t) row].getValue();

    switch (row)
    {
        case 0: d.attackMs = v; break;
        case 1: d.releaseMs = v; break;
        case 2: d.sustain = v; break;
        // Raising min above max drags max along: min 500 with max 300 makes both 500. The default
        // branch does the reverse for row 4.
        case 3: d.minMs = v; d.maxMs = juce::jmax (d.maxMs, v); break;
        default: d.maxMs = v; d.minMs = juce::jmin (d.minMs, v); break;
    }

    ed->processor.setDecaySettings (d);
    // Both decay sliders are rewritten, so a partner that was pushed shows its new value.
    sliders[3].setValue (d.minMs, juce::dontSendNotification);
    sliders[4].setValue (d.maxMs, juce::dontSendNotification);
}

//==============================================================================
VolumePopup::VolumePopup (KovraAudioProcessorEditor& e) : editor (&e)
{
    setComponentID ("metronome_popup");
    setSize (290, 78);

    setLabel (label, "Metronome volume");
    place (*this, label, { 10, 6, 270, 22 });

    slider.setComponentID ("metronome_volume");
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 82, 24);
    slider.setRange (-60.0, 12.0, 0.1);
    // A double-click returns to 0 dB, which is unity gain.
    slider.setDoubleClickReturnValue (true, 0.0);
    // The text shows "-inf dB" at the floor and reads it back through the helpers above.
    slider.textFromValueFunction = [] (double v) { return metronomeText (v); };
    slider.valueFromTextFunction = [] (const juce::String& text) { return metronomeValueFromText (text); };
    // Shows the stored gain as dB without notifying, so opening the popup writes nothing back.
    slider.setValue (gainToDecibels (e.processor.metronomeVolume.load()), juce::dontSendNotification);
    slider.updateText();
    // Not wrapped as undoable: each change goes straight to setMetronomeVolume as a gain, so -6 dB
    // sends about 0.501.
    slider.onValueChange = [this]
    {
        if (auto* ed = editor.getComponent())
            ed->processor.setMetronomeVolume (decibelsToGain (slider.getValue()));
    };
    place (*this, slider, { 10, 34, 270, 32 });
}

VolumePopup::~VolumePopup() = default;

//==============================================================================
FilePopup::FilePopup (KovraAudioProcessorEditor& e, int slot)
    : editor (&e),
      seenRestores (e.restoreCount),
      slotIndex (slot),
      path (e.cachedBankPaths[slot]),
      launcher (e.processLauncher != nullptr ? e.processLauncher : ProcessLauncher (launchProcess))
{
    setSize (400, 432);
    // Controls are built first, then given the alias and colour, and only then get their handlers,
    // so these initial values run no handler.
    buildControls();
    aliasEditor.setText (e.processor.getDisplayName (path), false);
    // The selector shows the slot's colour forced opaque.
    colourSelector.setCurrentColour (e.processor.getWindowState()->colourOf (slotIndex).withAlpha ((juce::uint8) 0xff),
                                     juce::dontSendNotification);
    installHandlers (e);
    timerCallback();
    startTimer (50);
}

FilePopup::~FilePopup() = default;

void FilePopup::buildControls()
{
    // For "/a/b/kick.wav" this is "kick.wav".
    const auto fileName = path.fromLastOccurrenceOf ("/", false, false);

    headerLabel.setTooltip (fileName + "\n" + path);
    place (*this, headerLabel, { 8, 4, 264, 24 });
    setLabel (volumeLabel, "Volume");
    place (*this, volumeLabel, { 8, 32, 52, 28 });

    volumeSlider.setTooltip ("Clip volume in dB. Right-click or double-click: 0.0 dB.");
    volumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    volumeSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 70, 20);
    // Volume is held in percent from 0 to 200, with 100 as unity; the text functions show and read
    // it in dB.
    volumeSlider.setRange (0.0, 200.0, 0.1);
    volumeSlider.setDoubleClickReturnValue (true, 100.0);
    volumeSlider.textFromValueFunction = [] (double v) { return KovraAudioProcessorEditor::percentToDecibelText (v); };
    volumeSlider.valueFromTextFunction = [] (const juce::String& t) { return KovraAudioProcessorEditor::decibelTextToPercent (t); };
    place (*this, volumeSlider, { 60, 32, 212, 28 });

    setLabel (pitchLabel, "Pitch");
    pitchLabel.setJustificationType (juce::Justification::centred);
    place (*this, pitchLabel, { 280, 32, 112, 20 });

    pitchSlider.setComponentID ("popup_file_pitch");
    pitchSlider.setTooltip ("Loop transposition in semitones. Right-click or double-click: 0. Faster slices leave silence until the next trigger.");
    pitchSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    pitchSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 100, 24);
    // Whole semitones only, from -12 to 12.
    pitchSlider.setRange (-12.0, 12.0, 1.0);
    pitchSlider.setTextValueSuffix (" st");
    pitchSlider.getProperties().set ("bipolarPitch", true);
    pitchSlider.setDoubleClickReturnValue (true, 0.0);
    place (*this, pitchSlider, { 280, 54, 112, 78 });

    loopBarsBox.setComponentID ("popup_loop_bars");
    loopBarsBox.setTooltip ("Musical duration of this WAV in bars.");
    loopBarsBox.addItem ("loop 1 bar", 1);
    loopBarsBox.addItem ("loop 2 bars", 2);
    loopBarsBox.addItem ("loop 4 bars", 4);
    place (*this, loopBarsBox, { 8, 72, 264, 26 });

    portionBox.setComponentID ("popup_file_portion");
    portionBox.setTooltip ("Choose the WAV section used by the matrix.");
    // Its items are filled in refresh, since they depend on the loop length and the matrix window.
    place (*this, portionBox, { 8, 106, 264, 26 });

    setLabel (colourLabel, "File colour");
    place (*this, colourLabel, { 8, 144, 110, 24 });
    defaultColourButton.setComponentID ("reset_file_colour");
    defaultColourButton.setTooltip ("Restore the default file colour.");
    place (*this, defaultColourButton, { 148, 144, 118, 24 });
    applyColourButton.setComponentID ("apply_file_colour");
    applyColourButton.setTooltip ("Apply the selected colour to this file.");
    place (*this, applyColourButton, { 274, 144, 118, 24 });
    colourSelector.setComponentID ("popup_file_colour");
    place (*this, colourSelector, { 8, 174, 384, 176 });

    setLabel (aliasLabel, "Alias");
    place (*this, aliasLabel, { 8, 362, 42, 26 });
    aliasEditor.setComponentID ("file_alias");
    aliasEditor.setTooltip ("Shared by every local preset using this WAV. Empty restores the original name.\n" + path);
    aliasEditor.setMultiLine (false);
    // Typed aliases are cut at maxAliasLength characters.
    aliasEditor.setInputRestrictions (maxAliasLength);
    place (*this, aliasEditor, { 50, 362, 206, 26 });
    applyAliasButton.setComponentID ("apply_file_alias");
    applyAliasButton.setTooltip ("Apply this WAV alias to every local preset using the file.");
    place (*this, applyAliasButton, { 262, 362, 62, 26 });
    resetAliasButton.setComponentID ("reset_file_alias");
    resetAliasButton.setTooltip ("Restore the original WAV name.");
    place (*this, resetAliasButton, { 330, 362, 62, 26 });

    revealButton.setComponentID ("reveal_file_in_explorer");
    revealButton.setTooltip ("Show this WAV in Explorer.");
    // Disabled when the slot has no path.
    revealButton.setEnabled (path.isNotEmpty());
    place (*this, revealButton, { 8, 398, 384, 26 });
}

void FilePopup::installHandlers (KovraAudioProcessorEditor& e)
{
    // Each handler resolves the editor first: the popup can outlive the window.
    const auto withEditor = [this] (std::function<void (KovraAudioProcessorEditor&, KovraAudioProcessor&)> action)
    {
        // The returned lambda owns its action, so each control keeps its own copy.
        return [this, action = std::move (action)]
        {
            if (auto* ed = editor.getComponent())
                action (*ed, ed->processor);
        };
    };

    volumeSlider.onValueChange = withEditor ([this] (auto&, auto& p)
                                             { p.setSlotVolume (slotIndex, (float) volumeSlider.getValue() / 100.0f); });
    pitchSlider.onValueChange = withEditor ([this] (auto&, auto& p)
                                            { p.setSlotPitch (slotIndex, (float) pitchSlider.getValue()); });
    loopBarsBox.onUserChange = withEditor ([this] (auto& ed, auto& p)
    {
        // Item ids are the bar counts 1, 2 and 4, so the id is stored directly.
        p.setSlotLoopBars (slotIndex, loopBarsBox.getSelectedId());
        // refresh rebuilds the portion list for the new loop length before the editor syncs its
        // own controls.
        refresh (ed);
        ed.syncSelectedFileControls();
    });
    portionBox.onUserChange = withEditor ([this] (auto& ed, auto& p)
    {
        const double bars = windowBars (p.matrixSlices.load(), p.triplet.load(), p.portionCode.load());
        // Portion ids start at 1, and the start is (id - 1) times the window length capped at one
        // bar: id 3 with a 2-bar window gives 2.0, and with a half-bar window 1.0.
        p.setSlotPortion (slotIndex, (portionBox.getSelectedId() - 1) * juce::jmin (bars, 1.0));
        ed.syncSelectedFileControls();
    });
    applyColourButton.onClick = withEditor ([this] (auto&, auto& p)
    {
        p.setSlotColour (slotIndex, colourSelector.getCurrentColour().withAlpha ((juce::uint8) 0xff).getARGB());
        repaintEditor();
    });
    defaultColourButton.onClick = withEditor ([this] (auto&, auto& p)
    {
        // This button passes 0 for the default colour; the selector then reloads whatever colour
        // the state now resolves for the slot.
        p.setSlotColour (slotIndex, 0);
        colourSelector.setCurrentColour (p.getWindowState()->colourOf (slotIndex).withAlpha ((juce::uint8) 0xff), juce::dontSendNotification);
        repaintEditor();
    });
    applyAliasButton.onClick = withEditor ([this] (auto& ed, auto& p)
    {
        p.setFileAlias (path, aliasEditor.getText());
        repaintEditor();
        refresh (ed);
    });
    resetAliasButton.onClick = withEditor ([this] (auto& ed, auto& p)
    {
        // An empty alias brings back the original name, and the field is reloaded with the
        // resulting display name.
        p.setFileAlias (path, {});
        aliasEditor.setText (p.getDisplayName (path), false);
        repaintEditor();
        refresh (ed);
    });

    // The six button and box handlers are wrapped after assignment; the two sliders are made
    // undoable separately below.
    for (auto* callback : { &applyColourButton.onClick, &defaultColourButton.onClick, &applyAliasButton.onClick,
                            &resetAliasButton.onClick, &loopBarsBox.onUserChange, &portionBox.onUserChange })
        e.wrapUndoable (*callback);

    e.makeSliderUndoable (volumeSlider);
    e.makeSliderUndoable (pitchSlider);

    // Return runs the already wrapped apply handler, so it makes the same undo step as a click.
    aliasEditor.onReturnKey = [this]
    {
        if (applyAliasButton.onClick != nullptr)
            applyAliasButton.onClick();
    };
    // Escape throws away the typing by reloading the stored display name. It is not in the wrapped
    // list, because it changes nothing in the processor.
    aliasEditor.onEscapeKey = withEditor ([this] (auto&, auto& p) { aliasEditor.setText (p.getDisplayName (path), false); });
    // Uses the launcher fixed in the constructor: the editor's processLauncher when set, otherwise
    // launchProcess.
    revealButton.onClick = [this] { revealInFileManager (path, launcher); };
}

void FilePopup::repaintEditor()
{
    if (auto* ed = editor.getComponent())
    {
        ed->fileList.repaint();
        ed->repaint();
    }
}

void FilePopup::dismiss()
{
    // The timer stops first, so no later tick touches the slot. Disabling then blocks input while
    // the call-out box closes.
    stopTimer();
    setEnabled (false);
    dismissCallOut (*this);
}

void FilePopup::timerCallback()
{
    auto* ed = editor.getComponent();

    if (ed == nullptr)
        return;

    // If the slot now holds another file or none, the popup closes instead of editing it, because
    // its path was fixed at construction.
    if (kovra::refresh::fullPathName (ed->processor.getWindowState()->bankPaths[slotIndex]) != path)
        return dismiss();

    refresh (*ed);
}

void FilePopup::refresh (KovraAudioProcessorEditor& ed)
{
    auto& p = ed.processor;
    const auto state = p.getWindowState();
    // Slot settings are read for the current portion code on every refresh.
    const auto settings = state->settingsOf (slotIndex, p.portionCode.load());
    const int loopBars = settings.loopBars;

    setLabel (headerLabel, "File " + juce::String (slotIndex) + " / " + p.getDisplayName (path));
    loopBarsBox.setSelection (loopBars, false);

    const double bars = windowBars (p.matrixSlices.load(), p.triplet.load(), p.portionCode.load());
    // The key changes only when the loop length or the window does: a 2-bar loop gives 22 with a
    // 1-bar window and 21 with a half-bar window. Items are rebuilt only then.
    const int key = 10 * loopBars + (int) (2.0 * bars);
    const int id = kovra::refresh::portionChoiceId (settings.selectedPortion, bars);

    if (key != portionItemsKey)
    {
        portionItemsKey = key;
        portionBox.clear (juce::dontSendNotification);

        // A loop length of 0 or less leaves the box empty.
        if (loopBars > 0)
            for (const auto& choice : kovra::refresh::portionChoices (loopBars, bars))
                portionBox.addItem (choice.text, choice.id);

        portionBox.setSelection (id, true);
    }
    else
    {
        portionBox.setSelection (id, false);
    }

    // A section can be chosen only when the window is shorter than the loop: a 1-bar window over a
    // 2-bar loop enables the box, while a 4-bar window over 2 bars disables it.
    portionBox.setEnabled (bars < loopBars);
    // Taken once per refresh, shared by both sliders.
    const bool restored = takeRestore (seenRestores, ed.restoreCount);

    if (! isBusy (volumeSlider, restored))
        volumeSlider.setValue (settings.volume * 100.0, juce::dontSendNotification);

    if (! isBusy (pitchSlider, restored))
        pitchSlider.setValue (settings.pitch, juce::dontSendNotification);
}

//==============================================================================
LocalPresetSettings::LocalPresetSettings (KovraAudioProcessorEditor& e, int presetIndex, const juce::String& name,
                                          juce::Colour colour)
    : editor (&e), preset (presetIndex)
{
    setSize (290, 300);

    setLabel (headingLabel, "Local preset " + juce::String (preset));
    place (*this, headingLabel, { 10, 5, 270, 24 });

    nameEditor.setTooltip ("Name of this local preset slot.");
    nameEditor.setTextToShowWhenEmpty ("Slot name", juce::Colour (0xff808080));
    // Names are cut at 32 typed characters.
    nameEditor.setInputRestrictions (32);
    nameEditor.setText (name, false);
    // The field keeps Escape from the call-out box, which closes the other popups with it.
    nameEditor.onEscapeKey = [this] { dismissCallOut (*this); };
    place (*this, nameEditor, { 10, 32, 270, 26 });

    // Starts from the colour the caller passed in.
    colourSelector.setCurrentColour (colour, juce::dontSendNotification);
    place (*this, colourSelector, { 10, 65, 270, 195 });

    applyButton.setTooltip ("Apply this local preset name and colour.");
    applyButton.onClick = [this] { apply(); };
    place (*this, applyButton, { 200, 267, 80, 25 });
}

LocalPresetSettings::~LocalPresetSettings() = default;

void LocalPresetSettings::apply()
{
    auto* ed = editor.getComponent();

    if (ed == nullptr)
        return;

    // The name is trimmed of surrounding whitespace; the colour is passed as selected, alpha
    // included.
    ed->applyLocalPresetSettings (preset, nameEditor.getText().trim(), colourSelector.getCurrentColour());
    // When the editor is gone the method returns earlier, so nothing is applied and the box stays
    // open.
    dismissCallOut (*this);
}
