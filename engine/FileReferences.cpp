#include "engine/KovraAudioProcessor.h"

namespace
{
// A relative path is taken from the working directory; the File constructor would assert on it.
juce::String fullPathOf (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path).getFullPathName();
}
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
}

juce::String KovraAudioProcessor::findFileAlias (const juce::String& path) const
{
    if (path.isEmpty())
        return {};

    const auto key = fullPathOf (path);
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
