#include <array>

#include <gtest/gtest.h>

#include "pipeline/run/randomlistindex.h"

namespace {

RandomValues always(float r)
{
    return [r] { return r; };
}

TEST(RandomListIndex, ChosenGeneratorValues)
{
    struct Case
    {
        int n;
        float r;
        int expected;
    };
    const Case cases[] = {
        { 1, 0.0f, 0 },       { 1, 0.5f, 0 },   { 1, 0.999f, 0 },
        { 2, 0.0f, 0 },       { 2, 0.25f, 0 }, // 0.5 rounds to the even 0
        { 2, 0.2500001f, 1 }, { 2, 0.75f, 1 }, // 1.5 rounds to 2, capped at n - 1
        { 2, 0.999f, 1 },     { 4, 0.125f, 0 }, // 0.5 to the even 0
        { 4, 0.375f, 2 }, // 1.5 to the even 2
        { 4, 0.625f, 2 }, // 2.5 to the even 2
        { 4, 0.6250001f, 3 }, { 10, 0.34f, 3 }, { 0, 0.5f, -1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " r=" << c.r);
        EXPECT_EQ(RandomListIndex(c.n, always(c.r)), c.expected);
    }
}

// Over evenly spread numbers the four positions come with the chances 1/8, 1/4, 1/4 and 3/8.
TEST(RandomListIndex, FourEntriesFavourTheLastAndSlightTheFirst)
{
    constexpr int STEPS = 1 << 16;
    std::array<int, 4> counts {};
    for (int step = 0; step < STEPS; ++step) {
        const float r = static_cast<float>(step) / STEPS;
        ++counts.at(RandomListIndex(4, always(r)));
    }
    const double expected[] = { 1.0 / 8, 1.0 / 4, 1.0 / 4, 3.0 / 8 };
    for (int position = 0; position < 4; ++position) {
        SCOPED_TRACE(position);
        EXPECT_NEAR(static_cast<double>(counts.at(position)) / STEPS, expected[position], 1e-4);
    }
}

TEST(RandomListIndex, TimeOfDayGeneratorStaysInRangeAndVaries)
{
    const RandomValues random = timeOfDayRandom();
    float lowest = 1;
    float highest = 0;
    for (int i = 0; i < 10000; ++i) {
        const float r = random();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    EXPECT_LT(lowest, 0.01f);
    EXPECT_GT(highest, 0.99f);
}

} // namespace
