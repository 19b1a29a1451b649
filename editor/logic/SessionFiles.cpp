/*
 * Carries out the main window's file actions and returns each one's status line text: chooser
 * settings per purpose, loading and saving session documents, rendering the workspace offline into
 * a WAV, and collecting every referenced file plus a rewritten document into one folder. Every
 * file written goes through writeReplacing, so a target is replaced only after a complete write.
 * The render plays a separate processor built from a snapshot, not the running one. Collecting
 * copies files first, rewrites the document's paths to the copies second and writes the document
 * last, deleting the copies it made when a write fails.
 */
#include "editor/logic/SessionFiles.h"

#include "engine/CaseInsensitive.h"
#include "engine/DocumentFile.h"
#include "engine/DocumentText.h"
#include "engine/Grid.h"
#include "engine/KovraAudioProcessor.h"
#include "engine/RegularFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <map>
#include <vector>

namespace kovra::session
{
namespace
{
const char* const unreadableMessage = "Preset not loaded: file missing or unreadable.";

/** Writes bytes to target through a temporary sibling, replacing target only when every byte
    was written, so a full disk or a lost device never leaves a truncated file behind. */
bool writeReplacing (const juce::File& target, const void* data, size_t size)
{
    // The temporary file sits beside the target and is deleted with this object when the early
    // returns skip the overwrite.
    juce::TemporaryFile temp (target);

    {
        // The inner scope closes the stream before the overwrite; flushing and then checking the
        // status catches a write error that buffering delayed.
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk() || ! out.write (data, size))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}

/** The first free name for a copy of source in folder, or a file there that already holds the
    same bytes: name.wav, then name (2).wav and so on. */
juce::File placeFor (const juce::String& fileName, const std::function<bool (const juce::File&)>& holdsSame,
                     const juce::File& folder)
{
    // Stem and extension come from the name alone, so "kick.wav" gives candidates "kick.wav",
    // "kick (2).wav", "kick (3).wav" and so on.
    const auto stem = juce::File::createFileWithoutCheckingPath (fileName).getFileNameWithoutExtension();
    const auto extension = juce::File::createFileWithoutCheckingPath (fileName).getFileExtension();

    for (int n = 1;; ++n)
    {
        const auto candidate = folder.getChildFile (n == 1 ? fileName : stem + " (" + juce::String (n) + ")" + extension);
        if (! candidate.exists())
            return candidate;
        // An existing entry that is not a regular file, or holds other bytes, is skipped and the
        // next number tried.
        if (isRegularFile (candidate) && holdsSame (candidate))
            return candidate;
    }
}

juce::String joinNames (const juce::StringArray& names)
{
    return names.joinIntoString (", ");
}
} // namespace

//==============================================================================
ChooserSpec chooserSpec (Purpose purpose)
{
    using Browser = juce::FileBrowserComponent;

    switch (purpose)
    {
        // Load also accepts ".xml" documents; collect chooses a folder and has no file pattern.
        case Purpose::load: return { "Load preset", "*.kovra;*.xml", Browser::openMode | Browser::canSelectFiles, FileKind::session };
        case Purpose::save: return { "Save preset", "*.kovra", Browser::saveMode | Browser::canSelectFiles, FileKind::session };
        case Purpose::exportAudio:
            return { "Export workspace WAV", "*.wav", Browser::saveMode | Browser::canSelectFiles, FileKind::exportedAudio };
        case Purpose::collect:
            return { "Collect preset files", {}, Browser::openMode | Browser::canSelectDirectories, FileKind::collectFolder };
    }

    // Reached only for a value outside the enum.
    return {};
}

juce::File withDefaultExtension (Purpose purpose, const juce::File& chosen)
{
    // A cancelled choice (empty File) or a name that already has any extension is kept: "set"
    // becomes "set.kovra" on save, while "set.bak" stays as typed; load and collect never gain
    // one.
    if (chosen == juce::File() || chosen.getFileExtension().isNotEmpty())
        return chosen;
    if (purpose == Purpose::save)
        return chosen.withFileExtension (".kovra");
    if (purpose == Purpose::exportAudio)
        return chosen.withFileExtension (".wav");
    return chosen;
}

juce::String cancelledStatus (Purpose purpose)
{
    switch (purpose)
    {
        case Purpose::load: return "Load cancelled.";
        case Purpose::save: return "Save cancelled.";
        case Purpose::exportAudio: return "Export cancelled.";
        case Purpose::collect: return "Collect cancelled.";
    }

    return {};
}

//==============================================================================
juce::String sessionDocumentText (KovraAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    return kovra::binaryStateText (state.getData(), (int) state.getSize());
}

juce::String loadSession (KovraAudioProcessor& processor, const juce::File& file)
{
    // Only a regular file is read: a FIFO or device of that name would block the window.
    if (! isRegularFile (file))
        return unreadableMessage;

    // Read as a host restore reads: refused documents leave the session as it was. A state
    // saved by the standalone's "Save current state" is read as well as a saved document.
    if (const auto loaded = processor.loadSessionFile (file); loaded.failed())
    {
        // This window reports the refusal itself, with the reason; the flag is for restores
        // the window did not make.
        processor.takeStateLoadRefused();
        return loaded.getErrorMessage();
    }

    // With two missing files this reads "Preset loaded: x.kovra. 2 files are missing: ..."
    auto status = "Preset loaded: " + file.getFileName() + ".";
    if (const auto missing = processor.getMissingFiles().size(); missing > 0)
        status << " " << (int) missing << (missing == 1 ? " file is missing: \"find missing\" relinks it."
                                                         : " files are missing: \"find missing\" relinks them.");
    return status;
}

juce::String saveSession (KovraAudioProcessor& processor, const juce::File& file)
{
    // Kept as std::string so that size() is the byte count written.
    const auto text = sessionDocumentText (processor).toStdString();

    if (! writeReplacing (file, text.data(), text.size()))
        return "Preset not saved: could not write " + file.getFullPathName() + ".";

    return "Preset saved: " + file.getFileName() + ".";
}

//==============================================================================
WorkspaceRender renderWorkspace (KovraAudioProcessor& processor)
{
    WorkspaceRender render;
    // An unprepared processor reports no rate or block size, so the output rate and 512 samples
    // are used instead; host sync takes the host's tempo.
    render.sampleRate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : processor.outputSampleRate;
    const int block = processor.getBlockSize() > 0 ? processor.getBlockSize() : 512;
    const double bpm = processor.hostSync.load() ? processor.effectiveTempo.load() : processor.tempo.load();

    const auto snapshot = processor.takeSnapshot();

    // The snapshot carries the decoded samples, so the instance decodes nothing.
    KovraAudioProcessor instance (false);
    instance.applyStateXml (*snapshot->state, false, snapshot.get());
    // The metronome is switched off in the copy, keeping clicks out of the export.
    instance.setMetronomeEnabled (false);
    instance.setTempo (bpm);
    render.bars = instance.workspaceBars.load();

    const double beats = (double) render.bars * grid::beatsPerBar;
    // Length from the instance's own tempo after setTempo: 16 beats at 120 bpm and 48000 Hz give
    // 16 × 0.5 × 48000 = 384000 samples; at least one sample.
    const int total = juce::jmax (1, (int) std::llround (beats * 60.0 / instance.tempo.load() * render.sampleRate));

    instance.prepareToPlay (render.sampleRate, block);
    instance.setPlaying (true);

    render.audio.setSize (2, total);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    for (int done = 0; done < total; done += block)
    {
        const int n = juce::jmin (block, total - done);
        // The last block is shorter: 1000 samples in blocks of 512 are rendered as 512 then 488,
        // the buffer shrinking without reallocating.
        buffer.setSize (2, n, false, false, true);
        // Cleared each block so no events carry over into the next call.
        midi.clear();
        instance.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            render.audio.copyFrom (ch, done, buffer, ch, 0, n);
    }

    instance.releaseResources();
    return render;
}

juce::String exportWorkspace (KovraAudioProcessor& processor, const juce::File& file)
{
    const auto render = renderWorkspace (processor);
    // The same message covers both an encoding and a writing failure.
    const auto failed = "Workspace not exported: could not write " + file.getFullPathName() + ".";

    juce::MemoryBlock wavBytes;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (wavBytes, false), render.sampleRate, 2, 24, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (render.audio, 0, render.audio.getNumSamples()))
            return failed;
    }

    if (! writeReplacing (file, wavBytes.getData(), wavBytes.getSize()))
        return failed;

    const double seconds = render.audio.getNumSamples() / render.sampleRate;
    return "Workspace exported: " + file.getFileName() + ", " + juce::String (render.bars) + " bar(s), "
         + juce::String (seconds, 2) + " s.";
}

//==============================================================================
juce::String collectSession (KovraAudioProcessor& processor, const juce::File& folder)
{
    if (! folder.isDirectory())
        return "Files not collected: choose an existing folder.";

    const auto document = processor.createStateXml (true);

    // Every referenced file once, in document order, keyed by its full path.
    juce::StringArray sources;
    // Each referenced path is normalised to its full path, so two spellings of one file are copied
    // once, in document order.
    visitElements (*document, [&sources] (juce::XmlElement& e)
    {
        const auto path = e.getStringAttribute ("path");
        if (describesFile (e) && path.isNotEmpty())
            sources.addIfNotAlreadyThere (documentFile (path).getFullPathName());
    });

    std::map<juce::String, juce::File> copies;
    juce::StringArray missing;
    juce::Array<juce::File> created;
    int reused = 0;

    // Only files this call created are deleted; reused files that were already there stay.
    const auto undoCopies = [&created]
    {
        for (const auto& f : created)
            f.deleteFile();
    };

    for (const auto& path : sources)
    {
        const juce::File source (path);
        // An unreadable or absent source is listed by name and its path is left unchanged in the
        // document.
        if (! isRegularFile (source))
        {
            missing.add (source.getFileName());
            continue;
        }

        // A candidate counts as the same file when it is the source itself (collecting into the
        // source's own folder) or has identical bytes; that file is reused instead of copied
        // again.
        const auto target = placeFor (source.getFileName(), [&source] (const juce::File& f) { return f == source || f.hasIdenticalContentTo (source); }, folder);

        if (target.exists())
            ++reused;
        else if (source.copyFileTo (target))
            created.add (target);
        else
        {
            undoCopies();
            return "Files not collected: could not write " + target.getFullPathName() + ".";
        }

        // Keyed by the same full path the rewrite below looks up.
        copies[path] = target;
    }

    // Second pass: path attributes of file elements and Alias elements, and the sample attribute
    // of the Kovra element, are pointed at the copies; paths without a copy are left alone.
    visitElements (*document, [&copies] (juce::XmlElement& e)
    {
        const auto copyOf = [&copies] (const juce::String& path) -> const juce::File*
        {
            // The same normalisation as the first pass, so a relative path finds its copy.
            const auto found = path.isEmpty() ? copies.end() : copies.find (documentFile (path).getFullPathName());
            return found != copies.end() ? &found->second : nullptr;
        };

        if ((describesFile (e) || hasTagIgnoringCase (e, "Alias")) && e.hasAttribute ("path"))
            if (const auto* copy = copyOf (e.getStringAttribute ("path")))
                e.setAttribute ("path", copy->getFullPathName());

        if (hasTagIgnoringCase (e, "Kovra") && e.hasAttribute ("sample"))
            if (const auto* copy = copyOf (e.getStringAttribute ("sample")))
                e.setAttribute ("sample", copy->getFullPathName());
    });

    const auto text = document->toString (juce::XmlElement::TextFormat().singleLine()).toStdString();
    // The document is named after the trimmed preset name made legal for a file name, or "session"
    // when that is empty, numbered like the copies.
    const auto name = juce::File::createLegalFileName (processor.getWindowState()->globalPresetName.trim());
    const auto documentFile = placeFor ((name.isNotEmpty() ? name : juce::String ("session")) + ".kovra", [&text] (const juce::File& f)
    {
        return f.getSize() == (juce::int64) text.size() && f.loadFileAsString().toStdString() == text;
    }, folder);

    // A document with identical text already in the folder is reused instead of written again.
    if (! documentFile.exists() && ! writeReplacing (documentFile, text.data(), text.size()))
    {
        undoCopies();
        return "Files not collected: could not write " + documentFile.getFullPathName() + ".";
    }

    // For example "Copied 3 WAV file(s) to ... (1 already there); session written as set.kovra.
    // Missing: a.wav."
    auto status = "Copied " + juce::String (created.size()) + " WAV file(s) to " + folder.getFullPathName();
    if (reused > 0)
        status << " (" << reused << " already there)";
    status << "; session written as " << documentFile.getFileName() << ".";
    if (! missing.isEmpty())
        status << " Missing: " << joinNames (missing) << ".";
    return status;
}
} // namespace kovra::session
