/*
 * Checks the picture services that measure, scale and overlay picture files, by writing sources to
 * disk, calling the service and decoding the JPEG it produced. The fixture gives each test its own
 * temporary folder and helpers that save pictures, raw bytes or GIFs there. Colours are probed
 * away from edges or with a tolerance, since JPEG does not keep pixels exactly. Other tests look
 * at the folder itself: which files remain after a failure, whether scratch files are left, and
 * whether a hard-linked twin keeps its bytes.
 */
#include <filesystem>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "imaging/pictureservices.h"
#include "support/testmedia.h"
#include "testpictures.h"

using namespace Qt::StringLiterals;
using namespace testpictures;

namespace {

const QColor RED(220, 30, 30);
const QColor BLUE(30, 30, 220);
const QColor GREEN(30, 200, 30);

// Left half red, right half blue: shows orientation and placement at a glance.
QImage halves(int width, int height)
{
    QImage image = filled(width, height, RED);
    // The temporary painter is destroyed at the end of this statement, so painting is finished
    // before the image is returned. For an odd width the blue part gets the extra column.
    QPainter(&image).fillRect(width / 2, 0, width - width / 2, height, BLUE);
    return image;
}

// An EXIF block with one orientation tag, put right after the start-of-image marker.
QByteArray withExifOrientation(const QByteArray &jpeg, int orientation)
{
    // Six bytes of EXIF signature, then a big-endian TIFF header whose last four bytes say that
    // the tag directory starts at offset 8, directly behind that header.
    QByteArray exif("Exif\0\0MM\0\x2A\0\0\0\x08", 14);
    // One entry: tag 0x0112, type 3 (a 16-bit number), count 1. The orientation is the low byte of
    // the value, after a zero high byte.
    exif += QByteArray("\0\x01\x01\x12\0\x03\0\0\0\x01\0", 11) + char(orientation);
    // Two bytes fill the four-byte value field and four zero bytes say that no further directory
    // follows.
    exif += QByteArray(6, '\0');
    // The segment length counts its own two bytes but not the marker: 14 + 11 + 1 + 6 = 32 bytes
    // of data give 34, written high byte first as 0 and 34.
    const int length = int(exif.size()) + 2;
    QByteArray segment("\xFF\xE1");
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    return jpeg.left(2) + segment + exif + jpeg.mid(2);
}

class PictureServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // Every file lives in a folder whose name has blanks, quotes and Chinese characters.
        m_folder = m_root.path() + u"/图片 'a' \"b\"/"_s;
        ASSERT_TRUE(QDir().mkpath(m_folder));
    }

    QString path(const QString &name) const { return m_folder + name; }

    // Writes image in the format of the extension; GIF through the encoder (Qt writes none).
    QString save(const QImage &image, const QString &name, bool progressive = false)
    {
        const QString file = path(name);
        if (name.endsWith(u".gif"_s)) {
            // The PNG is only the encoder's input. It is removed again so that it does not turn up
            // in folderEntries().
            const QString png = path(u"gif source.png"_s);
            EXPECT_TRUE(image.save(png));
            EXPECT_TRUE(testmedia::runEncoder({ u"-i"_s, png, file }));
            QFile::remove(png);
            return file;
        }
        QImageWriter writer(file);
        writer.setQuality(95);
        writer.setProgressiveScanWrite(progressive);
        // A failed write is recorded but does not stop the test, so the name is returned in either
        // case.
        EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
        return file;
    }

    QString saveBytes(const QString &name, const QByteArray &bytes)
    {
        EXPECT_TRUE(writeBytes(path(name), bytes));
        return path(name);
    }

    QStringList folderEntries() const
    {
        // Hidden files are listed too, so a scratch file with a leading dot would be noticed.
        // Sorting by name gives the fixed order that the comparisons rely on.
        return QDir(m_folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Removes the folder with everything in it when the fixture is destroyed, after each test.
    QTemporaryDir m_root;
    QString m_folder;
};

TEST_F(PictureServices, EveryPickListFormatLoadsAndScales)
{
    const struct
    {
        const char *name;
        bool progressive;
    } cases[] = {
        { "图片 'a' \"b\".jpg", false }, { "photo.jpeg", false },  { "progressive.jpg", true },
        { "picture.png", false },        { "picture.tif", false }, { "picture.tiff", false },
        { "picture.bmp", false },        { "picture.gif", false }, { "UPPER CASE.PNG", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = save(halves(64, 36), QString::fromUtf8(c.name), c.progressive);
        int width = 0;
        int height = 0;
        EXPECT_TRUE(GetWidHeight(source, width, height));
        EXPECT_EQ(width, 64);
        EXPECT_EQ(height, 36);

        const QString target = path(u"zoomed 目标.jpg"_s);
        // 64 x 36 is 16:9 and 40 x 30 is 4:3, so the picture is stretched to the exact size asked
        // for. The colours then meet at x = 20, far from the probes at 2 and 37.
        ASSERT_TRUE(ZoomPic(source, target, 40, 30));
        const QByteArray written = fileBytes(target);
        EXPECT_TRUE(written.startsWith("\xFF\xD8")) << "not a JPEG";
        const QImage zoomed(target);
        ASSERT_EQ(zoomed.size(), QSize(40, 30));
        EXPECT_TRUE(near(zoomed.pixel(2, 15), RED));
        EXPECT_TRUE(near(zoomed.pixel(37, 15), BLUE));
    }
}

TEST_F(PictureServices, CameraOrientationStandsUpright)
{
    QByteArray stored;
    {
        const QString plain = save(halves(64, 32), u"stored.jpg"_s);
        stored = fileBytes(plain);
    }
    // Stored left red, right blue; the tag says how to turn it upright.
    const struct
    {
        int orientation;
        QSize upright;
        QColor firstHalf; // top for portraits, left for landscapes
        QColor secondHalf;
    } cases[] = {
        { 1, { 64, 32 }, RED, BLUE },
        { 3, { 64, 32 }, BLUE, RED },
        { 6, { 32, 64 }, RED, BLUE },
        { 8, { 32, 64 }, BLUE, RED },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.orientation);
        const QString source = saveBytes(u"camera %1.jpg"_s.arg(c.orientation),
                                         withExifOrientation(stored, c.orientation));
        int width = 0;
        int height = 0;
        EXPECT_TRUE(GetWidHeight(source, width, height));
        // The size reported is the one after turning: 64 x 32 with tag 6 counts as 32 x 64.
        EXPECT_EQ(QSize(width, height), c.upright);

        // At the upright size and at half of it (a reduced decode).
        for (const QSize size : { c.upright, c.upright / 2 }) {
            const QString target = path(u"upright.jpg"_s);
            ASSERT_TRUE(ZoomPic(source, target, size.width(), size.height()));
            const QImage upright(target);
            ASSERT_EQ(upright.size(), size);
            const bool portrait = size.height() > size.width();
            // The probes lie near both ends of the longer side. For 32 x 64 they are (16, 2) and
            // (16, 61).
            const QPoint first
                = portrait ? QPoint(size.width() / 2, 2) : QPoint(2, size.height() / 2);
            const QPoint second = portrait ? QPoint(size.width() / 2, size.height() - 3)
                                           : QPoint(size.width() - 3, size.height() / 2);
            EXPECT_TRUE(near(upright.pixel(first), c.firstHalf));
            EXPECT_TRUE(near(upright.pixel(second), c.secondHalf));
        }
    }
}

// A JPEG is decoded at a reduced scale, a PNG whole (16 bits per channel brought to 8 first):
// either way the result looks like the whole picture scaled smoothly.
TEST_F(PictureServices, BigPhotoScalesDownLikeAFullDecode)
{
    const QImage photo = pattern(2400, 1800);
    const struct
    {
        QString name;
        QImage::Format format;
    } cases[] = { { u"big photo.jpg"_s, QImage::Format_RGB32 },
                  { u"16-bit photo.png"_s, QImage::Format_RGBA64 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The format of the image decides the depth of the PNG: RGBA64 is stored with 16 bits per
        // channel.
        const QString source = save(photo.convertToFormat(c.format), c.name);
        const QString target = path(u"small.jpg"_s);
        // 2400 / 320 = 7.5 but 1800 / 180 = 10, so the two directions shrink differently. The
        // expected picture therefore ignores the aspect ratio as well.
        ASSERT_TRUE(ZoomPic(source, target, 320, 180));
        const QImage small(target);
        ASSERT_EQ(small.size(), QSize(320, 180));
        const QImage expected
            = photo.scaled(320, 180, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_LT(meanDifference(small, expected), 3.0);
    }
}

TEST_F(PictureServices, TransparencyComposesOntoBlack)
{
    QImage image(40, 20, QImage::Format_ARGB32);
    // Fully transparent, yet white underneath: if the alpha were merely dropped, this area would
    // come out white instead of black.
    image.fill(QColor(255, 255, 255, 0));
    QPainter painter(&image);
    painter.fillRect(20, 0, 10, 20, GREEN);
    painter.fillRect(30, 0, 10, 20, QColor(255, 255, 255, 128));
    painter.end();
    const QString source = save(image, u"transparent.png"_s);
    const QString target = path(u"opaque.jpg"_s);
    ASSERT_TRUE(ZoomPic(source, target, 40, 20));
    const QImage opaque(target);
    EXPECT_TRUE(near(opaque.pixel(5, 10), Qt::black));
    EXPECT_TRUE(near(opaque.pixel(25, 10), GREEN));
    // White at alpha 128 over black: 255 * 128 / 255 = 128 in each channel.
    EXPECT_TRUE(near(opaque.pixel(35, 10), QColor(128, 128, 128)));
}

TEST_F(PictureServices, UnreadablePictureLeavesNoTarget)
{
    const QImage picture = halves(64, 36);
    const QByteArray jpeg = fileBytes(save(picture, u"whole.jpg"_s));
    // Keeps the given share from the start, rounded down to whole bytes.
    const auto cut = [](const QByteArray &bytes, double share) {
        return bytes.left(qsizetype(bytes.size() * share));
    };
    // Marker bytes inside the EXIF block must not pass for the end of the image.
    const QByteArray markerInExif = withExifOrientation(jpeg, 1).replace("Exif", "\xFF\xD9xx");
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        { "empty.jpg", {} },
        { "text.jpg", "no picture in here\n" },
        { "truncated.jpg", cut(jpeg, 0.7) },
        { "truncated exif.jpg", cut(withExifOrientation(jpeg, 6), 0.9) },
        { "marker in exif.jpg", cut(markerInExif, 0.8) },
        { "truncated.png", cut(fileBytes(save(picture, u"whole.png"_s)), 0.6) },
        { "truncated.bmp", cut(fileBytes(save(picture, u"whole.bmp"_s)), 0.9) },
        { "truncated.gif", cut(fileBytes(save(picture, u"whole.gif"_s)), 0.8) },
        { "truncated.tif", cut(fileBytes(save(picture, u"whole.tif"_s)), 0.9) },
    };
    const QString background = save(filled(64, 36, Qt::black), u"canvas.jpg"_s);
    const QString stale = path(u"whole.jpg"_s);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // These names differ from the whole.* files, so the intact sources are never overwritten
        // and stay available to later rounds.
        const QString bad = saveBytes(QString::fromUtf8(c.name), c.bytes);
        const QString target = path(u"frame 0000001.jpg"_s);

        // An older frame of the target's name must not survive a failed call.
        ASSERT_TRUE(QFile::copy(stale, target));
        EXPECT_FALSE(ZoomPic(bad, target, 32, 18));
        EXPECT_FALSE(QFile::exists(target));

        // QFile::copy refuses to overwrite, so this copy also depends on the failed ZoomPic having
        // removed the target.
        ASSERT_TRUE(QFile::copy(stale, target));
        EXPECT_FALSE(PicsOverLayer(background, bad, target, 0, 0, 0, 100));
        EXPECT_FALSE(QFile::exists(target));
        // Now the background is the broken one. No stale file is put back first, so this checks
        // that a failed call creates no target either.
        EXPECT_FALSE(PicsOverLayer(bad, stale, target, 0, 0, 0, 100));
        EXPECT_FALSE(QFile::exists(target));
        QFile::remove(bad);
    }

    // Starting at 1 makes the zeros below meaningful: the failed call has to reset both values
    // itself.
    int width = 1;
    int height = 1;
    EXPECT_FALSE(GetWidHeight(path(u"missing.jpg"_s), width, height));
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_FALSE(ZoomPic(path(u"missing.jpg"_s), path(u"from missing.jpg"_s), 32, 18));
    // A width of zero is refused even though the source is readable, and below a target folder
    // that does not exist is not created.
    EXPECT_FALSE(ZoomPic(stale, path(u"no size.jpg"_s), 0, 18));
    EXPECT_FALSE(ZoomPic(stale, path(u"no folder/frame.jpg"_s), 32, 18));
    // The sources stay, and no scratch file is left behind.
    EXPECT_EQ(folderEntries(),
              QStringList({ u"canvas.jpg"_s,
                            u"whole.bmp"_s,
                            u"whole.gif"_s,
                            u"whole.jpg"_s,
                            u"whole.png"_s,
                            u"whole.tif"_s }));
}

TEST_F(PictureServices, FailedZoomInPlaceKeepsItsSource)
{
    const QString broken = saveBytes(u"canvas.jpg"_s, "not a picture");
    // Here the target is the source. Removing the target after a failure, as the test above
    // demands for separate files, would destroy the user's picture.
    EXPECT_FALSE(ZoomPic(broken, broken, 32, 18));
    EXPECT_TRUE(QFile::exists(broken));
}

TEST_F(PictureServices, ZoomInPlaceResizesTheFile)
{
    const QString canvas = save(filled(64, 36, Qt::black), u"BlackCanvas.jpg"_s);
    ASSERT_TRUE(ZoomPic(canvas, canvas, 96, 54));
    EXPECT_EQ(QImage(canvas).size(), QSize(96, 54));
    // The folder holds just the one file again, so replacing it in place left nothing beside it.
    EXPECT_EQ(folderEntries(), QStringList({ u"BlackCanvas.jpg"_s }));
}

TEST_F(PictureServices, WritesReplaceTheFileInsteadOfWritingThroughIt)
{
    // The frame composition hard-links frames; a write must never change a linked twin.
    const QString source = save(pattern(64, 36), u"source.png"_s);
    const QString target = save(filled(64, 36, Qt::black), u"frame.jpg"_s);
    const QString twin = path(u"twin.jpg"_s);
    // Passing UTF-16 keeps the Chinese characters of the folder name intact, whatever narrow
    // encoding is in use. From here on both names lead to the same file content.
    std::filesystem::create_hard_link(target.toStdU16String(), twin.toStdU16String());
    const QByteArray before = fileBytes(twin);

    ASSERT_TRUE(ZoomPic(source, target, 64, 36));
    // Unchanged bytes mean that frame.jpg became a new file. Writing into the old one would have
    // changed the twin too.
    EXPECT_EQ(fileBytes(twin), before);
    ASSERT_TRUE(PicsOverLayer(target, source, twin, 0, 0, 0, 50));
    // The twin was an output itself this time, so it must differ from the black frame it held
    // before.
    EXPECT_NE(fileBytes(twin), before);
    EXPECT_EQ(folderEntries(), QStringList({ u"frame.jpg"_s, u"source.png"_s, u"twin.jpg"_s }));
}

TEST_F(PictureServices, OverLayerDrawsAtPlaceAndOpacity)
{
    const QColor grey(100, 100, 100);
    const QString background = save(filled(96, 54, grey), u"grey.png"_s);
    const QString foreground = save(filled(32, 18, RED), u"red.png"_s);
    const struct
    {
        int x, y, opacity;
        QColor inside;
    } cases[] = {
        { 40, 20, 100, RED }, { 40, 20, 150, RED }, { 40, 20, 50, QColor(160, 65, 65) },
        { 40, 20, 0, grey },  { 80, 44, 100, RED }, // reaches beyond the background's corner
    };
    // At 50 the result is the mean of both colours: (100 + 220) / 2 = 160 and (100 + 30) / 2 = 65.
    // An opacity of 150 acts like 100.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " at " << c.opacity);
        const QString output = path(u"over.jpg"_s);
        ASSERT_TRUE(PicsOverLayer(background, foreground, output, c.x, c.y, 20, c.opacity));
        const QImage over(output);
        // The output keeps the background's size even at (80, 44), where the 32 x 18 foreground
        // would reach to 112 x 62 and is clipped.
        ASSERT_EQ(over.size(), QSize(96, 54));
        // Both probes stay four pixels away from the foreground's corner, one inside and one
        // outside, because JPEG smears colour across a sharp edge.
        EXPECT_TRUE(near(over.pixel(c.x + 4, c.y + 4), c.inside, 12));
        EXPECT_TRUE(near(over.pixel(c.x - 4, c.y - 4), grey, 12));
    }
}

TEST_F(PictureServices, LetterboxCentresThePictureOnTheCanvas)
{
    // The frame composition's letterbox: scale to fit, then centre on the black canvas.
    const QString canvas = save(filled(960, 540, Qt::black), u"BlackCanvas.jpg"_s);
    // 1000 x 500 is limited by its width: a factor of 0.96 gives 960 x 480 and (540 - 480) / 2 =
    // 30 above. 500 x 1000 is limited by its height: 0.54 gives 270 x 540 and (960 - 270) / 2 =
    // 345 to the left.
    const struct
    {
        QSize picture, fitted;
        QPoint at;
    } cases[] = {
        { { 1000, 500 }, { 960, 480 }, { 0, 30 } },
        { { 500, 1000 }, { 270, 540 }, { 345, 0 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height());
        const QString picture
            = save(filled(c.picture.width(), c.picture.height(), GREEN), u"picture.jpg"_s);
        const QString scaled = path(u"Tmp.jpg"_s);
        const QString frame = path(u"000001.jpg"_s);
        ASSERT_TRUE(ZoomPic(picture, scaled, c.fitted.width(), c.fitted.height()));
        ASSERT_TRUE(PicsOverLayer(canvas, scaled, frame, c.at.x(), c.at.y(), 0, 100));
        const QImage composed(frame);
        ASSERT_EQ(composed.size(), QSize(960, 540));
        // bottomRight() is the last pixel inside, so the first case probes (0, 30) and (959, 509).
        // A shift by one pixel could put a corner on black. The wide tolerance of 40 allows for
        // JPEG blending right at the edge.
        const QRect inside(c.at, c.fitted);
        for (const QPoint corner : { inside.topLeft(), inside.bottomRight() })
            EXPECT_TRUE(near(composed.pixel(corner), GREEN, 40)) << corner.x() << "," << corner.y();
        // Black is probed only on the side that has a bar. With an offset of 0, the probe at -2
        // would lie outside the image.
        if (c.at.y() > 0) {
            EXPECT_TRUE(near(composed.pixel(480, c.at.y() - 2), Qt::black));
        }
        if (c.at.x() > 0) {
            EXPECT_TRUE(near(composed.pixel(c.at.x() - 2, 270), Qt::black));
        }
    }
}

} // namespace
