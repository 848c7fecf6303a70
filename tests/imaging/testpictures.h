#pragma once

#include <cmath>
#include <cstdlib>

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>

// Pictures for the imaging and effect tests, and measures to compare them by.
namespace testpictures {

// Smooth gradients with a slow wave on top: scaling and JPEG barely change it, while a wrong crop,
// offset or orientation changes it a lot.
inline QImage pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width;
            const double v = double(y) / height;
            const double wave = 0.5 + 0.5 * std::sin(2 * M_PI * (2 * u + v));
            image.setPixel(x, y, qRgb(int(230 * u) + 20, int(230 * v) + 20, int(200 * wave) + 30));
        }
    }
    return image;
}

inline QImage filled(int width, int height, const QColor &color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

inline double brightness(QRgb pixel)
{
    return (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3.0;
}

inline double meanBrightness(const QImage &image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            sum += brightness(image.pixel(x, y));
    }
    return sum / (double(image.width()) * image.height());
}

// Mean absolute difference per channel of two pictures of one size, 0 to 255.
inline double meanDifference(const QImage &a, const QImage &b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

// Root mean square difference between horizontal neighbours: falls as a picture gets blurrier.
inline double sharpness(const QImage &image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 1; x < image.width(); ++x) {
            const double step = brightness(image.pixel(x, y)) - brightness(image.pixel(x - 1, y));
            sum += step * step;
        }
    }
    return std::sqrt(sum / (double(image.width() - 1) * image.height()));
}

// Whether two colours differ by at most tolerance in every channel.
inline bool near(QRgb pixel, const QColor &color, int tolerance = 24)
{
    return std::abs(qRed(pixel) - color.red()) <= tolerance
        && std::abs(qGreen(pixel) - color.green()) <= tolerance
        && std::abs(qBlue(pixel) - color.blue()) <= tolerance;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace testpictures
