/*
 * Checks three readings of each text against one table: the number it begins with, that number as
 * a whole one, and the entire text as a whole number.
 */
#include "platform/numbertext.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Boxes, worker lines and media fields read numbers by the same rules.
TEST(NumberText, LeadingAndWholeNumbersRoundHalvesToEven)
{
    struct Case
    {
        QString text;
        std::optional<double> leading;
        qint64 leadingWhole;
        std::optional<qint64> whole;
    };
    // Trailing text, as in " 7abc", leaves the leading number 7 but no whole number. 1e20 is held
    // at 9000000000000000 by leadingWholeNumber, while wholeNumber gives nothing.
    const Case cases[] = {
        { u"2.7"_s, 2.7, 3, 3 },
        { u"2.5"_s, 2.5, 2, 2 },
        { u"3.5"_s, 3.5, 4, 4 },
        { u" 7abc"_s, 7, 7, std::nullopt },
        { u"1000 / 2000"_s, 1000, 1000, std::nullopt },
        { u"2003.000000"_s, 2003, 2003, 2003 },
        { u".5"_s, 0.5, 0, 0 },
        { u"-3.5"_s, -3.5, -4, -4 },
        { u" 42 "_s, 42, 42, 42 },
        { u"abc"_s, std::nullopt, 0, std::nullopt },
        { u""_s, std::nullopt, 0, std::nullopt },
        { u"99999999999999999999"_s, 1e20, 9000000000000000, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(leadingNumber(c.text), c.leading);
        EXPECT_EQ(leadingWholeNumber(c.text), c.leadingWhole);
        EXPECT_EQ(wholeNumber(c.text), c.whole);
    }
}

} // namespace
