/*
 * Checks reserveRoom and assignWithinCapacity, which copy one vector into another without growing
 * it past the capacity reserved for it earlier. countAllocations runs a lambda and reports the
 * heap allocations made inside it. takeRoomRefusals reports how many copies were cut short. The
 * second test expects exactly 2 refusals on each pass of its loop, so reading the count must also
 * reset it.
 */
#include "engine/RoomyCopy.h"
#include "engine/Sample.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace kovra::test;

namespace
{
// Each path is distinct, so an element copied to the wrong place fails the equality checks.
SamplePaths numberedPaths (int count)
{
    SamplePaths paths;
    for (int i = 0; i < count; ++i)
        paths.push_back ("/loops/" + juce::String (i) + ".wav");
    return paths;
}

// Each pointer owns its own int, so equality checks the identity of what was copied.
std::vector<std::shared_ptr<int>> numberedSamples (int count)
{
    std::vector<std::shared_ptr<int>> samples;
    for (int i = 0; i < count; ++i)
        samples.push_back (std::make_shared<int> (i));
    return samples;
}

//==============================================================================
TEST (RoomyCopy, CopiesWithinTheRoomReservedWithoutTouchingTheHeap)
{
    const auto theirPaths = numberedPaths (12);
    const auto theirSamples = numberedSamples (12);
    const SamplePaths before { "/old.wav" };
    auto paths = before;
    // The targets start with one path and three empty pointers, so the copy must both overwrite
    // entries and append new ones.
    std::vector<std::shared_ptr<int>> samples (3);
    kovra::reserveRoom (paths, 16);
    kovra::reserveRoom (samples, 16);

    const auto counts = countAllocations ([&]
    {
        kovra::assignWithinCapacity (paths, theirPaths);
        kovra::assignWithinCapacity (samples, theirSamples);
    });

    // Twelve entries fit in the 16 reserved, so no allocation is made and nothing is refused.
    EXPECT_EQ (counts, AllocationCounts {});
    EXPECT_EQ (paths, theirPaths);
    EXPECT_EQ (samples, theirSamples);
    EXPECT_EQ (kovra::takeRoomRefusals(), 0u);
}

// A copy that would outgrow its room is a caller that forgot to reserve, maybe under a lock the
// audio thread tries: it copies what fits, allocates nothing and is counted, so that the test
// runner fails whichever test met it.
TEST (RoomyCopy, RefusesToGrowPastTheRoomAndCountsTheRefusal)
{
    const auto theirPaths = numberedPaths (40);
    const auto theirSamples = numberedSamples (40);

    struct Case
    {
        const char* what;
        int room;
    };

    // Both rooms are smaller than the 40 entries offered, so both copies must be cut short.
    for (const auto& c : { Case { "no room reserved", 0 }, Case { "room for a bank", 16 } })
    {
        SamplePaths paths;
        std::vector<std::shared_ptr<int>> samples;
        kovra::reserveRoom (paths, c.room);
        kovra::reserveRoom (samples, c.room);

        const auto counts = countAllocations ([&]
        {
            kovra::assignWithinCapacity (paths, theirPaths);
            kovra::assignWithinCapacity (samples, theirSamples);
        });

        EXPECT_EQ (counts, AllocationCounts {}) << c.what;
        EXPECT_EQ (kovra::takeRoomRefusals(), 2u) << c.what;
        // The copy fills up to the actual capacity, which may exceed the room asked for. That is
        // why the checks use at-least and fewer-than rather than an exact size.
        EXPECT_EQ (paths.size(), paths.capacity()) << c.what;
        EXPECT_GE (paths.size(), (size_t) c.room) << c.what;
        EXPECT_LT (paths.size(), theirPaths.size()) << c.what;
        EXPECT_EQ (samples.size(), samples.capacity()) << c.what;
        EXPECT_GE (samples.size(), (size_t) c.room) << c.what;

        // Whatever was copied is a prefix of the source, in order.
        for (size_t i = 0; i < paths.size(); ++i)
            EXPECT_EQ (paths[i], theirPaths[i]) << c.what;
        for (size_t i = 0; i < samples.size(); ++i)
            EXPECT_EQ (samples[i], theirSamples[i]) << c.what;
    }
}
} // namespace
