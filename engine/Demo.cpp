/*
 * Loads the demo session embedded in the binary, points its WAV references at a samples folder,
 * and remembers a chosen folder in a per-user preference file. Every load goes through
 * loadDemoDocument, which parses and checks the text, rewrites paths with rewriteDemoPaths and
 * only then applies the state. startDemoSession tries the DemoSamples folder beside the module
 * strictly, then falls back non-strictly to a remembered folder, and setDemoSamplesFolder saves a
 * folder only after a strict load from it succeeds.
 */
#include "engine/KovraAudioProcessor.h"
#include "engine/DocumentText.h"
#include "engine/RegularFile.h"

#include "KovraDemoSession.h"

#include <functional>

namespace
{
const char* const invalidDemoMessage = "Invalid embedded demo preset.";
const char* const incompleteFolderMessage = "This folder does not contain all the demo WAVs. Choose the DemoSamples folder supplied with Kovra.";
const char* const absolutePathMessage = "Embedded demo preset must use relative WAV paths.";
const char* const outsideFolderMessage = "Embedded demo WAV path is outside the samples folder.";
const char* const noFolderMessage = "Choose an existing demo samples folder.";
const char* const notSavedMessage = "Demo loaded, but the samples folder preference could not be saved.";
const char* const defaultFolderMissingMessage = "DemoSamples folder not found.";

const char* const preferenceKey = "demoSamplesFolder";
const char* const demoFolderName = "DemoSamples";

/** Makes every WAV reference of the document a file inside folder; error gets the last
    refusal, missing is set when a bank or kick file is not there to be decoded. */
void rewriteDemoPaths (juce::XmlElement& root, const juce::File& folder, juce::String& error, bool& missing)
{
    // A std::function rather than a plain lambda so the walk can call itself; elements more than
    // maxXmlVisitDepth levels below root are never visited.
    std::function<void (juce::XmlElement&, int)> visit = [&] (juce::XmlElement& e, int depth)
    {
        // Every session root counts, the nested preset documents' included.
        const bool isRoot = kovra::hasTagIgnoringCase (e, "Kovra");
        const bool isAlias = kovra::hasTagIgnoringCase (e, "Alias");
        const bool names = isRoot || isAlias || kovra::hasTagIgnoringCase (e, "File") || kovra::hasTagIgnoringCase (e, "Kick");
        // Session roots keep their WAV in the sample attribute, every other naming element in
        // path.
        const juce::Identifier attribute (isRoot ? "sample" : "path");
        const auto value = names ? e.getStringAttribute (attribute) : juce::String();

        if (value.isNotEmpty())
        {
            if (juce::File::isAbsolutePath (value))
            {
                error = absolutePathMessage;
                // Returning skips only this element and its children; siblings are still visited,
                // so a later refusal overwrites an earlier one.
                return;
            }

            const auto file = folder.getChildFile (value);
            // A value that climbs out with "../" resolves outside folder and is refused here.
            if (! file.isAChildOf (folder))
            {
                error = outsideFolderMessage;
                return;
            }

            // The loader decodes regular files only, so anything else of that name is missing.
            if (! isAlias && ! kovra::isRegularFile (file))
                missing = true;

            // Alias paths are rewritten even when nothing is found there, as only File and Kick
            // set missing.
            e.setAttribute (attribute, file.getFullPathName());
        }

        if (depth < kovra::maxXmlVisitDepth)
            for (auto* child : e.getChildIterator())
                visit (*child, depth + 1);
    };

    visit (root, 0);
}
} // namespace

//==============================================================================
kovra::DemoEnvironment kovra::DemoEnvironment::current()
{
    return { juce::File::getSpecialLocation (juce::File::userHomeDirectory),
             juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory() };
}

juce::PropertiesFile::Options KovraAudioProcessor::demoPreferenceOptions (const juce::File& home)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "KovraDemo";
    options.filenameSuffix = "settings";
   #if JUCE_LINUX
    // The framework puts folderName straight under the home folder; settings belong in ~/.config.
    options.folderName = home.getChildFile (".config/Velq").getFullPathName();
   #else
    // home is needed only for the Linux folder.
    juce::ignoreUnused (home);
    options.folderName = "Velq";
   #endif
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

//==============================================================================
juce::String KovraAudioProcessor::loadEmbeddedDemo (const juce::File& folder, bool strict)
{
    return loadDemoDocument (juce::String::fromUTF8 (KovraDemoData::demo_preset_kovra, KovraDemoData::demo_preset_kovraSize),
                             folder, strict);
}

juce::String KovraAudioProcessor::loadDemoDocument (const juce::String& text, const juce::File& folder, bool strict)
{
    // Null when the text fails the outside-document checks: invalid UTF-8, a DTD or entity
    // declaration, or nesting too deep.
    const auto root = kovra::parseDocumentFromOutside (text);

    // Needs a Kovra root with at least one Step child.
    if (root == nullptr || ! kovra::hasTagIgnoringCase (*root, "Kovra") || kovra::firstChildIgnoringCase (*root, "Step") == nullptr)
        return invalidDemoMessage;

    if (const auto compatible = checkPresetCompatibility (*root); compatible.failed())
        return compatible.getErrorMessage();

    juce::String error;
    bool missing = false;
    rewriteDemoPaths (*root, folder, error, missing);

    // Any refusal returns before the edit history or the state is touched.
    if (error.isNotEmpty())
        return error;

    // A non-strict load accepts missing files and records that in demoFilesMissing instead.
    if (strict && missing)
        return incompleteFolderMessage;

    root->setAttribute ("globalPresetName", "Demo");

    clearEditHistory();
    applyStateXml (*root, true, nullptr);
    // Only the folder, the missing flag and the counter are set under the lock; applyStateXml runs
    // before it is taken.
    const juce::ScopedLock state (stateLock);
    demoSamplesFolder = folder;
    demoFilesMissing.store (missing);
    // Bumped last, after the folder and missing flag are stored.
    stateLoadCounter.fetch_add (1);
    return {};
}

juce::String KovraAudioProcessor::setDemoSamplesFolder (const juce::File& folder, const DemoEnvironment& where)
{
    if (! folder.isDirectory())
        return noFolderMessage;

    if (const auto refused = loadEmbeddedDemo (folder, true); refused.isNotEmpty())
        return refused;

    // The old status is cleared only once the strict load has succeeded.
    demoStatus.clear();

    juce::PropertiesFile preferences (demoPreferenceOptions (where.home));
    preferences.setValue (preferenceKey, folder.getFullPathName());

    // The demo stays loaded even when saving fails; only the message tells the caller.
    return preferences.saveIfNeeded() ? juce::String() : juce::String (notSavedMessage);
}

void KovraAudioProcessor::startDemoSession (const DemoEnvironment& where)
{
    const auto remembered = juce::PropertiesFile (demoPreferenceOptions (where.home)).getValue (preferenceKey);
    const auto defaultFolder = where.moduleFolder.getChildFile (demoFolderName);

    // With no DemoSamples folder beside the module the status is the not-found message, which is
    // not empty, so the fallback below runs.
    auto status = defaultFolder.isDirectory() ? loadEmbeddedDemo (defaultFolder, true) : juce::String (defaultFolderMissingMessage);

    if (status.isNotEmpty())
    {
        // A relative or empty remembered path is ignored and the default folder is retried
        // non-strictly, so a demo with missing WAVs still loads.
        const bool useRemembered = remembered.isNotEmpty() && juce::File::isAbsolutePath (remembered);
        status = loadEmbeddedDemo (useRemembered ? juce::File (remembered) : defaultFolder, false);
    }

    // Empty on success, otherwise the last refusal or message.
    demoStatus = status;
}
