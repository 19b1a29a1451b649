#include "engine/DocumentText.h"
#include "engine/KovraAudioProcessor.h"
#include "tests/support/Fixtures.h"
#include "tests/support/SessionFixtures.h"
#include "tests/support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using kovra::test::blockOfRawText;
using kovra::test::buildSession;
using kovra::test::sessionText;
using kovra::test::TempFolder;

constexpr int hostileDepth = 200000;

juce::String repeated (const juce::String& text, int times)
{
    // juce::String finds its own end on every append, so long texts are built here.
    std::string result;
    const auto unit = text.toStdString();
    result.reserve (unit.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        result += unit;
    return juce::String (result);
}

/** A version 28 session whose first child holds a chain of levels elements, each inside the last. */
juce::String nestedSession (int levels, const juce::String& tag = "a")
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><Kovra version="28" tempo="99.0">)" + repeated ("<" + tag + ">", levels)
           + repeated ("</" + tag + ">", levels) + "</Kovra>";
}

/** Depth of the deepest element below root, root being 0; for trees small enough to walk. */
int depthBelow (const juce::XmlElement& root)
{
    int deepest = 0;
    for (const auto* child : root.getChildIterator())
        if (! child->isTextElement())
            deepest = std::max (deepest, 1 + depthBelow (*child));
    return deepest;
}

//==============================================================================
// Each shape hides nesting from a scan that does not read the text as the parser does, and
// nests its last element levels deep below the root. Where the parser returns a tree, the tree
// shows that it really nests that deep; the others are read the same way but end in an error.
TEST (DocumentText, TheDepthCheckSeesTheNestingTheParserBuilds)
{
    const auto chain = [] (const juce::String& before, const juce::String& open, const juce::String& after)
    {
        return [=] (int n) { return before + repeated (open, n) + repeated ("</a>", n) + after; };
    };

    const struct { const char* name; std::function<juce::String (int)> text; } shapes[] = {
        { "plain chain", chain ("<Kovra>", "<a>", "</Kovra>") },
        { "self-closing siblings on every level", chain ("<Kovra>", "<b/><c x='1'/><a>", "</Kovra>") },
        { "closing tags inside an attribute value", chain ("<Kovra v=\"" + repeated ("</a>", 100) + "\">", "<a>", "</Kovra>") },
        { "closing tags inside comments", chain ("<Kovra>", "<a><!-- </a> -->", "</Kovra>") },
        { "closing tags inside CDATA", chain ("<Kovra>", "<a><![CDATA[</a>]]>", "</Kovra>") },
        { "closing tags inside processing instructions", chain ("<Kovra>", "<a><? </a> ?>", "</Kovra>") },
        { "a gap after the bracket", chain ("<Kovra>", "< a>", "</Kovra>") },
        { "a comment inside the tag", chain ("<Kovra>", "<a <!-- /> -->>", "</Kovra>") },
        { "quotes in text", chain ("<Kovra>\"", "<a>'", "\"</Kovra>") },
        { "escaped tags", chain ("<Kovra>", "<a t=\"&lt;/a&gt;&#47;&quot;\">&amp;&#60;/a&gt;", "</Kovra>") },
        { "a stray quote in a tag", chain ("<Kovra><x \"/>", "<a>", "\"</Kovra>") },
        { "a stray quote after a name", chain ("<Kovra><x y \"/>", "<a>", "\"</Kovra>") },
    };

    for (const auto& shape : shapes)
    {
        for (const int levels : { kovra::maxXmlVisitDepth - 2, kovra::maxXmlVisitDepth, kovra::maxXmlVisitDepth + 1, 90 })
        {
            SCOPED_TRACE (juce::String (shape.name) + ", " + juce::String (levels) + " levels");
            const auto text = shape.text (levels);

            if (const auto parsed = juce::parseXML (text))
            {
                EXPECT_EQ (depthBelow (*parsed), levels);
            }

            EXPECT_EQ (kovra::isParsableDocumentText (text), levels <= kovra::maxXmlVisitDepth);
        }
    }
}

TEST (DocumentText, RefusesDeclarationsAndEntitiesOurWriterNeverProduces)
{
    // An unknown entity is read up to its ';' and, starting with '<', parsed as elements.
    EXPECT_FALSE (kovra::isParsableDocumentText ("<Kovra>&" + repeated ("<a>", hostileDepth) + ";</Kovra>"));
    EXPECT_FALSE (kovra::isParsableDocumentText (R"(<Kovra name="&x<a>;"/>)"));
    EXPECT_FALSE (kovra::isParsableDocumentText (R"(<Kovra>&#x3c;</Kovra>)"));
    EXPECT_FALSE (kovra::isParsableDocumentText (R"(<!DOCTYPE Kovra [<!ENTITY a "aaaa">]><Kovra/>)"));
    EXPECT_FALSE (kovra::isParsableDocumentText (R"(<!doctype Kovra><Kovra/>)"));

    // What the framework's writer puts out passes, escapes and all.
    juce::XmlElement root ("Kovra");
    root.setAttribute ("name", "a \"b\" <c> & 'd'\n\t\x01");
    root.createNewChildElement ("Step")->addTextElement ("x < y & z");
    EXPECT_TRUE (kovra::isParsableDocumentText (root.toString()));
    EXPECT_TRUE (kovra::isParsableDocumentText (root.toString (juce::XmlElement::TextFormat().singleLine())));
}

//==============================================================================
struct HostileCase
{
    const char* name;
    juce::MemoryBlock hostBlock;
    juce::MemoryBlock fileBytes;
    juce::String message;
};

std::vector<HostileCase> hostileCases()
{
    KovraAudioProcessor source (false);
    const auto whole = source.createStateXml (true)->toString();
    const auto refused = juce::String (KovraAudioProcessor::stateRefusedMessage);
    const auto document = [] (const char* name, const juce::String& text, const juce::String& message)
    {
        return HostileCase { name, blockOfRawText (text), juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), message };
    };
    const juce::MemoryBlock garbage ("\x01\x02garbage bytes that are no session\xff\xfe", 36);
    juce::MemoryBlock wholeBlock = blockOfRawText (whole);

    return {
        document ("deep nesting", nestedSession (hostileDepth), refused),
        document ("entity declaration", R"(<?xml version="1.0"?><!DOCTYPE Kovra [<!ENTITY a "aaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]><Kovra version="28" globalPresetName="&b;"/>)", refused),
        document ("foreign root", R"(<Session version="28" tempo="99.0"/>)", refused),
        document ("version 29", R"(<Kovra version="29" tempo="99.0"/>)", "This preset requires a newer version of Kovra."),
        { "garbage bytes", garbage, garbage, refused },
        // A block cut off mid-document, its declared length still the whole one.
        { "truncated", juce::MemoryBlock (wholeBlock.getData(), wholeBlock.getSize() / 2),
          juce::MemoryBlock (whole.toRawUTF8(), whole.getNumBytesAsUTF8() / 2), refused },
    };
}

TEST (HostileDocuments, AreRefusedThroughTheHostStateAndTheSessionFileAlike)
{
    const TempFolder temp;

    for (const auto& c : hostileCases())
    {
        for (const bool hostState : { true, false })
        {
            SCOPED_TRACE (juce::String (c.name) + (hostState ? " through the host state" : " through a session file"));
            KovraAudioProcessor p (false);
            buildSession (p, temp);
            ProcessorProbe::undoSnapshot (p) = p.takeSnapshot();
            const auto* undo = ProcessorProbe::undoSnapshot (p).get();
            const auto before = sessionText (p);

            if (hostState)
            {
                p.setStateInformation (c.hostBlock.getData(), (int) c.hostBlock.getSize());
            }
            else
            {
                const auto file = temp.file ("hostile.kovra");
                ASSERT_TRUE (file.replaceWithData (c.fileBytes.getData(), c.fileBytes.getSize()));
                EXPECT_EQ (p.loadSessionFile (file).getErrorMessage(), c.message);
            }

            EXPECT_TRUE (p.stateLoadRefused.load());
            EXPECT_EQ (p.stateLoadCounter.load(), 0);
            EXPECT_EQ (sessionText (p), before);
            EXPECT_EQ (ProcessorProbe::undoSnapshot (p).get(), undo);
        }
    }
}

TEST (HostileDocuments, ASessionFileLoadsLikeAHostRestore)
{
    const TempFolder temp;
    KovraAudioProcessor source (false);
    buildSession (source, temp);
    const auto file = temp.file ("session.kovra");
    ASSERT_TRUE (file.replaceWithText (sessionText (source)));

    KovraAudioProcessor p (false);
    p.playing = true;
    p.demoFilesMissing = true;
    ProcessorProbe::undoSnapshot (p) = p.takeSnapshot();

    EXPECT_TRUE (p.loadSessionFile (file).wasOk());
    EXPECT_EQ (sessionText (p), sessionText (source));
    EXPECT_EQ (p.stateLoadCounter.load(), 1);
    EXPECT_FALSE (p.stateLoadRefused.load());
    EXPECT_FALSE (p.playing.load());
    EXPECT_FALSE (p.demoFilesMissing.load());
    EXPECT_FALSE (p.hasUndoStep());

    // A folder or a file that is not there is refused like unreadable text.
    for (const auto& missing : { temp.get(), temp.file ("absent.kovra") })
    {
        p.stateLoadRefused = false;
        EXPECT_EQ (p.loadSessionFile (missing).getErrorMessage(), KovraAudioProcessor::stateRefusedMessage);
        EXPECT_TRUE (p.stateLoadRefused.load());
    }
    EXPECT_EQ (sessionText (p), sessionText (source));
}

TEST (HostileDocuments, NestingUpToTheLimitIsReadAndOneLevelMoreIsNot)
{
    KovraAudioProcessor p (false);

    EXPECT_TRUE (p.loadSessionDocument (nestedSession (kovra::maxXmlVisitDepth)).wasOk());
    EXPECT_EQ (p.tempo.load(), 99.0);

    p.tempo = 120.0;
    EXPECT_TRUE (p.loadSessionDocument (nestedSession (kovra::maxXmlVisitDepth + 1)).failed());
    EXPECT_TRUE (p.stateLoadRefused.load());
    EXPECT_EQ (p.tempo.load(), 120.0);
    EXPECT_EQ (p.stateLoadCounter.load(), 1);
}

TEST (HostileDocuments, ADeepDemoDocumentIsRefused)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    buildSession (p, temp);
    const auto before = sessionText (p);
    const auto deep = nestedSession (hostileDepth, "Step");

    EXPECT_EQ (p.loadDemoDocument (deep, temp.get(), false), "Invalid embedded demo preset.");
    EXPECT_EQ (sessionText (p), before);
    EXPECT_EQ (p.stateLoadCounter.load(), 0);
}

// A host may restore its state on a thread with a small stack: the check and every walk
// over the document stay within a bounded depth.
TEST (HostileDocuments, RestoreOnASmallStack)
{
    struct Restore : juce::Thread
    {
        Restore() : juce::Thread ("restore", 256 * 1024) {}
        void run() override
        {
            for (const auto& text : { nestedSession (hostileDepth), nestedSession (kovra::maxXmlVisitDepth) })
            {
                const auto block = blockOfRawText (text);
                processor.setStateInformation (block.getData(), (int) block.getSize());
            }
        }
        KovraAudioProcessor processor { false };
    } restore;

    ASSERT_TRUE (restore.startThread());
    ASSERT_TRUE (restore.waitForThreadToExit (60000));
    EXPECT_TRUE (restore.processor.stateLoadRefused.load());
    EXPECT_EQ (restore.processor.stateLoadCounter.load(), 1);
    EXPECT_EQ (restore.processor.tempo.load(), 99.0);
}
} // namespace
