#include "editor/KovraAudioProcessorEditor.h"

#include "engine/KovraAudioProcessor.h"
#include "tools/AboutPanel.h"
#include "tools/MissingFilesPanel.h"
#include "tools/MpcPanel.h"
#include "tools/OrbitPanel.h"

namespace
{
/** The key handler the pad and circle windows install: the main window's shortcuts work
    while they have the focus, and a key arriving after the main window closed goes unhandled. */
std::function<bool (const juce::KeyPress&)> forwardKeyToEditor (juce::Component::SafePointer<KovraAudioProcessorEditor> editor)
{
    return [editor] (const juce::KeyPress& key)
    {
        return editor != nullptr && editor->keyPressed (key);
    };
}

/** Builds the pad or circle window on its first opening, its keys going to the editor; true
    when it did. */
template <typename Window>
bool createKeyedWindow (std::unique_ptr<Window>& window, KovraAudioProcessor& processor,
                        juce::Component::SafePointer<KovraAudioProcessorEditor> editor)
{
    if (window != nullptr)
        return false;

    window = std::make_unique<Window> (processor);
    window->getPanel().onKeyPress = forwardKeyToEditor (editor);
    return true;
}
} // namespace

void KovraAudioProcessorEditor::presentToolWindow (juce::DocumentWindow& window, bool created)
{
    if (created)
    {
        if (&window.getLookAndFeel() != &theme)
            window.setLookAndFeel (&theme);
        window.centreAroundComponent (this, window.getWidth(), window.getHeight());
    }

    windows.stack->present (window);
}

std::vector<juce::Component*> KovraAudioProcessorEditor::shownToolWindows() const
{
    std::vector<juce::Component*> shown;
    for (auto* window : std::initializer_list<juce::Component*> { windows.about.get(), windows.missingFiles.get(),
                                                                  windows.ringtracer.get(), windows.mpc.get() })
        if (window != nullptr && window->isVisible())
            shown.push_back (window);
    return shown;
}

void KovraAudioProcessorEditor::parentHierarchyChanged()
{
    if (windows.stack != nullptr)
        windows.stack->restackNow();
}

void KovraAudioProcessorEditor::showMpcWindow()
{
    const bool created = createKeyedWindow (windows.mpc, processor, this);
    presentToolWindow (*windows.mpc, created);
}

void KovraAudioProcessorEditor::showRingtracerWindow()
{
    const bool created = createKeyedWindow (windows.ringtracer, processor, this);
    presentToolWindow (*windows.ringtracer, created);
}

void KovraAudioProcessorEditor::showAboutWindow()
{
    const bool created = windows.about == nullptr;
    if (created)
        windows.about = std::make_unique<AboutWindow> (processor);
    presentToolWindow (*windows.about, created);
}

void KovraAudioProcessorEditor::showMissingFilesWindow()
{
    // Always a fresh window, so its list is the session as it is now; replacing the old one
    // waits for its search, which stops at the entry it is working on.
    windows.missingFiles = std::make_unique<MissingFilesWindow> (processor);
    // The main window's status said what the load left missing; it now says what the relink left.
    windows.missingFiles->getPanel().onRelinked = [this] (const juce::String& result)
    {
        statusText = result;
        refreshAfterRelink();
    };
    windows.missingFiles->getPanel().chooserFolders = chooserFolders;
    presentToolWindow (*windows.missingFiles, true);
}

void KovraAudioProcessorEditor::refreshAfterRelink()
{
    lastLoadCounter = processor.stateLoadCounter.load();
    refreshFileList();
    timerCallback();
    repaint();
}
