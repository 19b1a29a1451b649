#include "engine/KovraAudioProcessor.h"
#include "engine/FileEntry.h"
#include "engine/DocumentFile.h"
#include "engine/RegularFile.h"

#include <functional>

namespace
{
const char* const relinkFailedMessage = "WAV missing or unreadable: ";
} // namespace

void KovraAudioProcessor::setFileAlias (const juce::String& path, const juce::String& alias)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return;

    const auto key = juce::File (path).getFullPathName();
    const auto value = alias.replaceCharacters ("\r\n\t", "   ").trim();

    const juce::ScopedLock aliases (aliasesLock);

    // An existing entry keeps the spelling under which it was first stored.
    if (value.isNotEmpty())
        fileAliases.insert_or_assign (key, value);
    else
        fileAliases.erase (key);

    lockedStateEdits.fetch_add (1);
}

juce::String KovraAudioProcessor::findFileAlias (const juce::String& path) const
{
    if (path.isEmpty())
        return {};

    const auto key = kovra::documentFile (path).getFullPathName();
    const juce::ScopedLock aliases (aliasesLock);
    const auto found = fileAliases.find (key);
    return found != fileAliases.end() ? found->second : juce::String();
}

juce::String KovraAudioProcessor::getDisplayName (const juce::String& path) const
{
    if (path.isEmpty())
        return {};

    if (const auto alias = findFileAlias (path); alias.isNotEmpty())
        return alias;

    // Documents may come from Windows, so either separator ends the folder part.
    const auto name = path.substring (juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\')) + 1);
    const auto dot = name.lastIndexOfChar ('.');
    return dot >= 0 ? name.substring (0, dot) : name;
}

void KovraAudioProcessor::readFileAliases (const juce::XmlElement& root)
{
    const juce::ScopedLock aliases (aliasesLock);
    fileAliases.clear();

    if (const auto* list = kovra::firstChildIgnoringCase (root, "FileAliases"))
        for (const auto* entry : list->getChildIterator())
            if (kovra::hasTagIgnoringCase (*entry, "Alias"))
                setFileAlias (entry->getStringAttribute ("path"), entry->getStringAttribute ("name"));
}

void KovraAudioProcessor::writeFileAliases (juce::XmlElement& root) const
{
    const juce::ScopedLock aliases (aliasesLock);

    for (auto* child = root.getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        if (kovra::hasTagIgnoringCase (*child, "FileAliases"))
            root.removeChildElement (child, true);
        child = next;
    }

    auto* list = root.createNewChildElement ("FileAliases");

    for (const auto& [path, name] : fileAliases)
    {
        auto* entry = list->createNewChildElement ("Alias");
        entry->setAttribute ("path", path);
        entry->setAttribute ("name", name);
    }
}

std::vector<FileMetadata> KovraAudioProcessor::getMissingFiles()
{
    const auto document = createStateXml (true);
    std::map<juce::String, FileMetadata> missing;

    const std::function<void (juce::XmlElement&)> collectMissingFile = [&missing] (juce::XmlElement& e)
    {
        const auto path = e.getStringAttribute ("path");
        if (! kovra::describesFile (e) || path.isEmpty())
            return;

        // Only a regular file can be decoded, so a folder, FIFO or device of that name is missing
        // too. A relative path is found where loading looks for it, nested presets' included.
        if (kovra::isRegularFile (kovra::documentFile (path)))
            return;

        missing[path] = { path, e.getStringAttribute ("fileBytes").getLargeIntValue(), e.getDoubleAttribute ("durationSeconds", 0.0) };
    };

    kovra::visitElements (*document, collectMissingFile);

    std::vector<FileMetadata> list;
    list.reserve (missing.size());
    for (auto& entry : missing)
        list.push_back (std::move (entry.second));
    return list;
}

juce::Result KovraAudioProcessor::relinkFiles (const std::map<juce::String, juce::File>& oldToNew)
{
    std::map<juce::String, SamplePtr> newFiles;
    for (const auto& [oldPath, newFile] : oldToNew)
        if (const auto path = newFile.getFullPathName(); newFiles.count (path) == 0)
            newFiles[path] = kovra::entry::decodeFile (newFile).sample;

    return relinkFiles (oldToNew, std::move (newFiles));
}

juce::Result KovraAudioProcessor::relinkFiles (const std::map<juce::String, juce::File>& oldToNew,
                                               std::map<juce::String, SamplePtr> newFiles)
{
    std::map<juce::String, SamplePtr> decoded;

    for (const auto& [oldPath, newFile] : oldToNew)
    {
        const auto found = newFiles.find (newFile.getFullPathName());
        if (! newFile.hasFileExtension ("wav") || found == newFiles.end() || found->second == nullptr)
            return juce::Result::fail (relinkFailedMessage + newFile.getFullPathName());
        decoded[oldPath] = found->second;
    }

    // Written, edited and read outside the locks the audio thread tries, as any session read:
    // only the install at the end of the read holds them.
    const auto document = createStateXml (true);

    const std::function<void (juce::XmlElement&)> replaceFilePaths = [&] (juce::XmlElement& e)
    {
        for (const auto& [oldPath, newFile] : oldToNew)
        {
            const auto newPath = newFile.getFullPathName();

            // Aliases are keyed without regard to case, so any spelling of the old file moves.
            if (kovra::hasTagIgnoringCase (e, "Alias") && e.hasAttribute ("path")
                && kovra::documentFile (e.getStringAttribute ("path")).getFullPathName()
                       .equalsIgnoreCase (kovra::documentFile (oldPath).getFullPathName()))
                e.setAttribute ("path", newPath);

            if (kovra::describesFile (e) && e.getStringAttribute ("path") == oldPath)
            {
                e.setAttribute ("path", newPath);
                e.removeAttribute ("fileBytes");
                e.removeAttribute ("durationSeconds");
                writeFileMetadata (e, decoded[oldPath]);
            }

            if (kovra::hasTagIgnoringCase (e, "Kovra") && e.hasAttribute ("sample") && e.getStringAttribute ("sample") == oldPath)
                e.setAttribute ("sample", newPath);
        }
    };

    kovra::visitElements (*document, replaceFilePaths);

    const bool wasRunning = playing.load();
    clearEditHistory();

    // The files decoded for the check are the ones the read takes.
    {
        const juce::ScopedLock state (stateLock);
        decodedForRead.swap (newFiles);
    }
    applyStateXml (*document, true, nullptr);

    const int edited = editedSlot.load();
    if (! fileSequenceEnabled.load() && getActiveSample() == nullptr && edited >= 0 && edited < maxSlots
        && (loadedSlotsMask.load() & (1u << (juce::uint32) edited)) != 0)
        activateSlot (edited);

    playing.store (wasRunning);

    // The session is no longer the demo, whose missing files the main window would otherwise
    // still offer to find, replacing this session.
    demoFilesMissing.store (false);
    demoStatus.clear();

    stateLoadCounter.fetch_add (1);
    return juce::Result::ok();
}

//==============================================================================
// What a document records of each file it names, so that a missing one can be recognised
// when the user relinks it.
void KovraAudioProcessor::writeFileMetadata (juce::XmlElement& element, const SamplePtr& sample)
{
    const juce::ScopedLock metadata (metadataLock);
    const auto path = element.getStringAttribute ("path");

    if (sample != nullptr)
    {
        element.setAttribute ("fileBytes", juce::String (sample->fileBytes));
        element.setAttribute ("durationSeconds", sample->sampleRate > 0.0 ? sample->audio.getNumSamples() / sample->sampleRate : 0.0);
        return;
    }

    // A missing file keeps the size and length last known for it, so relinking can still find it.
    if (const auto known = fileMetadata.find (path); known != fileMetadata.end())
    {
        element.setAttribute ("fileBytes", juce::String (known->second.fileBytes));
        element.setAttribute ("durationSeconds", known->second.durationSeconds);
    }
}

void KovraAudioProcessor::readFileMetadata (const juce::XmlElement& element)
{
    std::function<void (const juce::XmlElement&, int)> visit = [&] (const juce::XmlElement& e, int depth)
    {
        const auto path = e.getStringAttribute ("path");

        if ((kovra::hasTagIgnoringCase (e, "File") || kovra::hasTagIgnoringCase (e, "Kick"))
            && e.hasAttribute ("fileBytes") && path.isNotEmpty())
            fileMetadata[path] = { path, e.getStringAttribute ("fileBytes").getLargeIntValue(),
                                   e.getDoubleAttribute ("durationSeconds", 0.0) };

        if (depth < kovra::maxXmlVisitDepth)
            for (const auto* child : e.getChildIterator())
                visit (*child, depth + 1);
    };

    const juce::ScopedLock metadata (metadataLock);
    visit (element, 0);
}
