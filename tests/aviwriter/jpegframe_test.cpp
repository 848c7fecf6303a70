#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

#include "aviwriter/jpegframe.h"

using namespace Qt::StringLiterals;

namespace {

QByteArray jpeg(QImage::Format format, bool progressive)
{
    QImage image(40, 30, format);
    image.fill(Qt::darkCyan);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return buffer.data();
}

Result<JpegFrame> inspect(const QByteArray &bytes)
{
    return inspectJpeg(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
}

} // namespace

TEST(JpegFrame, ReadsSizeAndEndOfTheFramesVideoPlayersShow)
{
    const QByteArray colour = jpeg(QImage::Format_RGB32, false);
    struct Case
    {
        const char *name;
        QByteArray bytes;
        qsizetype length;
    };
    const Case cases[] = {
        { "baseline colour", colour, colour.size() },
        { "grey", jpeg(QImage::Format_Grayscale8, false), -1 },
        { "progressive", jpeg(QImage::Format_RGB32, true), -1 },
        // Cameras append trailers after the picture; the frame ends at its end-of-image marker.
        { "trailer after the picture", colour + QByteArray(333, '\xAB'), colour.size() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result<JpegFrame> frame = inspect(c.bytes);
        ASSERT_TRUE(frame) << frame.error().message.toStdString();
        EXPECT_EQ(frame->width, 40);
        EXPECT_EQ(frame->height, 30);
        EXPECT_EQ(frame->length, c.length < 0 ? c.bytes.size() : c.length);
    }
}

TEST(JpegFrame, RefusesWhatCannotBeAFrame)
{
    const QByteArray colour = jpeg(QImage::Format_RGB32, false);
    QByteArray arithmetic = colour;
    arithmetic.replace(QByteArray("\xFF\xC0", 2), QByteArray("\xFF\xC9", 2));
    QByteArray stuffedEnd = colour.left(colour.size() - 2);
    stuffedEnd.append(QByteArray("\xFF\x00", 2));
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *reason;
    };
    const Case cases[] = {
        { "empty", QByteArray(), "not a JPEG" },
        { "text", "hello, this is not a picture", "not a JPEG" },
        { "PNG", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, '\0'), "not a JPEG" },
        { "cut in the headers", colour.left(120), "cut short" },
        { "cut in the image data", colour.left(colour.size() - 10), "cut short" },
        { "end marker missing", colour.left(colour.size() - 2), "cut short" },
        { "end marker stuffed", stuffedEnd, "cut short" },
        { "arithmetic coding", arithmetic, "do not read" },
        { "only the start marker", QByteArray("\xFF\xD8\xFF\xD9", 4), "no image data" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result<JpegFrame> frame = inspect(c.bytes);
        ASSERT_FALSE(frame);
        EXPECT_TRUE(frame.error().message.contains(QLatin1String(c.reason)))
            << frame.error().message.toStdString();
    }
}
