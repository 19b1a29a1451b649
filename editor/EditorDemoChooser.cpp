/*
 * Lets the user pick the demo-samples folder and loads it into the processor, keeping at most one
 * such chooser open at a time. chooseDemoSamplesFolder stores the chooser in windows.demoChooser
 * and hands it to an injected launcher when one is set, otherwise to kovra::launchChooser. Both
 * callbacks go through a SafePointer to the editor and end in loadDemoSamplesFolder (File), which
 * applies the folder and refreshes the view. The FileChooser overload also releases the stored
 * chooser, deferring its deletion until the callback has returned.
 */
#include "editor/KovraAudioProcessorEditor.h"

#include "editor/parts/Chooser.h"
#include "engine/KovraAudioProcessor.h"

void KovraAudioProcessorEditor::chooseDemoSamplesFolder()
{
    // A second request while a demo chooser exists is ignored.
    if (windows.demoChooser != nullptr)
        return;

    windows.demoChooserShown = true;
    windows.demoChooser = kovra::makeChooser ("Choose the supplied DemoSamples folder (resets the demo session)",
                                              processor.demoSamplesFolder, "*");

    // The callbacks may run after the editor is gone; the SafePointer then yields null and nothing
    // is touched.
    const juce::Component::SafePointer<KovraAudioProcessorEditor> safe (this);
    const auto dialog = kovra::WindowStacking::dialogOpened();

    if (demoChooserLauncher != nullptr)
    {
        // The injected launcher reports a File, and the chooser can be reset here, inside the
        // editor.
        demoChooserLauncher (*windows.demoChooser, [safe, dialog] (const juce::File& result)
        {
            if (auto* editor = safe.getComponent())
            {
                editor->loadDemoSamplesFolder (result);
                editor->windows.demoChooser.reset();
            }
        });
        return;
    }

    kovra::launchChooser (*windows.demoChooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [safe, dialog] (const juce::FileChooser& chooser)
                          {
                              if (auto* editor = safe.getComponent())
                                  editor->loadDemoSamplesFolder (chooser);
                          });
}

void KovraAudioProcessorEditor::loadDemoSamplesFolder (const juce::FileChooser& chooser)
{
    loadDemoSamplesFolder (chooser.getResult());

    // The chooser is still running this callback: it is released now, so a later call can open
    // a new one, and deleted once the callback has returned.
    std::shared_ptr<juce::FileChooser> finished (std::move (windows.demoChooser));
    juce::MessageManager::callAsync ([finished] {});
}

void KovraAudioProcessorEditor::loadDemoSamplesFolder (const juce::File& result)
{
    // A choice that is not a directory, such as a cancelled one giving an empty File, leaves
    // everything as it was.
    if (! result.isDirectory())
        return;

    const auto message = processor.setDemoSamplesFolder (result);
    // An empty message from the processor is shown as "Demo loaded.".
    statusText = message.isNotEmpty() ? message : juce::String ("Demo loaded.");
    lastLoadCounter = processor.stateLoadCounter.load();
    tempoSlider.setValue (processor.tempo.load(), juce::dontSendNotification);
    refreshFileList();
    // One timer tick is run now, so the view updates without waiting for the next one.
    timerCallback();
    repaint();
}
