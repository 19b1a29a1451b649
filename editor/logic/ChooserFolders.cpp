/*
 * Keeps, for each kind of file dialog, the folder of the last choice, in one static instance
 * shared by the whole process. startFor and lastFor read it back only while that folder still
 * exists. It also supplies the add-loops chooser's flags and finds the deepest existing folder
 * above a path.
 */
#include "editor/logic/ChooserFolders.h"

namespace kovra
{
juce::File ChooserFolders::startFor (FileKind kind) const
{
    // A remembered folder that has since been deleted fails lastFor's isDirectory check, so the
    // home folder is used instead.
    if (const auto last = lastFor (kind); last != juce::File())
        return last;

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File ChooserFolders::lastFor (FileKind kind) const
{
    if (const auto found = folders.find (kind); found != folders.end() && found->second.isDirectory())
        return found->second;

    return {};
}

void ChooserFolders::remember (FileKind kind, const juce::File& chosen)
{
    // An empty File leaves the folder already remembered for this kind as it was.
    if (chosen == juce::File())
        return;

    folders[kind] = chosen.isDirectory() ? chosen : chosen.getParentDirectory();
}

int addChooserFlags (bool systemDialog)
{
    using Browser = juce::FileBrowserComponent;
    return Browser::openMode | Browser::canSelectFiles | (systemDialog ? Browser::canSelectMultipleItems : 0);
}

juce::File nearestExistingFolder (const juce::File& file)
{
    // Only ancestors are tested, not the path itself, and the loop stops before the root, so a
    // path whose only existing ancestor is the root yields none.
    for (auto folder = file.getParentDirectory(); ! folder.isRoot(); folder = folder.getParentDirectory())
        if (folder.isDirectory())
            return folder;

    return {};
}

ChooserFolders& ChooserFolders::shared()
{
    // A function-local static, built once on first call and then returned to every caller.
    static ChooserFolders folders;
    return folders;
}
} // namespace kovra
