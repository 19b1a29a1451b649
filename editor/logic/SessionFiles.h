#pragma once

#include "editor/logic/ChooserFolders.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class KovraAudioProcessor;

/** The main window's four session-file buttons: load a session document, save it, export the
    workspace's audio and collect the session's WAV files into one folder. Each operation
    takes the file or folder the user chose, leaves the session as it was when it fails, is
    never an undo step and returns the sentence for the status line. The choosers and the
    replace question are seams, so tests hand the answers in and no dialog ever opens. */
namespace kovra::session
{
enum class Purpose
{
    load,
    save,
    exportAudio,
    collect
};

/** Title, file pattern, browser flags and kind of file of the chooser for one purpose. */
struct ChooserSpec
{
    juce::String title;
    juce::String pattern;
    int flags = 0;
    FileKind kind = FileKind::session;
};

ChooserSpec chooserSpec (Purpose purpose);

/** How the window asks the user: choose starts at the folder it is given and hands the chosen
    file or folder to its callback (an empty File when cancelled); confirmReplace hands true
    when an existing file may be replaced. */
struct Dialogs
{
    std::function<void (Purpose, const juce::File& start, std::function<void (const juce::File&)>)> choose;
    std::function<void (const juce::File&, std::function<void (bool)>)> confirmReplace;
};

/** The chosen file with the extension the purpose writes, added when the user typed none. */
juce::File withDefaultExtension (Purpose purpose, const juce::File& chosen);

/** The text of a cancelled choice or a refused replacement. */
juce::String cancelledStatus (Purpose purpose);

//==============================================================================
/** The full session document exactly as the host state holds it. */
juce::String sessionDocumentText (KovraAudioProcessor& processor);

/** Replaces the whole session with a document file as a host-state restore does: history
    cleared, the document read in full, stateLoadCounter incremented. */
juce::String loadSession (KovraAudioProcessor& processor, const juce::File& file);

/** Writes the session document through a temporary file, so a failed write leaves an existing file whole. */
juce::String saveSession (KovraAudioProcessor& processor, const juce::File& file);

/** One pass of the workspace as rendered offline from the session, without the metronome. */
struct WorkspaceRender
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 44100.0;
    int bars = 1;
};

/** Renders one pass of the workspace at the current tempo and sample rate in a separate
    processor built from the session, so the playing instance is not disturbed. */
WorkspaceRender renderWorkspace (KovraAudioProcessor& processor);

/** Writes renderWorkspace as a 24-bit stereo WAV through a temporary file. */
juce::String exportWorkspace (KovraAudioProcessor& processor, const juce::File& file);

/** Copies every WAV the session refers to (bank, kick, every stored preset) into folder, once
    each and never over a different file of the same name, and writes there a session
    document that refers to the copies. Originals are never moved or deleted. */
juce::String collectSession (KovraAudioProcessor& processor, const juce::File& folder);
} // namespace kovra::session
