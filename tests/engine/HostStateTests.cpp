/*
 * Checks how the processor saves and restores host state through getStateInformation and
 * setStateInformation. Saving writes JUCE's binary XML block. Restoring accepts a root named in
 * any case with version 27 or 28, and refuses other versions, foreign roots, unparsable text,
 * doctype declarations and the legacy step data. Every accepted load increments stateLoadCounter,
 * while stateLoadRefused marks a rejected one. A refused block leaves the session and history
 * untouched; an accepted one replaces the session, stops playback and clears the edit history.
 */
#include "engine/KovraAudioProcessor.h"
#include "tests/support/Fixtures.h"
#include "tests/support/SessionFixtures.h"
#include "tests/support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using kovra::test::blockOfRawText;
using kovra::test::buildSession;
using kovra::test::sessionText;
using kovra::test::TempFolder;

// A fixture that fails to parse is reported and yields an empty block, which setStateInformation
// ignores.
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

    // The block holds a 4-byte magic, a 4-byte little-endian text length, the text and a
    // terminating zero, so the length equals the size minus 9.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::memcmp (block.getData(), "VC2!", 4), 0);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (block[block.getSize() - 1], 0);

    KovraAudioProcessor q (false);
    // Playback is on so the test can show that a restore stops it.
    q.playing = true;
    q.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (sessionText (q), sessionText (p));
    EXPECT_EQ (q.stateLoadCounter.load(), 1);
    EXPECT_FALSE (q.stateLoadRefused.load());
    EXPECT_FALSE (q.playing.load());
    // The alias named by the session survives the trip because the saved document is the full one.
    EXPECT_EQ (q.getDisplayName (ProcessorProbe::samplePaths (p)[1]), "Groove");
}

TEST (HostState, ARootInAnyCaseAndAnOlderVersionAreAccepted)
{
    KovraAudioProcessor p (false);
    // A lower-case root with version 27 is accepted.
    const auto block = blockOf (R"(<kovra version="27" tempo="99.0"/>)");
    p.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (p.tempo.load(), 99.0);
    EXPECT_EQ (p.stateLoadCounter.load(), 1);
    EXPECT_FALSE (p.stateLoadRefused.load());
}

TEST (HostState, RefusedBlocksLeaveTheSessionUntouched)
{
    // The text is otherwise well formed; only the entity definition makes it refused.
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
        // A placeholder undo step lets the test prove that a refused block does not clear the
        // history.
        ProcessorProbe::undoSnapshot (p) = std::make_unique<HistorySnapshot>();
        const auto* undo = ProcessorProbe::undoSnapshot (p).get();
        const auto before = sessionText (p);

        p.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_TRUE (p.stateLoadRefused.load());
        EXPECT_EQ (p.stateLoadCounter.load(), 0);
        EXPECT_EQ (sessionText (p), before);
        EXPECT_EQ (ProcessorProbe::undoSnapshot (p).get(), undo);
    }
}

TEST (HostState, AnEmptyBlockChangesNothing)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    buildSession (p, temp);
    const auto before = sessionText (p);
    const char byte = 0;

    // Zero size is ignored with a non-null or a null pointer, and neither counts as refused.
    p.setStateInformation (&byte, 0);
    p.setStateInformation (nullptr, 0);

    EXPECT_FALSE (p.stateLoadRefused.load());
    EXPECT_EQ (p.stateLoadCounter.load(), 0);
    EXPECT_EQ (sessionText (p), before);
}

TEST (HostState, ARestoreClearsTheEditHistory)
{
    const TempFolder temp;
    KovraAudioProcessor p (false);
    buildSession (p, temp);
    juce::MemoryBlock block;
    p.getStateInformation (block);

    // Undo and redo steps are filled and a transaction is left open, so the restore must clear all
    // three.
    ProcessorProbe::undoSnapshot (p) = p.takeSnapshot();
    ProcessorProbe::redoSnapshot (p) = p.takeSnapshot();
    p.beginEditTransaction();

    p.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (ProcessorProbe::transactionDepth (p), 0);
    EXPECT_EQ (ProcessorProbe::beginSnapshot (p), nullptr);
    EXPECT_EQ (ProcessorProbe::undoSnapshot (p), nullptr);
    EXPECT_EQ (ProcessorProbe::redoSnapshot (p), nullptr);
    EXPECT_FALSE (p.hasUndoStep());
    EXPECT_FALSE (p.hasRedoStep());
    EXPECT_EQ (p.stateLoadCounter.load(), 1);
}
} // namespace
