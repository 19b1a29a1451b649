/*
 * Checks the scope ring that folds pushed samples into min and max entries of samplesPerEntry
 * samples each and hands them to a reader one published block at a time. Each test pushes samples
 * or silence, calls publishBlock, and then reads with the entry count and generation of its last
 * read. The read returns entries firstEntry up to blockEntries and the ring's generation. Two
 * resets raise the generation by two, so an old reader starts over. The tests cover the
 * wrap-around of the slots, a reader that fell behind, reset, an entry still open at a block's
 * end, and pushing in chunks.
 */
#include "engine/ScopeBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
/** A scope ring on its own, at entryRate x samplesPerEntry samples per second, with the one
    reader a window keeps: its count and generation go from read to read. */
struct ScopeRing : ::testing::Test
{
    // Sets the sample rate so that each entry spans samplesPerEntry samples; maximumBlock sets the
    // block length the ring reports before anything is published.
    void start (int samplesPerEntry, int maximumBlock = 64)
    {
        ring.reset (ScopeBuffer::entryRate * samplesPerEntry, maximumBlock);
    }

    /** Entries first .. first + count - 1, one sample each, the value of each its own index. */
    void pushNumbered (int first, int count)
    {
        std::vector<float> values;
        for (int k = first; k < first + count; ++k)
            values.push_back ((float) k);
        ring.push (values.data(), count);
    }

    // Reads everything since the last successful read. Only on success does it move the reader to
    // the newest entry and the ring's generation, so a failed read leaves both as they were.
    bool readOn()
    {
        const bool ok = ring.read (drawnUpTo, generation, entries.data(), info);
        if (ok)
        {
            drawnUpTo = info.blockEntries;
            generation = info.generation;
        }
        return ok;
    }

    std::unique_ptr<ScopeBuffer> owner = std::make_unique<ScopeBuffer> (44100.0);
    ScopeBuffer& ring = *owner;
    std::vector<ScopeEntry> entries = std::vector<ScopeEntry> (ScopeBuffer::readCapacity);
    ScopeBlockInfo info;
    juce::uint64 drawnUpTo = 0;
    int generation = -1;
};

TEST_F (ScopeRing, AReaderThatKeepsUpGetsEveryEntryOnceAcrossTheRingsWrapAround)
{
    start (1);
    // A first read before any push takes the ring's generation, with 0 entries, so the loop's
    // reads carry on from entry 0.
    ASSERT_TRUE (readOn());

    // 500 entries a block: the 2048 slots wrap between the fourth and fifth block, and again.
    for (int block = 0; block < 10; ++block)
    {
        pushNumbered (block * 500, 500);
        ring.publishBlock (500, 512.0);

        // Each read must begin exactly where the previous one ended. Block 3, for example, returns
        // entries 1500 to 1999, and one sample per entry makes every value equal its index.
        const auto before = drawnUpTo;
        ASSERT_TRUE (readOn()) << block;
        ASSERT_EQ (info.firstEntry, before) << block;
        ASSERT_EQ (info.blockEntries, (juce::uint64) (block + 1) * 500) << block;

        for (auto k = info.firstEntry; k < info.blockEntries; ++k)
        {
            ASSERT_EQ (entries[(size_t) (k - info.firstEntry)].min, (float) k) << block;
            ASSERT_EQ (entries[(size_t) (k - info.firstEntry)].max, (float) k) << block;
        }
    }
}

TEST_F (ScopeRing, AReaderThatFellBehindGetsOnlyTheNewest1536)
{
    start (1);
    pushNumbered (0, 3000);
    ring.publishBlock (3000, 512.0);
    // Reading since 0 with generation -1 only picks up the generation that the cases below pass.
    ASSERT_TRUE (ring.read (0, -1, entries.data(), info));
    const int gen = info.generation;

    struct Case
    {
        juce::uint64 since;
        juce::uint64 first;
    };

    // Of 3000 published entries the reader gets at most the newest 1536, so 3000 - 1536 = 1464. A
    // reader behind that (since 0 or 100) is moved up to 1464. One at or past it gets exactly what
    // it has not seen. Since 3000 still succeeds and returns nothing new.
    for (const auto c : { Case { 0, 1464 }, Case { 100, 1464 }, Case { 1464, 1464 }, Case { 2990, 2990 }, Case { 3000, 3000 } })
    {
        ASSERT_TRUE (ring.read (c.since, gen, entries.data(), info)) << c.since;
        EXPECT_EQ (info.firstEntry, c.first) << c.since;
        EXPECT_EQ (info.blockEntries, 3000u) << c.since;
        if (c.first < 3000)
        {
            EXPECT_EQ (entries[0].max, (float) c.first) << c.since;
            EXPECT_EQ (entries[(size_t) (2999 - c.first)].max, 2999.0f) << c.since;
        }
    }
}

TEST_F (ScopeRing, ResetStartsEveryReaderOverAndDropsTheOpenEntry)
{
    start (1);
    pushNumbered (0, 100);
    ring.publishBlock (100, 512.0);
    ASSERT_TRUE (readOn());
    const int before = generation;

    // Two samples an entry; the half-filled entry before the second reset never shows.
    ring.reset (1024.0, 128);
    // At two samples an entry this single sample leaves an entry half full. The second reset must
    // drop it, so the two entries read later hold only the four values below.
    const float stray = 0.9f;
    ring.push (&stray, 1);
    ring.reset (1024.0, 128);

    ASSERT_TRUE (readOn());
    EXPECT_EQ (info.generation, before + 2);
    EXPECT_EQ (info.firstEntry, 0u);
    EXPECT_EQ (info.blockEntries, 0u);
    EXPECT_EQ (info.blockTime, 0.0);
    // Right after reset the block length is maximumBlock over the sample rate, 128 / 1024. At 1024
    // Hz with two samples an entry the ring makes 512 entries a second.
    EXPECT_EQ (info.blockSeconds, 128.0 / 1024.0);
    EXPECT_EQ (info.entriesPerSecond, 512.0);

    const float values[] = { 0.1f, 0.2f, -0.3f, 0.4f };
    // The pairs (0.1, 0.2) and (-0.3, 0.4) become entries 0 and 1.
    ring.push (values, 4);
    ring.publishBlock (4, 1024.0);
    ASSERT_TRUE (readOn());
    ASSERT_EQ (info.blockEntries, 2u);
    EXPECT_EQ (entries[0].min, 0.1f);
    EXPECT_EQ (entries[0].max, 0.2f);
    EXPECT_EQ (entries[1].min, -0.3f);
    EXPECT_EQ (entries[1].max, 0.4f);
}

TEST_F (ScopeRing, AnEntryOpenAtABlocksEndShowsOnlyOnceItClosesAndHoldsBothParts)
{
    start (4);
    const float first[] = { 0.1f, -0.2f, 0.3f, 0.0f, 0.6f, 0.5f };
    // Samples 0 to 3 close entry 0 with min -0.2 and max 0.3; 0.6 and 0.5 open entry 1, which no
    // read may return yet.
    ring.push (first, 6);
    ring.publishBlock (6, 2048.0);

    ASSERT_TRUE (readOn());
    ASSERT_EQ (info.blockEntries, 1u) << "samples 4 and 5 wait for two more";
    EXPECT_EQ (entries[0].min, -0.2f);
    EXPECT_EQ (entries[0].max, 0.3f);
    // blockSeconds is the published sample count over the rate given to publishBlock, here 6 /
    // 2048.
    EXPECT_EQ (info.blockSeconds, 6.0 / 2048.0);
    EXPECT_GT (info.blockTime, 0.0);

    // Silence counts as samples of value zero.
    ring.pushSilence (2);
    const float second[] = { -0.7f, 0.2f, 0.1f, 0.0f };
    ring.push (second, 4);
    // The two zeros close entry 1 as {0.6, 0.5, 0, 0}, giving min 0 and max 0.6, and the next four
    // close entry 2. The block counts all 6 samples, silence included.
    ring.publishBlock (6, 2048.0);

    ASSERT_TRUE (readOn());
    // The read starts at the entry that was left open, so entries[0] holds parts of both blocks.
    EXPECT_EQ (info.firstEntry, 1u);
    ASSERT_EQ (info.blockEntries, 3u);
    EXPECT_EQ (entries[0].min, 0.0f);
    EXPECT_EQ (entries[0].max, 0.6f);
    EXPECT_EQ (entries[1].min, -0.7f);
    EXPECT_EQ (entries[1].max, 0.2f);
}

TEST_F (ScopeRing, PushingInAnyChunksMakesTheSameEntries)
{
    // 40 samples, 4 an entry: entry e holds samples 4e .. 4e + 3.
    std::vector<float> samples;
    // The values ((i * 7) % 11) - 5 lie in -5 to 5 and change within each group of four, so a min
    // or max taken across a chunk boundary would show.
    for (int i = 0; i < 40; ++i)
        samples.push_back ((float) ((i * 7) % 11) - 5.0f);

    for (const int chunk : { 1, 3, 7, 40 })
    {
        // start resets the ring for each chunk size. Chunks of 3 and 7 straddle entry boundaries,
        // and the last chunk of 7 is cut to 5 by std::min because 40 is no multiple of 7.
        start (4);
        for (int at = 0; at < 40; at += chunk)
            ring.push (samples.data() + at, std::min (chunk, 40 - at));
        ring.publishBlock (40, 2048.0);

        ASSERT_TRUE (ring.read (0, -1, entries.data(), info)) << chunk;
        ASSERT_EQ (info.blockEntries, 10u) << chunk;
        for (size_t e = 0; e < 10; ++e)
        {
            const auto group = samples.begin() + (long) (4 * e);
            EXPECT_EQ (entries[e].min, *std::min_element (group, group + 4)) << chunk << " entry " << e;
            EXPECT_EQ (entries[e].max, *std::max_element (group, group + 4)) << chunk << " entry " << e;
        }
    }
}
} // namespace
