#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "pipeline/run/effectframes.h"
#include "../imaging/testpictures.h"

using namespace Qt::StringLiterals;
using namespace testpictures;

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 180;

// Fine lines over the pattern, so that blur shows.
QImage detailed(int width, int height)
{
    QImage image = pattern(width, height);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    for (int x = 0; x < width; x += 6)
        painter.drawLine(x, 0, x, height - 1);
    return image;
}

// A temporary folder as the frame composition leaves it before the effect frames: the black
// canvas and the composed picture "Tmp.jpg" at the frame size.
class EffectFrames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_folder = m_root.path() + u"/临时 'Mvr Tmp' \"x\"/"_s;
        ASSERT_TRUE(QDir().mkpath(m_folder));
        m_canvas = m_folder + u"BlackCanvas.jpg"_s;
        m_source = m_folder + u"Tmp.jpg"_s;
        ASSERT_TRUE(filled(WIDTH, HEIGHT, Qt::black).save(m_canvas, nullptr, 95));
        usePicture(pattern(WIDTH, HEIGHT));
    }

    // The next picture takes the place of "Tmp.jpg" by rename, as the composition does it.
    void usePicture(const QImage &picture)
    {
        const QString composed = m_folder + u"000001.jpg"_s;
        ASSERT_TRUE(picture.save(composed, nullptr, 95));
        QFile::remove(m_source);
        ASSERT_TRUE(QFile::rename(composed, m_source));
        m_picture = QImage(m_source);
    }

    QString frame(int step) const { return m_folder + u"%1.jpg"_s.arg(step, 7, 10, QChar(u'0')); }

    QImage make(int effect, int step, int frameCount)
    {
        MakeEffectFrame(m_canvas,
                        m_source,
                        frame(step),
                        effect,
                        step,
                        frameCount,
                        WIDTH,
                        HEIGHT,
                        WIDTH,
                        HEIGHT,
                        m_zoomRect);
        return QImage(frame(step));
    }

    bool isUnchangedCopy(int step) const { return fileBytes(frame(step)) == fileBytes(m_source); }

    QTemporaryDir m_root;
    QString m_folder;
    QString m_canvas;
    QString m_source;
    QImage m_picture;
    ZoomRect m_zoomRect;
};

TEST_F(EffectFrames, FadeFrameIsAsBrightAsItsOpacity)
{
    const double full = meanBrightness(m_picture);
    const struct
    {
        int frameCount, step, opacity;
    } cases[] = {
        { 100, 1, 0 },   { 100, 10, 18 }, { 100, 25, 48 }, { 100, 50, 98 },
        { 100, 51, 96 }, { 100, 90, 18 }, { 100, 100, 0 }, { 10, 6, 10 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.step << " of " << c.frameCount);
        const QImage faded = make(EFFECT_FADE, c.step, c.frameCount);
        ASSERT_EQ(faded.size(), QSize(WIDTH, HEIGHT));
        EXPECT_NEAR(meanBrightness(faded), full * c.opacity / 100, 2.0);
        EXPECT_FALSE(isUnchangedCopy(c.step));
    }
    make(EFFECT_FADE, 51, 102);
    EXPECT_TRUE(isUnchangedCopy(51));
}

TEST_F(EffectFrames, ZoomFrameHundredShowsTheMiddleHalfScaledUp)
{
    const QImage middleHalf
        = m_picture.copy(WIDTH / 4, HEIGHT / 4, WIDTH / 2, HEIGHT / 2)
              .scaled(WIDTH, HEIGHT, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (const int effect : { EFFECT_ZOOM_IN_OUT, EFFECT_ZOOM_IN }) {
        SCOPED_TRACE(effect);
        const QImage zoomed = make(effect, 100, 200);
        ASSERT_EQ(zoomed.size(), QSize(WIDTH, HEIGHT));
        EXPECT_LT(meanDifference(zoomed, middleHalf), 3.0);
        EXPECT_GT(meanDifference(zoomed, m_picture), 15.0);
    }
    // The middle of a short picture likewise.
    EXPECT_LT(meanDifference(make(EFFECT_ZOOM_IN_OUT, 30, 60), middleHalf), 3.0);
}

TEST_F(EffectFrames, ZoomOutEndsAtTheWholePicture)
{
    make(EFFECT_ZOOM_IN_OUT, 100, 300);
    const double atFrame101 = meanDifference(make(EFFECT_ZOOM_IN_OUT, 101, 300), m_picture);
    EXPECT_GT(atFrame101, 15.0);
    // 320 pixels wide: whole at frame 140, and nothing beyond the picture after it.
    for (const int step : { 140, 141, 200, 300 }) {
        SCOPED_TRACE(step);
        const QImage widened = make(EFFECT_ZOOM_IN_OUT, step, 300);
        EXPECT_LT(meanDifference(widened, m_picture), 3.0);
        EXPECT_TRUE(near(widened.pixel(0, 0), m_picture.pixel(0, 0), 12));
        EXPECT_TRUE(
            near(widened.pixel(WIDTH - 1, HEIGHT - 1), m_picture.pixel(WIDTH - 1, HEIGHT - 1), 12));
    }
}

TEST_F(EffectFrames, ZoomInShowsTheSecondHalfUnchanged)
{
    const struct
    {
        int frameCount, step;
        bool unchanged;
    } cases[] = {
        { 60, 30, false },   { 60, 31, true },   { 60, 60, true },
        { 200, 100, false }, { 200, 101, true }, { 7, 4, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.step << " of " << c.frameCount);
        make(EFFECT_ZOOM_IN, c.step, c.frameCount);
        EXPECT_EQ(isUnchangedCopy(c.step), c.unchanged);
    }
}

TEST_F(EffectFrames, BlurFramesComeOutOfFogAndGoBackIntoIt)
{
    usePicture(detailed(WIDTH, HEIGHT));
    const double sharp = sharpness(m_picture);
    const QImage first = make(EFFECT_BLUR, 1, 100);
    const QImage clear = make(EFFECT_BLUR, 50, 100);
    const QImage slight = make(EFFECT_BLUR, 51, 100);
    const QImage last = make(EFFECT_BLUR, 100, 100);
    // Frame 50 is sharp: no more than the JPEG writing changes.
    EXPECT_LT(meanDifference(clear, m_picture), 5.0);
    EXPECT_GT(meanDifference(first, m_picture), 20.0);
    EXPECT_LT(sharpness(first), sharp / 4);
    EXPECT_LT(sharpness(last), sharpness(first));
    EXPECT_LT(sharpness(slight), sharp);
    EXPECT_GT(sharpness(slight), sharpness(first));
    // Blur keeps the picture's light.
    EXPECT_NEAR(meanBrightness(last), meanBrightness(m_picture), 3.0);
}

TEST_F(EffectFrames, EachPictureOfAVideoIsRenderedFromItsOwnFile)
{
    // The decoded picture is reused between frames; a new picture under the same name must show.
    const struct
    {
        int effect, step, frameCount;
    } cases[] = {
        { EFFECT_FADE, 50, 100 },
        { EFFECT_ZOOM_IN_OUT, 150, 300 },
        { EFFECT_ZOOM_IN, 1, 60 },
        { EFFECT_BLUR, 50, 100 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.effect);
        for (const QColor color : { QColor(Qt::red), QColor(Qt::blue), QColor(Qt::green) }) {
            usePicture(filled(WIDTH, HEIGHT, color));
            const QImage made = make(c.effect, c.step, c.frameCount);
            EXPECT_TRUE(near(made.pixel(WIDTH / 2, HEIGHT / 2), color, 12))
                << qPrintable(color.name());
        }
    }
}

TEST_F(EffectFrames, FrameThatCannotBeMadeLeavesNoFile)
{
    const QByteArray picture = fileBytes(m_source);
    const QByteArray canvas = fileBytes(m_canvas);
    const struct
    {
        const char *what;
        QByteArray source;
        QByteArray canvas;
        bool pictureReadable;
    } troubles[] = {
        { "truncated picture", picture.left(picture.size() / 2), canvas, false },
        { "empty picture", {}, canvas, false },
        { "no canvas", picture, {}, true },
    };
    const struct
    {
        int effect, step, frameCount;
        bool needsCanvas;
    } frames[] = {
        { EFFECT_FADE, 10, 100, true },
        { EFFECT_FADE, 60, 200, false }, // a copy of the picture
        { EFFECT_ZOOM_IN_OUT, 10, 100, true },
        { EFFECT_ZOOM_IN, 80, 100, true }, // a copy once the canvas is read
        { EFFECT_BLUR, 10, 100, false },
    };
    for (const auto &trouble : troubles) {
        ASSERT_TRUE(writeBytes(m_source, trouble.source));
        QFile::remove(m_canvas);
        if (!trouble.canvas.isEmpty()) {
            ASSERT_TRUE(writeBytes(m_canvas, trouble.canvas));
        }
        for (const auto &f : frames) {
            SCOPED_TRACE(testing::Message() << trouble.what << ", effect " << f.effect << " frame "
                                            << f.step << " of " << f.frameCount);
            // An older frame of that name must not survive a failed call.
            ASSERT_TRUE(writeBytes(frame(f.step), canvas));
            make(f.effect, f.step, f.frameCount);
            const bool made
                = trouble.pictureReadable && (!trouble.canvas.isEmpty() || !f.needsCanvas);
            EXPECT_EQ(QFile::exists(frame(f.step)), made);
        }
    }
}

TEST_F(EffectFrames, SlotWithoutFramesStillGetsOne)
{
    for (const int effect : { EFFECT_FADE, EFFECT_ZOOM_IN_OUT, EFFECT_ZOOM_IN, EFFECT_BLUR }) {
        SCOPED_TRACE(effect);
        QFile::remove(frame(1));
        EXPECT_EQ(make(effect, 1, 0).size(), QSize(WIDTH, HEIGHT));
    }
}

} // namespace
