#include <gtest/gtest.h>

#include "pipeline/run/framebudget.h"

using namespace Qt::StringLiterals;

namespace {

TEST(FrameBudget, HalvesGoToEvenAndTheRemainderIsDropped)
{
    struct Case
    {
        double seconds;
        int slots;
        int total;
        int perSlot;
    };
    const Case cases[] = {
        { 10.0, 4, 250, 62 }, { 10.5, 4, 262, 65 }, // 262.5 to the even 262
        { 1.5, 4, 38, 9 }, // 37.5 to the even 38
        { 4.0, 4, 100, 25 },  { 0.1, 4, 2, 0 },     { 0.0, 4, 0, 0 }, { 2.0, 3, 50, 16 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s over " << c.slots);
        const FrameBudget budget = frameBudget(c.seconds, c.slots);
        EXPECT_EQ(budget.totalFrames, c.total);
        EXPECT_EQ(budget.framesPerSlot, c.perSlot);
    }
}

TEST(FrameBudget, LetterboxCentresOnTheCanvas)
{
    struct Case
    {
        int w0, h0, frameW, frameH;
        CanvasPlacement expected;
    };
    const Case cases[] = {
        { 1000, 500, 960, 540, { 0, 30, 960, 480 } },
        { 500, 1000, 960, 540, { 345, 0, 270, 540 } },
        { 960, 540, 960, 540, { 0, 0, 960, 540 } },
        { 4000, 3000, 960, 540, { 120, 0, 720, 540 } },
        // A difference of 359 gives 180 (179.5 to the even 180), one of 357 gives 178.
        { 601, 540, 960, 540, { 180, 0, 601, 540 } },
        { 603, 540, 960, 540, { 178, 0, 603, 540 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w0 << "x" << c.h0);
        const CanvasPlacement p = letterbox(c.w0, c.h0, c.frameW, c.frameH);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
    }
}

TEST(FrameBudget, FrameNamesHaveSixOrSevenDigits)
{
    EXPECT_EQ(frameFileName(1, false), u"000001.jpg"_s);
    EXPECT_EQ(frameFileName(1, true), u"0000001.jpg"_s);
    EXPECT_EQ(frameFileName(1234567, false), u"1234567.jpg"_s);
    EXPECT_EQ(frameFileName(12345678, true), u"12345678.jpg"_s);
}

} // namespace
