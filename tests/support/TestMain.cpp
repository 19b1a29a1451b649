#include "engine/RoomyCopy.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

namespace
{
/** Fails the test during which a copy meant for reserved room found too little of it: that copy
    would have allocated, maybe under a lock the audio thread tries. A test that provokes a
    refusal on purpose takes the count itself. */
class RoomRefusalCheck : public testing::EmptyTestEventListener
{
    void OnTestStart (const testing::TestInfo&) override { kovra::takeRoomRefusals(); }

    void OnTestEnd (const testing::TestInfo&) override
    {
        EXPECT_EQ (kovra::takeRoomRefusals(), 0u) << "a copy into reserved room needed more room than was reserved";
    }
};
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append (new RoomRefusalCheck);
    const juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
