/*
 * Keeps the editor's strip of local preset buttons in step with the processor and turns clicks,
 * drags and the settings popup into processor calls. refreshLocalPresetButtons gathers everything
 * the strip shows into a Look, compares it with the last one applied in presetStrip.shown, and
 * restyles the buttons only when something differs. presetStrip.targetMode is shared by all the
 * handlers: 0 means a click launches, 1 means the next slot click stores, and 2 means it clears.
 * After storing or moving a preset, the handlers copy the processor's active preset into
 * presetStrip.lastActive before refreshing the strip.
 */
#include "editor/KovraAudioProcessorEditor.h"

#include "editor/logic/PopupValues.h"
#include "editor/parts/LocalPresetSettings.h"
#include "editor/parts/Palette.h"
#include "engine/KovraAudioProcessor.h"

#include <tuple>

namespace
{
// Number of preset slots in one bank; a preset's global index is bank * perBank + slot.
constexpr int perBank = KovraAudioProcessor::localPresetsPerBank;
const juce::Colour panel (kovra::palette::window::panel);
const juce::Colour accent (kovra::palette::window::accent);
const juce::Colour storeAccent (kovra::palette::presets::storeAccent);
const juce::Colour onBase (kovra::palette::presets::slotOnFill);
const juce::Colour lightText (kovra::palette::text::light);
const juce::Colour mutedText (kovra::palette::text::muted);

// An empty colour text means the preset has no custom colour, so the processor's default for that
// index is used; otherwise the text is read as a 32-bit hex colour.
juce::Colour presetColour (const juce::String& colourText, int preset)
{
    return colourText.isNotEmpty() ? juce::Colour ((juce::uint32) colourText.getHexValue32())
                                   : KovraAudioProcessor::defaultColourForIndex (preset);
}
} // namespace

// Compares the two Looks field by field through std::tie. A field added to Look must also be
// listed here, or a change to it will not reach the buttons.
bool KovraAudioProcessorEditor::PresetStripState::Look::operator== (const Look& o) const noexcept
{
    return std::tie (blinkOn, mode, pending, active, view, flashing, banksWithPresets, slotsWithPresets, names, colours)
        == std::tie (o.blinkOn, o.mode, o.pending, o.active, o.view, o.flashing, o.banksWithPresets, o.slotsWithPresets,
                     o.names, o.colours);
}

void KovraAudioProcessorEditor::refreshLocalPresetButtons()
{
    // The loop below fills names by slot index, so that array must hold exactly one bank.
    static_assert (std::tuple_size_v<decltype (PresetStripState::Look::names)> == perBank);

    PresetStripState::Look look;
    look.mode = presetStrip.targetMode;
    look.pending = processor.pendingLocalPreset.load();
    look.active = processor.activeLocalPreset.load();
    look.view = processor.viewBank.load();
    // The flash slot counts only until flashUntil; after that the Look holds -1 and the flash
    // highlight stops.
    look.flashing = juce::Time::getMillisecondCounterHiRes() < presetStrip.flashUntil ? presetStrip.flashSlot : -1;
    // One 250 ms on, 250 ms off phase shared by every blinking button, while any blinks.
    const bool blinks = look.mode != 0 || look.pending >= 0 || look.flashing >= 0;
    // Example: a counter of 600 ms gives 600 / 250 = 2, which is even, so the phase is on; 800 ms
    // gives 3, so it is off.
    look.blinkOn = blinks && (juce::Time::getMillisecondCounter() / 250) % 2 == 0;

    // Bit b is set for each bank that holds at least one preset; the text colour of each bank
    // button reads it back.
    for (int b = 0; b < (int) bankButtons.size(); ++b)
        if (processor.bankHasLocalPresets (b))
            look.banksWithPresets |= 1u << b;

    for (int i = 0; i < perBank; ++i)
    {
        // Global index of slot i in the bank on view; for example, view 2 and slot 3 give 2 *
        // perBank + 3.
        const int n = look.view * perBank + i;
        std::tie (look.names[(size_t) i], look.colours[(size_t) i]) = processor.getLocalPresetInfo (n);
        if (processor.hasLocalPreset (n))
            look.slotsWithPresets |= 1u << i;
    }

    // Setting a colour builds its property name, and the texts are built anew: only for a change.
    if (look == presetStrip.shown)
        return;

    // The Look is stored first, so the next tick compares against what is applied now.
    presetStrip.shown = look;
    const bool blinkOn = look.blinkOn;
    const int mode = look.mode, pending = look.pending, active = look.active, view = look.view;

    // The store and clear buttons blink together with the strip while their target mode is armed.
    storeButton.setToggleState (mode == 1 && blinkOn, juce::dontSendNotification);
    stripClearButton.setToggleState (mode == 2 && blinkOn, juce::dontSendNotification);
    storeButton.setColour (juce::TextButton::buttonColourId, panel.interpolatedWith (storeAccent, 0.18f));
    storeButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (kovra::palette::presets::storeOnFill));

    for (int b = 0; b < (int) bankButtons.size(); ++b)
    {
        auto& button = bankButtons[(size_t) b];
        button.setToggleState (b == view, juce::dontSendNotification);
        // A pending launch makes its bank button blink at half accent, and this wins over the
        // steady quarter accent of the active preset's bank; the bank is the preset index divided
        // by perBank.
        const float mix = (pending >= 0 && pending / perBank == b && blinkOn) ? 0.5f
                        : (active >= 0 && active / perBank == b)             ? 0.25f
                                                                             : 0.0f;
        button.setColour (juce::TextButton::buttonColourId, panel.interpolatedWith (accent, mix));
        // Banks with no presets get muted, partly transparent text.
        button.setColour (juce::TextButton::textColourOffId,
                          (look.banksWithPresets >> b) & 1u ? lightText : mutedText.withAlpha ((juce::uint8) 0x73));
    }

    // Armed store mode highlights in the store accent; clear mode, pending launches and flashes
    // use the normal accent.
    const auto highlightAccent = mode == 1 ? storeAccent : accent;

    for (int i = 0; i < perBank; ++i)
    {
        auto& button = localPresetButtons[(size_t) i];
        const int n = view * perBank + i;
        button.setComponentID ("local_preset_" + juce::String (n));
        // Reordering by drag is only possible while no store or clear target is armed.
        button.dragEnabled = mode == 0;

        const auto& name = look.names[(size_t) i];
        const auto bar = presetColour (look.colours[(size_t) i], n);
        const bool hasBar = ((look.slotsWithPresets >> i) & 1u) != 0;

        // The bar colour, bar flag and second line are plain fields, so a repaint is requested
        // only when one of them changed.
        if (bar != button.barColour || hasBar != button.hasColourBar || name != button.secondLine)
        {
            button.barColour = bar;
            button.hasColourBar = hasBar;
            button.secondLine = name;
            button.repaint();
        }

        button.setToggleState (n == active, juce::dontSendNotification);

        const bool showPending = n == pending && blinkOn;
        // While a target mode is armed, every slot blinks; otherwise only the pending slot and the
        // flashing slot blink.
        const bool highlight = blinkOn && (n == pending || mode != 0 || n == look.flashing);
        button.setColour (juce::TextButton::buttonColourId, highlight ? panel.interpolatedWith (highlightAccent, 0.42f) : panel);
        button.setColour (juce::TextButton::buttonOnColourId, highlight ? onBase.interpolatedWith (highlightAccent, 0.5f) : onBase);
        button.setColour (juce::TextButton::textColourOffId, showPending ? accent : lightText);
        button.setColour (juce::TextButton::textColourOnId, showPending ? accent : lightText);
        // The pending slot shows " >" after its number during the on phase.
        button.setButtonText (juce::String (n) + (showPending ? " >" : ""));
        button.setTooltip ((name.isEmpty() ? "Local preset " + juce::String (n) : name)
                           + "\nRelease: recall / drag: reorder / right-click: name and colour");
    }
}

void KovraAudioProcessorEditor::beginLocalPresetTargetAction (int mode)
{
    // Pressing the button of the mode that is already armed cancels it back to 0.
    presetStrip.targetMode = mode == presetStrip.targetMode ? 0 : mode;
    statusText = presetStrip.targetMode != 0 ? "Click target slot" : "Local preset action cancelled.";
    refreshLocalPresetButtons();
    repaint();
}

void KovraAudioProcessorEditor::handleLocalPresetClick (int index)
{
    // The clicked button index counts within the bank on view.
    const int n = processor.viewBank.load() * perBank + index;

    if (presetStrip.targetMode != 0)
    {
        const bool store = presetStrip.targetMode == 1;

        if (store)
            processor.storeLocalPreset (n);
        else
            processor.clearLocalPreset (n);

        // An armed mode acts on one slot only and then disarms.
        presetStrip.targetMode = 0;
        // The refresh timer must not announce or flash a state the user just stored.
        presetStrip.lastActive = processor.activeLocalPreset.load();
        statusText = "Local preset " + juce::String (n) + (store ? " stored." : " cleared.");
        refreshLocalPresetButtons();
    }
    else if (processor.launchLocalPreset (n))
    {
        // A launch may have changed the files, tempo and other state, so the timer's sync runs at
        // once instead of waiting for the next tick.
        refreshFileList();
        tempoSlider.setValue (processor.tempo.load(), juce::dontSendNotification);
        timerCallback();
        // A pending preset below 0 after the launch means nothing is waiting, so the selection was
        // applied at once.
        statusText = processor.pendingLocalPreset.load() < 0
                         ? juce::String ("Local selection updated.")
                         : "Local preset " + juce::String (n) + " pending (click again to cancel).";
    }
    else
    {
        statusText = "Local preset " + juce::String (n) + " empty.";
    }

    repaint();
}

// Called on every drag move, and once more with finished set on release. Markers are cleared
// first, so at most one button shows a drop marker.
void KovraAudioProcessorEditor::moveLocalPresetByDrag (int preset, const juce::MouseEvent& e, bool finished)
{
    for (auto& button : localPresetButtons)
        button.dropMarker = 0;

    const auto p = getLocalPoint (e.eventComponent, e.position);
    const auto strip = areas.presetStrip.toFloat();

    // A pointer outside the strip shows no marker and, on release, moves nothing.
    if (p.x >= strip.getX() && p.y >= strip.getY() && p.x < strip.getRight() && p.y < strip.getBottom())
    {
        // The gap between buttons nearest to the pointer, 0 (left of the first) to 16.
        int gap = juce::jlimit (0, perBank, juce::roundToInt ((p.x - strip.getX()) * perBank / strip.getWidth()));

        if (! finished)
        {
            // Gap perBank lies after the last button, so that button shows a right-hand marker
            // (1); any other gap marks the left side of its button (-1).
            localPresetButtons[(size_t) juce::jmin (gap, perBank - 1)].dropMarker = gap == perBank ? 1 : -1;
        }
        else
        {
            // Taking the dragged preset out of an earlier slot shifts the later gaps down by one.
            // Example: slot 2 dropped at gap 6 lands in slot 5.
            if (preset % perBank < gap)
                --gap;

            const int slot = juce::jlimit (0, perBank - 1, gap);
            // A drag reorders within the dragged preset's own bank only.
            const int target = (preset / perBank) * perBank + slot;
            processor.moveLocalPreset (preset, target);
            presetStrip.lastActive = processor.activeLocalPreset.load();
            statusText = slot == preset % perBank ? juce::String ("Local preset order unchanged.")
                                                  : "Local preset moved to slot " + juce::String (target) + ".";
        }
    }

    for (auto& button : localPresetButtons)
        button.repaint();

    if (finished)
    {
        refreshLocalPresetButtons();
        repaint();
    }
}

void KovraAudioProcessorEditor::showLocalPresetSettings (int preset)
{
    const auto [name, colourText] = processor.getLocalPresetInfo (preset);
    // The SafePointer turns null if the editor is destroyed while the popup is open, and the
    // callback then does nothing.
    const auto apply = [editor = juce::Component::SafePointer<KovraAudioProcessorEditor> (this), preset] (const juce::String& newName,
                                                                                                     juce::Colour colour)
    {
        if (editor != nullptr)
            editor->applyLocalPresetSettings (preset, newName, colour);
    };
    // The popup is anchored to the button that shows this preset's slot in the bank.
    launchPopup (std::make_unique<LocalPresetSettings> (preset, name, presetColour (colourText, preset), apply),
                 areaOf (localPresetButtons[(size_t) (preset % perBank)]));
}

void KovraAudioProcessorEditor::applyLocalPresetSettings (int preset, const juce::String& name, juce::Colour colour)
{
    // The colour is stored as text, the same form presetColour reads back.
    processor.setLocalPresetInfo (preset, name, kovra::popups::presetColourText (colour));
    refreshLocalPresetButtons();
}

void KovraAudioProcessorEditor::showBank (int bank)
{
    processor.setViewBank (bank);
    refreshLocalPresetButtons();
    repaint();
}
