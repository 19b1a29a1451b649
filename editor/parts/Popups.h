#pragma once

#include "editor/parts/Controls.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <functional>

class KovraAudioProcessorEditor;

/** Texts and numbers of the main window's popups: free functions, checked without a window. */
namespace kovra::popups
{
using ProcessLauncher = std::function<bool (const juce::StringArray& arguments)>;

/** Starts a program from an argument list with no shell in between, detached from this
    process so that no finished child is ever left unreaped. */
bool launchProcess (const juce::StringArray& arguments);

/** Opens the existing folder that holds path in the file manager: "xdg-open" and the folder as
    one argument, so no character of a name can become a command. False when there is no such
    folder or nothing started. */
bool revealInFileManager (const juce::String& path, const ProcessLauncher& launch);

/** An alias longer than this is cut when typed; it ends up in every session and undo step. */
constexpr int maxAliasLength = 128;

/** Metronome slider text: "-inf dB" at -60 and below, a sign for positive values, one decimal. */
juce::String metronomeText (double decibels);
/** Metronome slider value from typed text: any "inf" or the infinity sign is -60. */
double metronomeValueFromText (const juce::String& text);
/** Gain of a popup decibel slider: 0 at -60 dB and below. */
float decibelsToGain (double decibels);
/** Popup decibel slider value of a gain: -60 for silence, never below -60. */
double gainToDecibels (double gain);

/** Length of the matrix's sliced window in bars. */
double windowBars (int matrixSlices, bool triplet, int portionCode);

/** The kick's start and end after moving one of them: they keep a gap of 0.1 percent. */
struct KickSpan
{
    float in = 0.0f, out = 100.0f;
};
KickSpan moveKickIn (KickSpan span, float in);
KickSpan moveKickOut (KickSpan span, float out);

/** A colour as the local presets store it: lower-case hexadecimal of the opaque colour. */
juce::String presetColourText (juce::Colour colour);
} // namespace kovra::popups

/** Shared by the popups: the editor they edit through, gone when the window closed. */
using EditorPointer = juce::Component::SafePointer<KovraAudioProcessorEditor>;

/** Kick WAV, trigger interval and the four kick sliders. */
class KickPopup : public juce::Component, private juce::Timer
{
public:
    explicit KickPopup (KovraAudioProcessorEditor&);
    ~KickPopup() override;

    void timerCallback() override;

private:
    void sliderChanged (int row);
    void chooseFile();

    EditorPointer editor;
    juce::uint32 seenRestores;
    juce::TextButton chooseButton { "Choose WAV..." };
    juce::Label titleLabel;
    juce::Label fileLabel;
    juce::ComboBox speedBox;
    std::array<juce::Label, 4> rowLabels;
    std::array<juce::Slider, 4> sliders;

    JUCE_DECLARE_NON_COPYABLE (KickPopup)
};

/** The five decay-envelope times and levels. */
class EnvelopePopup : public juce::Component, private juce::Timer
{
public:
    explicit EnvelopePopup (KovraAudioProcessorEditor&);
    ~EnvelopePopup() override;

    void timerCallback() override;

private:
    void sliderChanged (int row);

    EditorPointer editor;
    juce::uint32 seenRestores;
    std::array<juce::Label, 5> rowLabels;
    std::array<juce::Slider, 5> sliders;

    JUCE_DECLARE_NON_COPYABLE (EnvelopePopup)
};

/** The metronome click volume in decibels; not undoable. */
class VolumePopup : public juce::Component
{
public:
    explicit VolumePopup (KovraAudioProcessorEditor&);
    ~VolumePopup() override;

private:
    juce::Label label;
    juce::Slider slider;
    EditorPointer editor;

    JUCE_DECLARE_NON_COPYABLE (VolumePopup)
};

/** One bank slot's alias, volume, loop, section, pitch and colour, edited without selecting it. */
class FilePopup : public juce::Component, private juce::Timer
{
public:
    FilePopup (KovraAudioProcessorEditor&, int slotIndex);
    ~FilePopup() override;

    void timerCallback() override;

private:
    void refresh (KovraAudioProcessorEditor&);
    void buildControls();
    void installHandlers (KovraAudioProcessorEditor&);
    void repaintEditor();
    /** Closes the popup: its header and alias name one file, so it must not edit another. */
    void dismiss();

    EditorPointer editor;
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

/** Name and colour of one local preset. */
class LocalPresetSettings : public juce::Component
{
public:
    LocalPresetSettings (KovraAudioProcessorEditor&, int preset, const juce::String& name, juce::Colour colour);
    ~LocalPresetSettings() override;

private:
    void apply();

    EditorPointer editor;
    const int preset;
    juce::Label headingLabel;
    juce::TextEditor nameEditor;
    juce::ColourSelector colourSelector { juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders
                                          | juce::ColourSelector::showColourspace };
    juce::TextButton applyButton { "Apply" };

    JUCE_DECLARE_NON_COPYABLE (LocalPresetSettings)
};
