#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "imaging/picturereader.h"
#include "support/hostilefiles.h"
#include "testpictures.h"

using namespace Qt::StringLiterals;

TEST(PictureSources, WhatIsNoPictureFileGivesNothingAndHoldsNothing)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString fifo = root.filePath(u"fifo.jpg"_s);
    const QString zero = root.filePath(u"zero.jpg"_s);
    const QString huge = root.filePath(u"huge.jpg"_s);
    const QString folder = root.filePath(u"folder.jpg"_s);
    ASSERT_TRUE(hostilefiles::makeFifo(fifo));
    ASSERT_TRUE(hostilefiles::makeEndlessLink(zero));
    ASSERT_TRUE(QDir().mkdir(folder));
    {
        // A real picture at the start, and more bytes behind it than any picture needs.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QImageWriter writer(&file, "jpeg");
        ASSERT_TRUE(writer.write(testpictures::filled(64, 36, Qt::red)));
        ASSERT_TRUE(file.resize(MAX_PICTURE_FILE_BYTES + 1));
    }
    const hostilefiles::MemoryCap cap(qint64(4) * 1024 * 1024 * 1024);
    for (const QString &path : { fifo, zero, huge, folder }) {
        SCOPED_TRACE(path.toStdString());
        std::optional<QByteArray> bytes;
        QImage picture;
        QSize size;
        qint64 cost = -1;
        ASSERT_TRUE(hostilefiles::returnsPromptly(
            [&] {
                bytes = readFileBytes(path);
                picture = readPicture(path, QSize(32, 18));
                size = readPictureSize(path);
                cost = decodingBytes(path, QSize(32, 18));
            },
            fifo));
        EXPECT_FALSE(bytes.has_value());
        EXPECT_TRUE(picture.isNull());
        EXPECT_FALSE(size.isValid());
        EXPECT_EQ(cost, 0);
    }
}

TEST(PictureSources, PicturesOfTheLargestFrameSizeAreRead)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    struct Case
    {
        int width;
        int height;
    };
    // Each needs more than the 128 MB that the image reader allows by default.
    const Case cases[] = { { 6000, 6000 }, { MAX_FRAME_SIDE, MAX_FRAME_SIDE } };
    for (const Case &c : cases) {
        SCOPED_TRACE(u"%1x%2"_s.arg(c.width).arg(c.height).toStdString());
        const QString path = root.filePath(u"canvas.jpg"_s);
        ASSERT_TRUE(testpictures::filled(c.width, c.height, Qt::black).save(path, "JPEG"));
        EXPECT_EQ(readPicture(path).size(), QSize(c.width, c.height));
        EXPECT_EQ(readPicture(path, QSize(c.width, c.height)).size(), QSize(c.width, c.height));
    }
}
