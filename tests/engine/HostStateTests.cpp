#include "engine/KovraAudioProcessor.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using kovra::test::blockOfRawText;
using kovra::test::TempFolder;
using kovra::test::writeRampWav;

juce::String fullText (KovraAudioProcessor& p)
{
    return p.createStateXml (true)->toString();
}

/** A session away from the defaults, with a decoded file, an alias and a local preset. */
void buildSession (KovraAudioProcessor& p, const TempFolder& temp)
{
    const auto wav = writeRampWav (temp.file ("loop.wav"), 64, 1000.0, 1);
    ASSERT_TRUE (p.loadSlot (1, wav, false).wasOk());
    ASSERT_TRUE (p.activateSlot (1).wasOk());
    p.tempo = 97.25;
    p.setWorkspaceBars (4);
    p.setMatrixCell (7, 9, 4);
    p.metronomeEnabled = true;
    p.setFileAlias (wav.getFullPathName(), "Groove");
    p.globalPresetName = "Set";
    p.localPresets[5] = { p.createStateXml (false), "Five", {} };
}

juce::MemoryBlock blockOf (const juce::String& text)
{
    juce::MemoryBlock block;
    const auto xml = juce::parseXML (text);
    EXPECT_NE (xml, nullptr) << text;
    if (xml != nullptr)
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

TEST (HostState, TheBinaryBlockRoundTripsIntoAFreshProcessor)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    buildSession (p, temp);

    juce::MemoryBlock block;
    p.getStateInformation (block);

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::memcmp (block.getData(), "VC2!", 4), 0);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (block[block.getSize() - 1], 0);

    KovraAudioProcessor q (false);
    q.playing = true;
    q.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (fullText (q), fullText (p));
    EXPECT_EQ (q.stateLoadCounter.load(), 1);
    EXPECT_FALSE (q.stateLoadRefused.load());
    EXPECT_FALSE (q.playing.load());
    EXPECT_EQ (q.getDisplayName (p.samplePaths[1]), "Groove");
}

TEST (HostState, ARootInAnyCaseAndAnOlderVersionAreAccepted)
{
    KovraAudioProcessor p (false);
    const auto block = blockOf (R"(<kovra version="27" tempo="99.0"/>)");
    p.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (p.tempo.load(), 99.0);
    EXPECT_EQ (p.stateLoadCounter.load(), 1);
    EXPECT_FALSE (p.stateLoadRefused.load());
}

TEST (HostState, RefusedBlocksLeaveTheSessionUntouched)
{
    const juce::String entityDocument = R"(<?xml version="1.0"?><!DOCTYPE Kovra [<!ENTITY a "aaaaaaaa">]><Kovra version="28" globalPresetName="&a;"/>)";
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "newer version", blockOf (R"(<Kovra version="29"/>)") },
        { "legacy version", blockOf (R"(<Kovra version="26"/>)") },
        { "legacy data", blockOf (R"(<Kovra version="28"><Step rebuildFileTrajectory="1"/></Kovra>)") },
        { "foreign root", blockOf (R"(<Session version="28"/>)") },
        { "garbage", juce::MemoryBlock ("\x01\x02garbage bytes that are no state\xff", 34) },
        { "unparsable text", blockOfRawText (R"(<Kovra version="28><Step/></Kovra>)") },
        { "entity definition", blockOfRawText (entityDocument) },
        { "lower-case declaration", blockOfRawText (R"(<!doctype Kovra><Kovra version="28"/>)") },
    };

    for (const auto& [name, block] : cases)
    {
        SCOPED_TRACE (name);
        const TempFolder temp;
        KovraAudioProcessor p (false);
        buildSession (p, temp);
        p.undoSnapshot = std::make_unique<HistorySnapshot>();
        const auto* undo = p.undoSnapshot.get();
        const auto before = fullText (p);

        p.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_TRUE (p.stateLoadRefused.load());
        EXPECT_EQ (p.stateLoadCounter.load(), 0);
        EXPECT_EQ (fullText (p), before);
        EXPECT_EQ (p.undoSnapshot.get(), undo);
    }
}

TEST (HostState, AnEmptyBlockChangesNothing)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    buildSession (p, temp);
    const auto before = fullText (p);
    const char byte = 0;

    p.setStateInformation (&byte, 0);
    p.setStateInformation (nullptr, 0);

    EXPECT_FALSE (p.stateLoadRefused.load());
    EXPECT_EQ (p.stateLoadCounter.load(), 0);
    EXPECT_EQ (fullText (p), before);
}

TEST (HostState, ARestoreClearsTheEditHistory)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    buildSession (p, temp);
    juce::MemoryBlock block;
    p.getStateInformation (block);

    p.undoSnapshot = p.takeSnapshot();
    p.redoSnapshot = p.takeSnapshot();
    p.beginEditTransaction();

    p.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (p.transactionDepth, 0);
    EXPECT_EQ (p.beginSnapshot, nullptr);
    EXPECT_EQ (p.undoSnapshot, nullptr);
    EXPECT_EQ (p.redoSnapshot, nullptr);
    EXPECT_FALSE (p.hasUndoStep());
    EXPECT_FALSE (p.hasRedoStep());
    EXPECT_EQ (p.stateLoadCounter.load(), 1);
}
} // namespace
