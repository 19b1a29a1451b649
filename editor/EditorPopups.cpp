/*
 * Opens the editor's popups and the kick file chooser. Each popup is launched in a call-out box
 * anchored to the button that opened it. It receives a PopupContext whose callbacks go through a
 * SafePointer, so they do nothing once the editor is gone. Choosing a kick file decodes it, loads
 * it inside the processor's edit transaction and reports the result in the status text.
 */
#include "editor/KovraAudioProcessorEditor.h"

#include "editor/parts/EnvelopePopup.h"
#include "editor/parts/KickPopup.h"
#include "editor/parts/PopupContext.h"
#include "editor/parts/VolumePopup.h"
#include "engine/KovraAudioProcessor.h"

namespace
{
/** action on the editor, run only while the window is open: a popup can outlive it. */
template <typename Action>
auto whileOpen (juce::Component::SafePointer<KovraAudioProcessorEditor> editor, Action action)
{
    // The returned lambda forwards whatever arguments its caller passes. Once the editor has been
    // deleted, each call is silently ignored.
    return [editor, action] (auto&... arguments)
    {
        if (auto* e = editor.getComponent())
            action (*e, arguments...);
    };
}
} // namespace

void KovraAudioProcessorEditor::launchPopup (std::unique_ptr<juce::Component> popup, juce::Rectangle<int> area)
{
    // The click that closes a popup only closes it: passed on, it would also edit whatever lies
    // under the pointer, and move the keyboard focus there.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (popup), area, this);
    box.setDismissalMouseClicksAreAlwaysConsumed (true);
    focusKeeper.watch (box);
}

juce::Rectangle<int> KovraAudioProcessorEditor::areaOf (juce::Component& anchor)
{
    // The anchor's bounds are converted into the editor's coordinates, which is where launchPopup
    // places the box relative to `this`.
    return getLocalArea (&anchor, anchor.getLocalBounds());
}

PopupContext KovraAudioProcessorEditor::popupContext()
{
    const juce::Component::SafePointer<KovraAudioProcessorEditor> editor (this);
    PopupContext context;
    // Once the editor is gone this returns nullptr, so popups must check it before use.
    context.processor = [editor] { return editor != nullptr ? &editor->processor : nullptr; };
    context.makeUndoable = whileOpen (this, [] (auto& e, std::function<void()>& handler) { e.wrapUndoable (handler); });
    context.makeSliderUndoable = whileOpen (this, [] (auto& e, juce::Slider& slider) { e.makeSliderUndoable (slider); });
    // A closed editor reports a restore count of 0.
    context.restoreCount = [editor] { return editor != nullptr ? editor->restoreCount : 0u; };
    context.repaint = whileOpen (this, [] (auto& e)
    {
        // The file list is a child with its own surface, so it is repainted alongside the editor.
        e.fileList.repaint();
        e.repaint();
    });
    context.syncSelectedFile = whileOpen (this, [] (auto& e) { e.syncSelectedFileControls(); });
    return context;
}

void KovraAudioProcessorEditor::showKickPopup()
{
    // The kick popup receives a callback that reopens the file chooser through this editor,
    // guarded like the context's callbacks.
    launchPopup (std::make_unique<KickPopup> (popupContext(), whileOpen (this, [] (auto& e) { e.chooseKickFile(); })),
                 areaOf (kickSettingsButton));
}

void KovraAudioProcessorEditor::showEnvelopePopup()
{
    launchPopup (std::make_unique<EnvelopePopup> (popupContext()), areaOf (adsrButton));
}

void KovraAudioProcessorEditor::showMetronomePopup()
{
    launchPopup (std::make_unique<VolumePopup> (popupContext()), areaOf (metronomeButton));
}

void KovraAudioProcessorEditor::chooseKickFile()
{
    launchFileChooser (kovra::FileKind::kick, "Load kick WAV", "*.wav",
                       juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                       whileOpen (this, [] (auto& e, const juce::Array<juce::File>& files)
                       {
                           // An empty selection or a default File, as from a cancelled chooser,
                           // loads nothing.
                           if (! files.isEmpty() && files.getReference (0) != juce::File())
                               e.loadChosenKick (files.getReference (0));
                       }));
}

void KovraAudioProcessorEditor::loadChosenKick (const juce::File& file)
{
    // Decoding runs before the transaction opens, so only the load itself sits between the begin
    // and end calls.
    auto [sample, outcome] = kovra::entry::decodeFile (file);

    processor.beginEditTransaction();
    const auto result = processor.loadKick (file, std::move (sample));
    processor.endEditTransaction();

    // A refused kick is reported in the kick's own words; one cut short says what it holds.
    statusText = result.failed() ? result.getErrorMessage()
                                 : kovra::addreport::statusText ("Kick : " + file.getFileName(), { outcome });
    // The timer's work runs at once so the new status and kick appear without waiting for the next
    // tick.
    timerCallback();
}
