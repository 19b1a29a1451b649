#pragma once

#include "editor/logic/PopupValues.h"
#include "editor/parts/Controls.h"
#include "editor/parts/PopupContext.h"

#include <juce_gui_extra/juce_gui_extra.h>

/** One bank slot's alias, volume, loop, section, pitch and colour, edited without selecting it. */
class FilePopup : public juce::Component, private juce::Timer
{
public:
    /** Edits the slot that holds the file at path; launcher shows a folder (empty: the file manager). */
    FilePopup (PopupContext, int slotIndex, const juce::String& path, kovra::popups::ProcessLauncher launcher);
    ~FilePopup() override;

    void timerCallback() override;

private:
    void refresh (KovraAudioProcessor&);
    void buildControls();
    void installHandlers();
    /** Closes the popup: its header and alias name one file, so it must not edit another. */
    void dismiss();

    PopupContext context;
    juce::uint32 seenRestores;
    const int slotIndex;
    const juce::String path;
    kovra::popups::ProcessLauncher launcher;
    juce::TextEditor aliasEditor;
    juce::Label aliasLabel;
    juce::TextButton applyAliasButton { "Apply" };
    juce::TextButton resetAliasButton { "Reset" };
    juce::Label headerLabel;
    juce::Label volumeLabel;
    juce::Label pitchLabel;
    kovra::RightClickResetSlider volumeSlider { 100.0 };
    juce::TextButton revealButton { "reveal in explorer" };
    kovra::RightClickResetSlider pitchSlider { 0.0 };
    juce::ColourSelector colourSelector { juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders
                                          | juce::ColourSelector::showColourspace, 4 };
    juce::Label colourLabel;
    juce::TextButton applyColourButton { "Apply colour" };
    juce::TextButton defaultColourButton { "Default colour" };
    kovra::ProcessorComboBox loopBarsBox;
    kovra::ProcessorComboBox portionBox;
    int portionItemsKey = -1;

    JUCE_DECLARE_NON_COPYABLE (FilePopup)
};
