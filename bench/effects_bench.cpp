// Effect-frame throughput: frames per second (wall clock) of each effect over the frames of one
// picture, the blur alone at several amounts, and the scaling of a camera-sized photo down to a
// frame.
#include <algorithm>
#include <random>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "imaging/imagewizard.h"
#include "imaging/pictureservices.h"
#include "pipeline/run/effectframes.h"

using namespace Qt::StringLiterals;

namespace {

// Gradients, fine lines and grain: a JPEG about as costly to decode and encode as a photo.
QImage photoLike(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-12, 12);
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int shade = grain(random);
            line[x] = qRgb(std::clamp(40 + 180 * x / width + shade, 0, 255),
                           std::clamp(60 + 150 * y / height + shade, 0, 255),
                           std::clamp(120 + shade, 0, 255));
        }
    }
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, 2));
    for (int x = 0; x < width; x += width / 40)
        painter.drawLine(x, 0, width - x, height);
    return image;
}

// The effect's frames of one picture, in step order, as the frame composition makes them.
void effectFrames(benchmark::State &state)
{
    const int effect = int(state.range(0));
    const int width = int(state.range(1));
    const int height = width * 9 / 16;
    // 200 frames (8 seconds per picture) run the whole zoom; fade and blur over 100 change each
    // one.
    const int frameCount = effect == EFFECT_ZOOM_IN_OUT || effect == EFFECT_ZOOM_IN ? 200 : 100;
    QTemporaryDir folder;
    const QString canvas = folder.filePath(u"BlackCanvas.jpg"_s);
    const QString source = folder.filePath(u"Tmp.jpg"_s);
    QImage black(width, height, QImage::Format_RGB32);
    black.fill(Qt::black);
    if (!black.save(canvas, nullptr, 94) || !photoLike(width, height).save(source, nullptr, 94)) {
        state.SkipWithError("cannot write the pictures");
        return;
    }
    ZoomRect zoomRect;
    qint64 frames = 0;
    for (auto _ : state) {
        for (int step = 1; step <= frameCount; ++step) {
            const QString target = folder.filePath(u"%1.jpg"_s.arg(step, 7, 10, QChar(u'0')));
            MakeEffectFrame(canvas,
                            source,
                            target,
                            effect,
                            step,
                            frameCount,
                            width,
                            height,
                            width,
                            height,
                            zoomRect);
        }
        frames += frameCount;
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

void farBlur(benchmark::State &state)
{
    const QImage picture = photoLike(1920, 1080);
    for (auto _ : state) {
        QImage image = picture;
        FarBlur(image, int(state.range(0)));
        benchmark::DoNotOptimize(image.constBits());
    }
}

void zoomPhoto(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString photo = folder.filePath(u"photo.jpg"_s);
    if (!photoLike(4000, 3000).save(photo, nullptr, 92)) {
        state.SkipWithError("cannot write the photo");
        return;
    }
    const QString frame = folder.filePath(u"frame.jpg"_s);
    for (auto _ : state)
        benchmark::DoNotOptimize(ZoomPic(photo, frame, 960, 540));
}

} // namespace

BENCHMARK(effectFrames)
    ->ArgNames({ "effect", "width" })
    ->ArgsProduct({ { EFFECT_FADE, EFFECT_ZOOM_IN_OUT, EFFECT_ZOOM_IN, EFFECT_BLUR },
                    { 960, 1920 } })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(farBlur)->ArgName("amount")->Arg(2)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(zoomPhoto)->Unit(benchmark::kMillisecond);
