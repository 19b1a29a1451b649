/*
 * Exercises the processor's per-file alias map: setting and cleaning aliases, merging different
 * spellings of one absolute path into one entry, looking names up, falling back to the file name
 * for display, and moving the map in and out of the state XML. ProcessorProbe exposes the private
 * map, so the tests check its keys and values directly. Each test builds its own processor, so no
 * alias carries over between tests.
 */
#include "engine/KovraAudioProcessor.h"
#include "tests/support/ProcessorProbe.h"

#include <gtest/gtest.h>

namespace
{
// Keys come back in the map's own iteration order, which the write test uses to check that paths
// sort case-insensitively.
juce::StringArray aliasKeys (const KovraAudioProcessor& p)
{
    juce::StringArray keys;
    for (const auto& entry : ProcessorProbe::fileAliases (p))
        keys.add (entry.first);
    return keys;
}

TEST (FileAlias, SetCleansTheAliasAndIgnoresRelativePaths)
{
    struct Case
    {
        juce::String path, alias, expected;
    };
    // Each tab, carriage return or line feed is expected to become one space, and the ends are
    // trimmed. "line\r\nbreak" keeps two spaces, so inner runs are not collapsed. A relative or
    // empty path stores nothing.
    const Case cases[] = {
        { "/loops/a.wav", "  two\twords \n", "two words" },
        { "/loops/a.wav", "line\r\nbreak", "line  break" },
        { "a.wav", "relative", "" },
        { "", "empty path", "" },
    };

    for (const auto& c : cases)
    {
        KovraAudioProcessor p (false);
        p.setFileAlias (c.path, c.alias);
        // A case with an empty expected alias must leave the map empty. The alias is streamed so
        // that a failure names its case.
        EXPECT_EQ (ProcessorProbe::fileAliases (p).size(), c.expected.isEmpty() ? 0u : 1u) << c.alias;
        if (c.expected.isNotEmpty())
        {
            EXPECT_EQ (ProcessorProbe::fileAliases (p).begin()->second, c.expected);
        }
    }

    // An alias that trims to nothing removes the existing entry instead of storing a blank name.
    KovraAudioProcessor p (false);
    p.setFileAlias ("/loops/a.wav", "name");
    p.setFileAlias ("/loops/a.wav", " \t ");
    EXPECT_TRUE (ProcessorProbe::fileAliases (p).empty());
}

TEST (FileAlias, SpellingsOfOnePathShareOneEntry)
{
    KovraAudioProcessor p (false);
    // The first spelling stored becomes the key. Later spellings that differ in case or contain
    // "." and ".." segments update that entry's value, and lookups and removal match the same way.
    p.setFileAlias ("/Loops/Drums/Beat.wav", "first");
    p.setFileAlias ("/loops/drums/BEAT.WAV", "second");
    p.setFileAlias ("/loops/x/../drums/./beat.wav", "third");

    ASSERT_EQ (ProcessorProbe::fileAliases (p).size(), 1u);
    EXPECT_EQ (ProcessorProbe::fileAliases (p).begin()->first, "/Loops/Drums/Beat.wav");
    EXPECT_EQ (p.findFileAlias ("/LOOPS/drums/beat.wav"), "third");

    // An empty alias given through yet another spelling removes the single entry.
    p.setFileAlias ("/LOOPS/DRUMS/beat.wav", "");
    EXPECT_TRUE (ProcessorProbe::fileAliases (p).empty());
}

TEST (FileAlias, FindResolvesARelativePathFromTheWorkingDirectory)
{
    KovraAudioProcessor p (false);
    p.setFileAlias (juce::File::getCurrentWorkingDirectory().getChildFile ("rel.wav").getFullPathName(), "Rel");

    // Lookup makes a relative path absolute against the working directory, while setFileAlias
    // drops relative paths. An empty path finds nothing.
    EXPECT_EQ (p.findFileAlias ("rel.wav"), "Rel");
    EXPECT_EQ (p.findFileAlias ("other.wav"), "");
    EXPECT_EQ (p.findFileAlias (""), "");
}

TEST (FileAlias, DisplayName)
{
    KovraAudioProcessor p (false);
    p.setFileAlias ("/loops/named.wav", "Named");

    // A stored alias wins, matched case-insensitively. Otherwise the name after the last "/" or
    // "\" is used, with only its final extension stripped; dots in directory names are ignored.
    // For example, "/mixed\dir/kick.aiff.wav" gives "kick.aiff".
    const std::pair<juce::String, juce::String> cases[] = {
        { "/loops/named.wav", "Named" },
        { "/loops/NAMED.wav", "Named" },
        { "/loops/take.two.wav", "take.two" },
        { "/loops.v2/noext", "noext" },
        { "C:\\Loops\\beat.wav", "beat" },
        { "C:\\Loops.old\\beat", "beat" },
        { "/mixed\\dir/kick.aiff.wav", "kick.aiff" },
        { "", "" },
    };

    for (const auto& [path, name] : cases)
        EXPECT_EQ (p.getDisplayName (path), name) << path;
}

TEST (FileAlias, ReadReplacesTheMapFromTheDocument)
{
    KovraAudioProcessor p (false);
    p.setFileAlias ("/old.wav", "Old");

    // Tags match in any case, and only the first alias list is read. Entries with a relative path,
    // no path or no name are skipped, as are other tags. "/B.WAV" overwrites the "/b.wav" entry,
    // so the key keeps its first spelling and the value becomes "B2".
    const auto xml = juce::parseXML (R"(<Kovra>
        <fileALIASES>
            <alias path="/b.wav" name=" B "/>
            <Alias path="relative.wav" name="dropped"/>
            <Alias path="/c.wav"/>
            <Alias name="no path"/>
            <Other path="/d.wav" name="D"/>
            <Alias path="/B.WAV" name="B2"/>
        </fileALIASES>
        <FileAliases><Alias path="/e.wav" name="second list"/></FileAliases>
    </Kovra>)");
    p.readFileAliases (*xml);

    ASSERT_EQ (ProcessorProbe::fileAliases (p).size(), 1u);
    EXPECT_EQ (ProcessorProbe::fileAliases (p).begin()->first, "/b.wav");
    EXPECT_EQ (ProcessorProbe::fileAliases (p).begin()->second, "B2");

    // A root with no alias list clears the map, dropping what the earlier read stored.
    p.readFileAliases (juce::XmlElement ("Kovra"));
    EXPECT_TRUE (ProcessorProbe::fileAliases (p).empty());
}

TEST (FileAlias, WriteReplacesTheListAndKeepsCaseInsensitiveOrder)
{
    KovraAudioProcessor p (false);
    juce::XmlElement root ("Kovra");
    root.createNewChildElement ("fileAliases");
    root.createNewChildElement ("Step");

    // The existing list, matched in any case, is removed and a fresh "FileAliases" is appended
    // after the other children. An empty map still writes an empty list.
    p.writeFileAliases (root);
    ASSERT_EQ (root.getNumChildElements(), 2);
    EXPECT_EQ (root.getChildElement (1)->getTagName(), "FileAliases");
    EXPECT_EQ (root.getChildElement (1)->getNumChildElements(), 0);

    p.setFileAlias ("/c.wav", "C");
    p.setFileAlias ("/B.wav", "Bee");
    p.setFileAlias ("/a.wav", "A");
    // Case-insensitive order puts "/B.wav" between "/a.wav" and "/c.wav", where byte order would
    // put it first.
    EXPECT_EQ (aliasKeys (p).joinIntoString (" "), "/a.wav /B.wav /c.wav");

    // A second write replaces the list again rather than adding another one.
    p.writeFileAliases (root);
    ASSERT_EQ (root.getNumChildElements(), 2);
    EXPECT_EQ (root.getChildElement (1)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<FileAliases><Alias path=\"/a.wav\" name=\"A\"/><Alias path=\"/B.wav\" name=\"Bee\"/>"
               "<Alias path=\"/c.wav\" name=\"C\"/></FileAliases>");
}

TEST (FileAlias, OnlyFullDocumentsCarryTheAliases)
{
    KovraAudioProcessor p (false);
    p.setFileAlias ("/x/one.wav", "One");
    p.setFileAlias ("/x/two.wav", "Two");

    // Only the full document (true) carries the list, and it is placed as the first child.
    EXPECT_EQ (p.createStateXml (false)->getChildByName ("FileAliases"), nullptr);
    const auto full = p.createStateXml (true);
    EXPECT_EQ (full->getFirstChildElement()->getTagName(), "FileAliases");

    KovraAudioProcessor q (false);
    q.setFileAlias ("/x/stale.wav", "Stale");
    // Applying a full document without the alias flag leaves q's existing map alone. With the
    // flag, the map is replaced.
    q.applyStateXml (*full, false, nullptr);
    EXPECT_EQ (aliasKeys (q).joinIntoString (" "), "/x/stale.wav");

    q.applyStateXml (*full, true, nullptr);
    EXPECT_EQ (aliasKeys (q).joinIntoString (" "), "/x/one.wav /x/two.wav");
    EXPECT_EQ (q.getDisplayName ("/x/two.wav"), "Two");
}
} // namespace
