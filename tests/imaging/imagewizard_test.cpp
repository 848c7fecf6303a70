/*
 * Checks the blur, the partial drawing and the JPEG load and save calls of imaging/imagewizard.h
 * on pictures made in code. Blur is judged by measurement instead of stored results: the sharpness
 * of stripes must fall as the amount rises, and the light of a single bright column must spread in
 * proportion to the amount and the image size. The file tests work in temporary folders. The last
 * one keeps one image variable and one file name through its steps, so anything left over from an
 * earlier step would show in the next.
 */
#include <cmath>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "imaging/imagewizard.h"
#include "testpictures.h"

using namespace Qt::StringLiterals;
using namespace testpictures;

namespace {

// Standard deviation of the light across row y of an image that was one bright column at x0.
double horizontalSpread(const QImage &image, int y, int x0)
{
    double weight = 0;
    double moment = 0;
    for (int x = 0; x < image.width(); ++x) {
        const double light = brightness(image.pixel(x, y));
        weight += light;
        moment += light * (x - x0) * (x - x0);
    }
    // The second moment about x0 divided by the total light, so the result is a distance in
    // pixels. The row needs some light: an all-black one would divide zero by zero and give NaN.
    return std::sqrt(moment / weight);
}

QImage brightColumn(int width, int height)
{
    QImage image = filled(width, height, Qt::black);
    for (int y = 0; y < height; ++y)
        image.setPixel(width / 2, y, qRgb(255, 255, 255));
    return image;
}

// Takes the image by value, so FarBlur changes this copy and the caller can blur the same picture
// again with another amount.
QImage blurred(QImage image, int amount)
{
    FarBlur(image, amount);
    return image;
}

TEST(ImageWizard, StartsUpWithJpegSupport)
{
    EXPECT_TRUE(ImageWizardStartUp());
    ImageWizardShutDown();
}

TEST(ImageWizard, BlurGrowsWithTheAmountUpToOneHundred)
{
    const QImage stripes = [] {
        // Four white columns, then four black ones. The last stripe starts at 312 and ends at 315,
        // inside the width.
        QImage image = filled(320, 180, Qt::black);
        for (int x = 0; x < 320; x += 8)
            for (int dx = 0; dx < 4; ++dx)
                for (int y = 0; y < 180; ++y)
                    image.setPixel(x + dx, y, qRgb(255, 255, 255));
        return image;
    }();
    EXPECT_EQ(blurred(stripes, 0), stripes);
    double previous = sharpness(stripes);
    for (const int amount : { 1, 2, 5, 25, 50, 100 }) {
        SCOPED_TRACE(amount);
        const double now = sharpness(blurred(stripes, amount));
        // Each amount is compared with the one before it, so two amounts that blur equally would
        // fail here.
        EXPECT_LT(now, previous);
        previous = now;
    }
    // Amounts outside the range act like its nearest end: 250 like 100, and -5 like 0, which
    // leaves the picture unchanged.
    EXPECT_EQ(blurred(stripes, 250), blurred(stripes, 100));
    EXPECT_EQ(blurred(stripes, -5), stripes);
}

TEST(ImageWizard, BlurSpreadsLikeAGaussianRelativeToTheImageSize)
{
    // The spread is linear in the amount and in the image's size, the shape keeps its middle.
    const double at50 = horizontalSpread(blurred(brightColumn(400, 200), 50), 100, 200);
    const double at100 = horizontalSpread(blurred(brightColumn(400, 200), 100), 100, 200);
    const double doubleSize = horizontalSpread(blurred(brightColumn(800, 400), 50), 200, 400);
    const double at12 = horizontalSpread(blurred(brightColumn(400, 200), 12), 100, 200);
    EXPECT_GT(at50, 4.0);
    // 12 / 50 = 0.24, so a small amount must follow the same straight line as the large ones.
    EXPECT_NEAR(at12 / at50, 0.24, 0.05);
    EXPECT_NEAR(at100 / at50, 2.0, 0.15);
    EXPECT_NEAR(doubleSize / at50, 2.0, 0.15);
    const QImage shape = blurred(brightColumn(400, 200), 50);
    // The column stands at 400 / 2 = 200, so 195 and 205 lie five pixels to either side of the
    // peak.
    EXPECT_GT(brightness(shape.pixel(200, 100)), brightness(shape.pixel(205, 100)));
    EXPECT_NEAR(brightness(shape.pixel(195, 100)), brightness(shape.pixel(205, 100)), 1.0);
}

TEST(ImageWizard, BlurKeepsAnEvenPictureAndItsEdges)
{
    // Odd side lengths and three different channel values: a rounding loss or a swapped channel
    // would break the exact equality.
    const QImage even = filled(97, 61, QColor(200, 100, 255));
    EXPECT_EQ(blurred(even, 100), even);
    // Edges repeat their pixels: the bright side stays bright up to the border.
    QImage split = filled(200, 100, Qt::black);
    for (int y = 0; y < 100; ++y)
        for (int x = 100; x < 200; ++x)
            split.setPixel(x, y, qRgb(255, 255, 255));
    const QImage soft = blurred(split, 100);
    EXPECT_GT(brightness(soft.pixel(199, 0)), 250);
    EXPECT_LT(brightness(soft.pixel(0, 99)), 5);
    // Pixel 100 is the first white one, right at the step, where a symmetric blur mixes in about
    // half the white: 255 / 2 is roughly 128.
    EXPECT_NEAR(brightness(soft.pixel(100, 50)), 128, 15);
}

TEST(ImageWizard, DrawsTheSourceRectangleIntoTheDestination)
{
    QImage picture = filled(100, 50, Qt::red);
    for (int y = 0; y < 50; ++y)
        for (int x = 50; x < 100; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    QImage canvas = filled(80, 60, Qt::black);
    // The destination comes first, then the source. The source spans x 55 to 94, wholly in the
    // blue half, so red on the canvas would mean the rectangle was ignored. The destination ends
    // at (69, 49), just past the second probe.
    ASSERT_TRUE(DrawImageToHdc(picture, canvas, QRect(10, 10, 60, 40), QRect(55, 5, 40, 40)));
    EXPECT_TRUE(near(canvas.pixel(12, 12), Qt::blue, 2));
    EXPECT_TRUE(near(canvas.pixel(68, 48), Qt::blue, 2));
    EXPECT_TRUE(near(canvas.pixel(5, 5), Qt::black, 0));
    EXPECT_TRUE(near(canvas.pixel(75, 55), Qt::black, 0));
    EXPECT_FALSE(DrawImageToHdc(QImage(), canvas, QRect(0, 0, 8, 8), QRect(0, 0, 8, 8)));
    EXPECT_FALSE(DrawImageToHdc(picture, canvas, QRect(0, 0, 8, 8), QRect(0, 0, 0, 8)));
}

TEST(ImageWizard, LoadsSavesAndDisposes)
{
    QTemporaryDir root;
    const QString folder = root.path() + u"/效果 'x'/"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + u"Tmp.jpg"_s;
    const QString frame = folder + u"0000001.jpg"_s;
    const QImage picture = pattern(160, 90);
    ASSERT_TRUE(SaveImageToJpgFile(picture, file, 94));

    QImage image;
    ASSERT_TRUE(LoadImageFromFile(file, image));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_LT(meanDifference(image, picture), 2.0);

    // Saving replaces a file of that name.
    ASSERT_TRUE(writeBytes(frame, "old frame"));
    // The old content is no JPEG, so the frame can be read below only if the save replaced it.
    ASSERT_TRUE(SaveImageToJpgFile(image, frame, 94));
    EXPECT_LT(meanDifference(QImage(frame), picture), 2.0);

    DisposeImage(image);
    EXPECT_TRUE(image.isNull());
    EXPECT_FALSE(SaveImageToJpgFile(image, frame, 94));
    EXPECT_FALSE(LoadImageFromFile(folder + u"missing.jpg"_s, image));
    EXPECT_TRUE(image.isNull());
}

TEST(ImageWizard, ALoadedFileIsReadAgainWhenItChanges)
{
    // The picture of an effect lies under the same name for every picture of a video.
    QTemporaryDir root;
    const QString file = root.filePath(u"Tmp.jpg"_s);
    QImage image;
    const struct
    {
        QColor color;
        bool readable;
    } steps[] = {
        { Qt::red, true },   { Qt::red, true },   { Qt::blue, true }, // same size, other content
        { Qt::blue, false }, { Qt::green, true },
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.color.name().toStdString() + (step.readable ? "" : " truncated"));
        // The JPEG is made under a second name, so that the file under test receives its bytes,
        // whole or shortened, in a single write.
        const QString written = root.filePath(u"written.jpg"_s);
        ASSERT_TRUE(SaveImageToJpgFile(filled(64, 36, step.color), written, 94));
        QByteArray bytes = fileBytes(written);
        if (!step.readable)
            bytes.chop(bytes.size() / 3);
        ASSERT_TRUE(writeBytes(file, bytes));
        EXPECT_EQ(LoadImageFromFile(file, image), step.readable);
        if (step.readable) {
            EXPECT_TRUE(near(image.pixel(32, 18), step.color));
        }
    }
    ImageWizardShutDown();
}

} // namespace
