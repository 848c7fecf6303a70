#include <gtest/gtest.h>

#include "aviwriter/jpegdecoding.h"
#include "aviwriter/jpegframe.h"
#include "jpegseries.h"

using namespace Qt::StringLiterals;

// Every case passes the walk over the markers; only decoding tells the whole pictures from the
// ones whose coded data does not fill the size they state.
TEST(JpegDecoding, TellsWholePicturesFromOnesWhoseDataIsMissing)
{
    const QByteArray colour = jpegseries::encoded(QImage::Format_RGB32, false);
    const QByteArray end("\xFF\xD9", 2);
    const qsizetype scan = colour.indexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(scan, 0);
    const qsizetype scanData = scan + 2 + (uchar(colour[scan + 2]) << 8 | uchar(colour[scan + 3]));
    const QByteArray halfScan = colour.left((scanData + colour.size() - 2) / 2) + end;
    QByteArray newerJfif = colour;
    ASSERT_EQ(newerJfif.mid(6, 5), QByteArray("JFIF", 5));
    newerJfif[11] = 2;
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *reason; // nullptr: decodes
    };
    const Case cases[] = {
        { "baseline colour", colour, nullptr },
        { "grey", jpegseries::encoded(QImage::Format_Grayscale8, false), nullptr },
        { "progressive", jpegseries::encoded(QImage::Format_RGB32, true), nullptr },
        // The decoder complains, and players show the picture whole.
        { "JFIF version unknown", newerJfif, nullptr },
        { "header claims more pixels", jpegseries::withStatedSize(colour, 640, 480), "premature" },
        // One more row of 16x16 blocks than the coded data holds.
        { "header claims 3 more rows", jpegseries::withStatedSize(colour, 40, 33), "premature" },
        { "coded data cut in half, end marker kept", halfScan, "premature" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto *data = reinterpret_cast<const uchar *>(c.bytes.constData());
        const Result<JpegFrame> frame = inspectJpeg(data, c.bytes.size());
        ASSERT_TRUE(frame) << frame.error().message.toStdString();
        const Result<void> decodes = checkJpegDecodes(data, frame->length, [] { return false; });
        if (!c.reason) {
            EXPECT_TRUE(decodes) << decodes.error().message.toStdString();
            continue;
        }
        ASSERT_FALSE(decodes);
        EXPECT_TRUE(decodes.error().message.startsWith(u"the JPEG picture does not decode ("_s))
            << decodes.error().message.toStdString();
        EXPECT_TRUE(decodes.error().message.contains(QLatin1String(c.reason)))
            << decodes.error().message.toStdString();
    }
}

// Pictures made to cost their decoder much for few bytes are refused at the bounds, and a stop
// ends any decoding at once.
TEST(JpegDecoding, BoundsTheWorkAndHonoursAStop)
{
    const QByteArray baseline = jpegseries::encoded(QImage::Format_RGB32, false);
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int stopAtAsk; // 0: never
        const char *reason; // nullptr: decodes
    };
    const Case cases[] = {
        { "as many scans as allowed", jpegseries::emptyProgressive(640, 480, 3, 100), 0, nullptr },
        { "one scan more",
          jpegseries::emptyProgressive(640, 480, 3, 101),
          0,
          "more than 100 scans" },
        { "more coefficients than memory allowed",
          jpegseries::emptyProgressive(16000, 16000, 3, 3),
          0,
          "takes more than 1024 MB" },
        { "stop asked in a baseline picture", baseline, 1, "stopped" },
        { "stop asked between scans",
          jpegseries::emptyProgressive(640, 480, 1, 50),
          400,
          "stopped" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto *data = reinterpret_cast<const uchar *>(c.bytes.constData());
        const Result<JpegFrame> frame = inspectJpeg(data, c.bytes.size());
        ASSERT_TRUE(frame) << frame.error().message.toStdString();
        int asked = 0;
        const Result<void> decodes
            = checkJpegDecodes(data, frame->length, [&] { return ++asked == c.stopAtAsk; });
        if (!c.reason) {
            EXPECT_TRUE(decodes) << decodes.error().message.toStdString();
            continue;
        }
        EXPECT_FALSE(decodes);
        if (decodes)
            continue;
        EXPECT_TRUE(decodes.error().message.contains(QLatin1String(c.reason)))
            << decodes.error().message.toStdString();
        EXPECT_EQ(decodes.error().kind == ErrorKind::Cancelled, c.stopAtAsk != 0);
        if (c.stopAtAsk != 0) {
            EXPECT_EQ(asked, c.stopAtAsk);
        }
    }
}
