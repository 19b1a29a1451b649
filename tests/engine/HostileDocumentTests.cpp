#include "engine/DocumentText.h"
#include "engine/KovraAudioProcessor.h"
#include "tests/support/Fixtures.h"
#include "tests/support/SessionFixtures.h"
#include "tests/support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include <unistd.h>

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

    // A reference without digits is no decimal one: the check names the entity, where the
    // parser would only call the document damaged.
    for (const auto* text : { R"(<Kovra>&#;</Kovra>)", R"(<Kovra name="&#;"/>)" })
    {
        SCOPED_TRACE (text);
        const auto check = kovra::checkDocumentText (text);
        EXPECT_TRUE (check.failed());
        EXPECT_TRUE (check.getErrorMessage().contains ("entity"));
    }

    // What the framework's writer puts out passes, escapes and all.
    juce::XmlElement root ("Kovra");
    root.setAttribute ("name", "a \"b\" <c> & 'd'\n\t\x01");
    root.createNewChildElement ("Step")->addTextElement ("x < y & z");
    EXPECT_TRUE (kovra::isParsableDocumentText (root.toString()));
    EXPECT_TRUE (kovra::isParsableDocumentText (root.toString (juce::XmlElement::TextFormat().singleLine())));
}

//==============================================================================
/** Runs work on a thread of its own and says whether it returned within the limit. A hung
    run is left behind on its detached thread with what it holds, so that the test fails
    instead of hanging the whole test run. */
bool returnsWithin (std::chrono::seconds limit, std::function<void()> work)
{
    auto done = std::make_shared<std::promise<void>>();
    auto returned = done->get_future();
    std::thread ([done, work = std::move (work)] { work(); done->set_value(); }).detach();
    return returned.wait_for (limit) == std::future_status::ready;
}

// The parser reads text inside an element from before the space it skipped; its text reader
// stops at once at a processing instruction, so it came back to the same place forever.
const char* const stallingDocuments[] = {
    R"(<Kovra version="28"><Step cell="1"><?k?> x</Step></Kovra>)",
    R"(<Kovra version="28"><Step cell="1"> <?k?>x</Step></Kovra>)",
    R"(<Kovra version="28"><Step cell="1">x<?k?>y</Step></Kovra>)",
    R"(<Kovra version="28"><!-- c --><?k?>x</Kovra>)",
};

TEST (DocumentText, RefusesWithAReasonTheShapesOnWhichTheParserStalls)
{
    for (const auto* text : stallingDocuments)
    {
        SCOPED_TRACE (text);
        auto result = std::make_shared<juce::Result> (juce::Result::ok());
        ASSERT_TRUE (returnsWithin (std::chrono::seconds (20), [text, result] { *result = kovra::checkDocumentText (text); }));
        EXPECT_TRUE (result->failed());
        EXPECT_TRUE (result->getErrorMessage().contains ("processing instruction"));
    }

    // Processing instructions before elements, at the end or between elements are read.
    for (const auto* text : { R"(<Kovra version="28"><?k?><Step/><?k?></Kovra>)", R"(<?k?><Kovra version="28"> <?k?> <Step/> </Kovra>)" })
    {
        SCOPED_TRACE (text);
        EXPECT_TRUE (kovra::checkDocumentText (text).wasOk());
        EXPECT_NE (juce::parseXML (text), nullptr);
    }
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
    // Each refusal says what the file is instead of blaming a version.
    const juce::String tooDeep = "Not loaded: the document nests deeper or uses more entities than a Kovra session does.";
    const juce::String declaresDtd = "Not loaded: the document declares a DTD or entities, which a Kovra session never does.";
    const juce::String stalls = "Not loaded: the document has a processing instruction before text inside an element, which a Kovra session never holds.";
    const auto document = [] (const char* name, const juce::String& text, const juce::String& message)
    {
        return HostileCase { name, blockOfRawText (text), juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), message };
    };
    const juce::MemoryBlock garbage ("\x01\x02garbage bytes that are no session\xff\xfe", 36);
    juce::MemoryBlock wholeBlock = blockOfRawText (whole);

    return {
        document ("deep nesting", nestedSession (hostileDepth), tooDeep),
        document ("entity declaration", R"(<?xml version="1.0"?><!DOCTYPE Kovra [<!ENTITY a "aaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]><Kovra version="28" globalPresetName="&b;"/>)", declaresDtd),
        document ("foreign root", R"(<Session version="28" tempo="99.0"/>)",
                  "Not loaded: the file is an XML document with the root <Session>, not a Kovra session."),
        document ("version 29", R"(<Kovra version="29" tempo="99.0"/>)", "This preset requires a newer version of Kovra."),
        document ("processing instruction before text", stallingDocuments[0], stalls),
        document ("processing instruction after space", stallingDocuments[1], stalls),
        document ("processing instruction inside text", stallingDocuments[2], stalls),
        document ("processing instruction after a comment", stallingDocuments[3], stalls),
        // A lead byte announcing three more bytes, where the text ends after one.
        document ("malformed UTF-8 at the end", juce::String::fromUTF8 ("<Kovra version=\"28\"><a></\xff>", 27), "Not loaded: the file holds binary data, not a Kovra session."),
        // The same in a document refused for what it is, whose reason is then worked out.
        document ("malformed UTF-8 in a refused document", juce::String::fromUTF8 ("<Kovra version=\"29\" tempo=\"99.0\xf8\xa2y", 34),
                  "Not loaded: the file holds binary data, not a Kovra session."),
        { "garbage bytes", garbage, garbage, "Not loaded: the file holds binary data, not a Kovra session." },
        // A block cut off mid-document, its declared length still the whole one.
        { "truncated", juce::MemoryBlock (wholeBlock.getData(), wholeBlock.getSize() / 2),
          juce::MemoryBlock (whole.toRawUTF8(), whole.getNumBytesAsUTF8() / 2),
          "Not loaded: the file is XML that is cut short or damaged, not a readable Kovra session." },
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
            auto p = std::make_shared<KovraAudioProcessor> (false);
            buildSession (*p, temp);
            ProcessorProbe::undoSnapshot (*p) = p->takeSnapshot();
            const auto* undo = ProcessorProbe::undoSnapshot (*p).get();
            const auto before = sessionText (*p);
            const auto file = temp.file ("hostile.kovra");
            ASSERT_TRUE (file.replaceWithData (c.fileBytes.getData(), c.fileBytes.getSize()));
            auto message = std::make_shared<juce::String>();

            const auto load = [p, file, message, block = c.hostBlock, hostState]
            {
                if (hostState)
                    p->setStateInformation (block.getData(), (int) block.getSize());
                else
                    *message = p->loadSessionFile (file).getErrorMessage();
            };

            ASSERT_TRUE (returnsWithin (std::chrono::seconds (20), load));

            if (! hostState)
            {
                EXPECT_EQ (*message, c.message);
            }

            EXPECT_TRUE (p->stateLoadRefused.load());
            EXPECT_EQ (p->stateLoadCounter.load(), 0);
            EXPECT_EQ (sessionText (*p), before);
            EXPECT_EQ (ProcessorProbe::undoSnapshot (*p).get(), undo);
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
        EXPECT_EQ (p.loadSessionFile (missing).getErrorMessage(), "Not loaded: the file is empty or unreadable.");
        EXPECT_TRUE (p.stateLoadRefused.load());
    }
    EXPECT_EQ (sessionText (p), sessionText (source));
}

// The framework's writer never puts out &apos;, but other XML tools do: a session they saved
// is read with every one of the five named entities and character references.
TEST (HostileDocuments, ASessionWithTheEscapesOfAnotherXmlToolIsRead)
{
    const juce::String text = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                              R"(<Kovra version="28" tempo="99.0" globalPresetName="it&apos;s &quot;A&quot; &lt;&amp;&gt; &#66;"/>)";
    const TempFolder temp;
    const auto file = temp.file ("other tool.kovra");
    ASSERT_TRUE (file.replaceWithText (text));

    KovraAudioProcessor fromFile (false);
    EXPECT_TRUE (fromFile.loadSessionFile (file).wasOk());
    EXPECT_EQ (fromFile.getGlobalPresetName(), "it's \"A\" <&> B");

    KovraAudioProcessor fromHost (false);
    const auto block = blockOfRawText (text);
    fromHost.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FALSE (fromHost.stateLoadRefused.load());
    EXPECT_EQ (fromHost.getGlobalPresetName(), "it's \"A\" <&> B");
    EXPECT_EQ (fromHost.tempo.load(), 99.0);
}

// A file over the cap is refused before a byte of it is read: sparse, it costs no disk.
TEST (HostileDocuments, ASessionFileOverTheCapIsRefusedUnread)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    buildSession (p, temp);
    const auto before = sessionText (p);
    const auto file = temp.file ("huge.kovra");
    ASSERT_TRUE (file.replaceWithText (before));
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 64 * 1024 * 1024 + 1), 0);

    EXPECT_EQ (p.loadSessionFile (file).getErrorMessage(), "Preset not loaded: the file is larger than 64 MB.");
    EXPECT_TRUE (p.stateLoadRefused.load());
    EXPECT_EQ (p.stateLoadCounter.load(), 0);
    EXPECT_EQ (sessionText (p), before);

    // At the cap it is read: white space after the root element is still a session document.
    juce::MemoryBlock atCap;
    atCap.append (before.toRawUTF8(), before.getNumBytesAsUTF8());
    atCap.setSize (64 * 1024 * 1024, false);
    std::memset (static_cast<char*> (atCap.getData()) + before.getNumBytesAsUTF8(), ' ', atCap.getSize() - before.getNumBytesAsUTF8());
    ASSERT_TRUE (file.replaceWithData (atCap.getData(), atCap.getSize()));
    EXPECT_TRUE (p.loadSessionFile (file).wasOk());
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
