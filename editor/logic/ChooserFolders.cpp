#include "editor/logic/ChooserFolders.h"

namespace kovra
{
juce::File ChooserFolders::startFor (FileKind kind) const
{
    if (const auto found = folders.find (kind); found != folders.end() && found->second.isDirectory())
        return found->second;

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void ChooserFolders::remember (FileKind kind, const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    folders[kind] = chosen.isDirectory() ? chosen : chosen.getParentDirectory();
}

ChooserFolders& ChooserFolders::shared()
{
    static ChooserFolders folders;
    return folders;
}
} // namespace kovra
