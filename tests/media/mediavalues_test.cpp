/*
 * Pins the conversions that turn field texts into numbers, and the copying of wide strings,
 * without any media file or encoder. Most tests are tables of input and expected result, where an
 * empty optional means that the text yields no usable value. Rounding is the recurring rule:
 * halves go to the even neighbour for frame rates, milliseconds and kilobits alike.
 */
#include "media/mediavalues.h"
#include "media/widestring.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each field text with the value the conversion must give for it.
template<typename Value>
void expectConversions(std::optional<Value> (*convert)(const QString &),
                       std::initializer_list<std::pair<QString, std::optional<Value>>> cases)
{
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        // Optionals are equal when both are empty or both hold equal values, so a nullopt row
        // demands a refusal; a conversion that returned 0 would fail.
        EXPECT_EQ(convert(text), expected);
    }
}

} // namespace

TEST(MediaValues, FrameRatesRoundHalvesToEven)
{
    // Text after the leading number does not count: "59.940 (59940/1000)" is read as 59.940 and
    // gives 60.
    expectConversions<int>(wholeFrameRate,
                           {
                               { u"25.000"_s, 25 },
                               { u"29.970"_s, 30 },
                               { u"23.976"_s, 24 },
                               { u"12.500"_s, 12 },
                               { u"13.500"_s, 14 },
                               { u"59.940 (59940/1000)"_s, 60 },
                               { u"0.500"_s, std::nullopt }, // rounds to 0: no usable rate
                               { u"0"_s, std::nullopt },
                               { u""_s, std::nullopt },
                               { u"VFR"_s, std::nullopt },
                           });
}

TEST(MediaValues, DurationsKeepWholeMilliseconds)
{
    // Rounding happens in milliseconds, before the division: 1500.4 becomes 1500 and then 1.5 s,
    // 1001.5 becomes 1002 and then 1.002 s. The doubles are compared exactly.
    expectConversions<double>(secondsFromMilliseconds,
                              {
                                  { u"77322"_s, 77.322 },
                                  { u"3600000"_s, 3600.0 },
                                  { u"2003.000000"_s, 2.003 },
                                  { u"1500.4"_s, 1.5 },
                                  { u"1000.5"_s, 1.0 }, // half a millisecond: to the even one
                                  { u"1001.5"_s, 1.002 },
                                  { u""_s, std::nullopt },
                                  { u"n/a"_s, std::nullopt },
                              });
}

TEST(MediaValues, VideoBitRateFallsBackInOrder)
{
    struct Case
    {
        const char *name;
        BitRateFields fields;
        std::optional<qint64> expected;
    };
    // The fields are positional: stated rate, nominal rate, stream size in bytes, duration in
    // milliseconds, overall rate, then the audio rates. Size over duration gives 250000 x 8 / 2 s
    // = 1000000. The overall rate loses every audio stream: 900000 - 128000 - 64000 = 708000. When
    // audio uses up all of it, 0 is left and the result is empty.
    const Case cases[] = {
        { "stated rate wins",
          { u"2000000"_s, u"3000000"_s, u"1000"_s, u"1000"_s, u"9000000"_s, {} },
          2000000 },
        { "nominal rate when none is stated",
          { u""_s, u"3000000"_s, u""_s, u""_s, u"9000000"_s, {} },
          3000000 },
        { "stream size over duration",
          { u""_s, u""_s, u"250000"_s, u"2000.000"_s, u"9000000"_s, {} },
          1000000 },
        { "overall less audio",
          { u""_s, u""_s, u""_s, u""_s, u"900000"_s, { u"128000"_s, u"64000"_s } },
          708000 },
        { "zero stated rate is ignored", { u"0"_s, u""_s, u""_s, u""_s, u"500000"_s, {} }, 500000 },
        { "audio takes all",
          { u""_s, u""_s, u""_s, u""_s, u"128000"_s, { u"128000"_s } },
          std::nullopt },
        { "nothing known", {}, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(videoBitsPerSecond(c.fields), c.expected);
    }
}

TEST(MediaValues, KilobitsRoundAndStayWide)
{
    EXPECT_EQ(kilobitsPerSecond(2000000), 2000);
    EXPECT_EQ(kilobitsPerSecond(12500000), 12500);
    EXPECT_EQ(kilobitsPerSecond(83205), 83);
    EXPECT_EQ(kilobitsPerSecond(2500), 2); // half goes to even
    EXPECT_EQ(kilobitsPerSecond(3500), 4); // half goes to even
    EXPECT_EQ(kilobitsPerSecond(69120000), 69120); // above a 16-bit integer
    // About 4.6e15 kilobits exceeds an int, so the result must stop at the largest int instead of
    // wrapping.
    EXPECT_EQ(kilobitsPerSecond(std::numeric_limits<qint64>::max() / 2),
              std::numeric_limits<int>::max());
}

TEST(WideString, CopiesUpToTheNul)
{
    // The casts choose the overload; a bare nullptr would fit both pointer types.
    EXPECT_TRUE(StringFromWidePointer(static_cast<const char16_t *>(nullptr)).isEmpty());
    EXPECT_TRUE(StringFromWidePointer(static_cast<const wchar_t *>(nullptr)).isEmpty());
    EXPECT_EQ(StringFromWidePointer(u"Width : 1 920 pixels"), u"Width : 1 920 pixels"_s);
    // The literal has a NUL in its middle, and the tail after it must not be copied. The clef lies
    // outside the basic plane and takes two UTF-16 units, which the copy must keep together.
    EXPECT_EQ(StringFromWidePointer(u"配音 𝄞\0tail"), u"配音 𝄞"_s);
    EXPECT_EQ(StringFromWidePointer(L"配音 𝄞\0tail"), u"配音 𝄞"_s);
    EXPECT_EQ(StringFromWidePointer(u""), QString());
}
