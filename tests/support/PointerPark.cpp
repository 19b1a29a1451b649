// A test that sent input through the server left the pointer where it clicked, and the server
// keeps it there for the tests after it. A window opened under it gets the server's enter event
// at that point whenever the server's answers come in, on a loaded machine after the test's own
// events through the window's peer: the framework then takes the mouse to be where that test
// never put it. So the pointer starts each window test in the screen's far corner.
#include "tests/support/DisplayAtoms.h"

#include <gtest/gtest.h>

namespace
{
struct PointerPark final : testing::EmptyTestEventListener
{
    void OnTestStart (const testing::TestInfo&) override { kovra::test::parkPointerInTheFarCorner(); }
};

const bool parked = [] {
    testing::UnitTest::GetInstance()->listeners().Append (new PointerPark);
    return true;
}();
} // namespace
