/*
 * Edits one bank slot's file without selecting it: volume, pitch, loop length, section, colour and
 * alias, plus a button that reveals the file. The constructor builds the controls, loads the alias
 * and colour, installs handlers, runs one refresh and starts a 50 ms timer. Every handler looks up
 * the processor before it acts and skips the action when there is none. Each tick checks that the
 * slot still holds the same file path; if it doesn't, the popup closes, and otherwise it re-reads
 * the slot's settings into the controls. The portion list is rebuilt only when the loop length or
 * the window length changes.
 */
#include "editor/parts/FilePopup.h"

#include "editor/KovraAudioProcessorEditor.h"
#include "editor/logic/RefreshText.h"
#include "editor/parts/PopupControls.h"
#include "engine/KovraAudioProcessor.h"

#include <utility>

using namespace kovra::popups;

FilePopup::FilePopup (PopupContext c, int slot, const juce::String& filePath, ProcessLauncher processLauncher)
    : context (std::move (c)),
      seenRestores (context.restoreCount()),
      slotIndex (slot),
      path (filePath),
      launcher (processLauncher != nullptr ? std::move (processLauncher) : ProcessLauncher (launchProcess))
{
    setSize (400, 432);
    buildControls();
    // The constructor dereferences the processor without checking it, so a popup must be built
    // while a processor exists.
    auto& p = *context.processor();
    aliasEditor.setText (p.getDisplayName (path), false);
    // The colour is forced fully opaque here and again on apply and reset.
    colourSelector.setCurrentColour (p.getWindowState()->colourOf (slotIndex).withAlpha ((juce::uint8) 0xff),
                                     juce::dontSendNotification);
    installHandlers();
    // Fills the controls before the first tick; if the slot already holds another file, this
    // closes the popup at once.
    timerCallback();
    startTimer (50);
}

FilePopup::~FilePopup() = default;

void FilePopup::buildControls()
{
    // Only the part after the last "/" is shown; the tooltip adds the full path.
    const auto fileName = path.fromLastOccurrenceOf ("/", false, false);

    headerLabel.setTooltip (fileName + "\n" + path);
    place (*this, headerLabel, { 8, 4, 264, 24 });
    setLabel (volumeLabel, "Volume");
    place (*this, volumeLabel, { 8, 32, 52, 28 });

    volumeSlider.setTooltip ("Clip volume in dB. Right-click or double-click: 0.0 dB.");
    volumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    volumeSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 70, 20);
    // Volume is shown as a percentage of the stored gain: 100 is unity, and the handler divides by
    // 100, so 150 stores a gain of 1.5.
    volumeSlider.setRange (0.0, 200.0, 0.1);
    volumeSlider.setDoubleClickReturnValue (true, 100.0);
    KovraAudioProcessorEditor::showVolumeInDecibels (volumeSlider);
    place (*this, volumeSlider, { 60, 32, 212, 28 });

    setLabel (pitchLabel, "Pitch");
    pitchLabel.setJustificationType (juce::Justification::centred);
    place (*this, pitchLabel, { 280, 32, 112, 20 });

    pitchSlider.setComponentID ("popup_file_pitch");
    pitchSlider.setTooltip ("Loop transposition in semitones. Right-click or double-click: 0. Faster slices leave silence until the next trigger.");
    pitchSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    pitchSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 100, 24);
    pitchSlider.setRange (-12.0, 12.0, 1.0);
    pitchSlider.setTextValueSuffix (" st");
    pitchSlider.getProperties().set ("bipolarPitch", true);
    pitchSlider.setDoubleClickReturnValue (true, 0.0);
    kovra::readTypedNumbers (pitchSlider);
    place (*this, pitchSlider, { 280, 54, 112, 78 });

    loopBarsBox.setComponentID ("popup_loop_bars");
    loopBarsBox.setTooltip ("Musical duration of this WAV in bars.");
    // Item ids are the bar counts that setSlotLoopBars receives directly.
    loopBarsBox.addItem ("loop 1 bar", 1);
    loopBarsBox.addItem ("loop 2 bars", 2);
    loopBarsBox.addItem ("loop 4 bars", 4);
    place (*this, loopBarsBox, { 8, 72, 264, 26 });

    portionBox.setComponentID ("popup_file_portion");
    portionBox.setTooltip ("Choose the WAV section used by the matrix.");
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
    // With an empty path the reveal button stays disabled.
    revealButton.setEnabled (path.isNotEmpty());
    place (*this, revealButton, { 8, 398, 384, 26 });
}

void FilePopup::installHandlers()
{
    // Each handler resolves the processor first: the popup can outlive the window.
    const auto withProcessor = [this] (std::function<void (KovraAudioProcessor&)> action)
    {
        return [this, action = std::move (action)]
        {
            if (auto* p = context.processor())
                action (*p);
        };
    };

    volumeSlider.onValueChange = withProcessor ([this] (auto& p)
                                                { p.setSlotVolume (slotIndex, (float) volumeSlider.getValue() / 100.0f); });
    pitchSlider.onValueChange = withProcessor ([this] (auto& p)
                                               { p.setSlotPitch (slotIndex, (float) pitchSlider.getValue()); });
    loopBarsBox.onUserChange = withProcessor ([this] (auto& p)
    {
        // Refresh rebuilds the portion list for the new loop length right away instead of waiting
        // for the next tick.
        p.setSlotLoopBars (slotIndex, loopBarsBox.getSelectedId());
        refresh (p);
        context.syncSelectedFile();
    });
    portionBox.onUserChange = withProcessor ([this] (auto& p)
    {
        const double bars = windowBars (p.matrixSlices.load(), p.triplet.load(), p.portionCode.load());
        // The section offset is (id - 1) times the window length capped at one bar: with a
        // half-bar window, id 3 gives 1.0; with a two-bar window it gives 2.0.
        p.setSlotPortion (slotIndex, (portionBox.getSelectedId() - 1) * juce::jmin (bars, 1.0));
        context.syncSelectedFile();
    });
    applyColourButton.onClick = withProcessor ([this] (auto& p)
    {
        p.setSlotColour (slotIndex, colourSelector.getCurrentColour().withAlpha ((juce::uint8) 0xff).getARGB());
        context.repaint();
    });
    defaultColourButton.onClick = withProcessor ([this] (auto& p)
    {
        // Storing 0 returns the slot to its default colour, which is then read back so that the
        // selector shows it.
        p.setSlotColour (slotIndex, 0);
        colourSelector.setCurrentColour (p.getWindowState()->colourOf (slotIndex).withAlpha ((juce::uint8) 0xff), juce::dontSendNotification);
        context.repaint();
    });
    applyAliasButton.onClick = withProcessor ([this] (auto& p)
    {
        // The alias is keyed by file path, not by slot.
        p.setFileAlias (path, aliasEditor.getText());
        context.repaint();
        refresh (p);
    });
    resetAliasButton.onClick = withProcessor ([this] (auto& p)
    {
        p.setFileAlias (path, {});
        aliasEditor.setText (p.getDisplayName (path), false);
        context.repaint();
        refresh (p);
    });

    // The six callbacks are handed to makeUndoable only after all of them are assigned above.
    for (auto* callback : { &applyColourButton.onClick, &defaultColourButton.onClick, &applyAliasButton.onClick,
                            &resetAliasButton.onClick, &loopBarsBox.onUserChange, &portionBox.onUserChange })
        context.makeUndoable (*callback);

    context.makeSliderUndoable (volumeSlider);
    context.makeSliderUndoable (pitchSlider);

    aliasEditor.onReturnKey = [this]
    {
        // Return goes through the apply button's callback, so it takes the same path as a click.
        if (applyAliasButton.onClick != nullptr)
            applyAliasButton.onClick();
    };
    // Escape drops the typed text and shows the current name again without storing anything.
    aliasEditor.onEscapeKey = withProcessor ([this] (auto& p) { aliasEditor.setText (p.getDisplayName (path), false); });
    revealButton.onClick = [this] { revealInFileManager (path, launcher); };
}

void FilePopup::dismiss()
{
    // The timer stops first so that no refresh runs on a popup that is closing, and disabling the
    // popup blocks edits until the call-out has gone.
    stopTimer();
    setEnabled (false);
    dismissCallOut (*this);
}

void FilePopup::timerCallback()
{
    auto* p = context.processor();

    if (p == nullptr)
        return;

    // The slot now holds another file, so the popup must not edit it.
    if (kovra::refresh::fullPathName (p->getWindowState()->bankPaths[slotIndex]) != path)
        return dismiss();

    refresh (*p);
}

void FilePopup::refresh (KovraAudioProcessor& p)
{
    const auto state = p.getWindowState();
    const auto settings = state->settingsOf (slotIndex, p.portionCode.load());
    const int loopBars = settings.loopBars;

    setLabel (headerLabel, "File " + juce::String (slotIndex) + " / " + p.getDisplayName (path));
    loopBarsBox.setSelection (loopBars, false);

    const double bars = windowBars (p.matrixSlices.load(), p.triplet.load(), p.portionCode.load());
    // Combines the loop length and the doubled window length: a 4-bar loop with a half-bar window
    // gives 40 + 1 = 41.
    const int key = 10 * loopBars + (int) (2.0 * bars);
    const int id = kovra::refresh::portionChoiceId (settings.selectedPortion, bars);

    if (key != portionItemsKey)
    {
        portionItemsKey = key;
        // Clearing drops the selection too, so it is set again after the rebuild.
        portionBox.clear (juce::dontSendNotification);

        // A loop length of 0 leaves the list empty.
        if (loopBars > 0)
            for (const auto& choice : kovra::refresh::portionChoices (loopBars, bars))
                portionBox.addItem (choice.text, choice.id);

        portionBox.setSelection (id, true);
    }
    else
    {
        portionBox.setSelection (id, false);
    }

    // A section is only worth choosing when the window is shorter than the loop: a 1-bar window in
    // a 4-bar loop enables it, a 4-bar window does not.
    portionBox.setEnabled (bars < loopBars);
    // Read once per refresh, so both sliders see the same restore state.
    const bool restored = takeRestore (seenRestores, context.restoreCount());

    showValue (volumeSlider, settings.volume * 100.0, restored);
    showValue (pitchSlider, settings.pitch, restored);
}
