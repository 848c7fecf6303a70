#include "boxblur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <QTransform>

// The loops run over whole rows of bytes with float weights: the vector units of every x86-64
// multiply floats, while 32-bit integer multiplies need later instruction sets.

namespace {

constexpr int PASSES = 3;
constexpr int CHANNELS = 4;
// From this standard deviation on, the blur runs on a picture scaled down by a whole factor, so
// that the cost stays that of a small blur on a small picture.
constexpr double SCALED_FROM_SIGMA = 2.0;
// The factor leaves about this much blur to the small scale; smaller factors blur in a less even
// shape.
constexpr double SMALL_SCALE_SIGMA = 1.5;

// Rounds a weighted mean of bytes (weights summing to one), which stays within 0 to 255.
std::uint8_t toByte(float value)
{
    return std::uint8_t(int(value + 0.5f));
}

// A box of radius r plus the two pixels beyond it at a fractional weight, which makes its
// variance continuous in sigma (Gwosdek et al., extended box filtering).
struct ExtendedBox
{
    int radius = 0;
    float innerWeight = 0;
    float edgeWeight = 0;
};

ExtendedBox extendedBox(double variance)
{
    const int radius = int(std::floor((std::sqrt(12.0 * variance + 1.0) - 1.0) / 2.0));
    const double r = radius;
    const double alpha
        = (2 * r + 1) * (r * (r + 1) - 3 * variance) / (6 * (variance - (r + 1) * (r + 1)));
    const double total = 2 * r + 1 + 2 * alpha;
    return { radius, float(1 / total), float(alpha / total) };
}

// One running-sum pass down the columns of `in` into `out`, a whole row at a time; rows beyond
// the top and bottom repeat the outermost ones.
void columnPass(const QImage &in, QImage &out, const ExtendedBox &box)
{
    const int height = in.height();
    const std::size_t rowBytes = std::size_t(in.width()) * CHANNELS;
    const int r = box.radius;
    const auto row
        = [&in, height](int y) { return in.constScanLine(std::clamp(y, 0, height - 1)); };
    std::vector<int> inner(rowBytes, 0);
    std::vector<int> edges(rowBytes, 0);
    // Pointers and weights in locals, so that the byte stores cannot alias them.
    int *innerSums = inner.data();
    int *edgeSums = edges.data();
    const float innerWeight = box.innerWeight;
    const float edgeWeight = box.edgeWeight;
    for (int y = -r; y <= r; ++y) {
        const std::uint8_t *p = row(y);
        for (std::size_t i = 0; i < rowBytes; ++i)
            innerSums[i] += p[i];
    }
    const std::uint8_t *above = row(-r - 1);
    const std::uint8_t *below = row(r + 1);
    for (std::size_t i = 0; i < rowBytes; ++i)
        edgeSums[i] = above[i] + below[i];
    for (int y = 0; y < height; ++y) {
        std::uint8_t *o = out.scanLine(y);
        for (std::size_t i = 0; i < rowBytes; ++i)
            o[i] = toByte(float(innerSums[i]) * innerWeight + float(edgeSums[i]) * edgeWeight);
        // Move the box and its two edge rows one row down.
        const std::uint8_t *leaving = row(y - r);
        const std::uint8_t *entering = row(y + r + 1);
        const std::uint8_t *oldEdge = row(y - r - 1);
        const std::uint8_t *newEdge = row(y + r + 2);
        for (std::size_t i = 0; i < rowBytes; ++i) {
            innerSums[i] += entering[i] - leaving[i];
            edgeSums[i] += newEdge[i] + leaving[i] - oldEdge[i] - entering[i];
        }
    }
}

// All passes down the columns, in place.
void blurColumns(QImage &image, const ExtendedBox &box)
{
    QImage spare(image.size(), image.format());
    for (int pass = 0; pass < PASSES; ++pass) {
        columnPass(image, spare, box);
        std::swap(image, spare);
    }
}

// Blurs at full scale: down the columns, and down the columns of the picture turned sideways.
void boxBlur(QImage &image, double sigma)
{
    const ExtendedBox box = extendedBox(sigma * sigma / PASSES);
    blurColumns(image, box);
    QImage sideways = image.transformed(QTransform().rotate(90));
    blurColumns(sideways, box);
    image = sideways.transformed(QTransform().rotate(-90));
}

// Where pixel i of a line of count falls between the pixel centres of a line of smallCount: the
// small pixel on its left, the one on its right (the same at the ends) and the right one's share
// in 1/256. Shares are small integers so that products of a byte and a share fit 16 bits.
struct Between
{
    int left = 0;
    int right = 0;
    std::uint16_t share = 0;
};

constexpr std::uint16_t WHOLE_SHARE = 256;

std::vector<Between> betweens(int count, int smallCount)
{
    std::vector<Between> result;
    result.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const double position
            = std::clamp((i + 0.5) * smallCount / count - 0.5, 0.0, smallCount - 1.0);
        const int left = std::min(int(position), std::max(smallCount - 2, 0));
        const auto share = std::uint16_t(std::lround((position - left) * WHOLE_SHARE));
        result.push_back({ left, std::min(left + 1, smallCount - 1), share });
    }
    return result;
}

// Scales down with tent weights, the mirror image of scaledUpLinearly(): each pixel goes to the
// two small pixels around it by its distance to them, so that light keeps its place (a block
// average would move it by up to half a block, differently for every factor).
QImage scaledDownLinearly(const QImage &image, QSize smallSize)
{
    const int width = image.width();
    const int smallWidth = smallSize.width();
    const int smallHeight = smallSize.height();
    const std::size_t rowBytes = std::size_t(width) * CHANNELS;

    // Rows first, into smallHeight rows of full width.
    std::vector<std::uint32_t> tall(rowBytes * smallHeight, 0);
    std::vector<std::uint32_t> rowWeights(smallHeight, 0);
    const std::vector<Between> rows = betweens(image.height(), smallHeight);
    for (int y = 0; y < image.height(); ++y) {
        const Between b = rows[std::size_t(y)];
        const std::uint8_t *in = image.constScanLine(y);
        std::uint32_t *above = tall.data() + rowBytes * b.left;
        std::uint32_t *below = tall.data() + rowBytes * b.right;
        const std::uint16_t aboveShare = WHOLE_SHARE - b.share;
        const std::uint16_t belowShare = b.share;
        for (std::size_t i = 0; i < rowBytes; ++i)
            above[i] += std::uint16_t(in[i] * aboveShare);
        for (std::size_t i = 0; i < rowBytes; ++i)
            below[i] += std::uint16_t(in[i] * belowShare);
        rowWeights[std::size_t(b.left)] += aboveShare;
        rowWeights[std::size_t(b.right)] += belowShare;
    }

    const std::vector<Between> columns = betweens(width, smallWidth);
    std::vector<double> columnWeights(smallWidth, 0.0);
    for (const Between &b : columns) {
        columnWeights[std::size_t(b.left)] += WHOLE_SHARE - b.share;
        columnWeights[std::size_t(b.right)] += b.share;
    }
    QImage small(smallSize, QImage::Format_RGB32);
    std::vector<double> sums(std::size_t(smallWidth) * CHANNELS);
    for (int y = 0; y < smallHeight; ++y) {
        std::fill(sums.begin(), sums.end(), 0.0);
        const std::uint32_t *in = tall.data() + rowBytes * y;
        for (int x = 0; x < width; ++x) {
            const Between b = columns[std::size_t(x)];
            for (int c = 0; c < CHANNELS; ++c) {
                const double value = in[x * CHANNELS + c];
                sums[std::size_t(b.left) * CHANNELS + c] += value * (WHOLE_SHARE - b.share);
                sums[std::size_t(b.right) * CHANNELS + c] += value * b.share;
            }
        }
        std::uint8_t *out = small.scanLine(y);
        for (int x = 0; x < smallWidth; ++x) {
            const double total = rowWeights[std::size_t(y)] * columnWeights[std::size_t(x)];
            for (int c = 0; c < CHANNELS; ++c)
                out[x * CHANNELS + c] = toByte(float(sums[std::size_t(x) * CHANNELS + c] / total));
        }
    }
    return small;
}

// Scales a smooth picture up by linear interpolation between pixel centres: each row of the
// small picture is widened once, and the output rows blend two widened rows.
QImage scaledUpLinearly(const QImage &small, QSize size)
{
    const int width = size.width();
    const std::size_t rowBytes = std::size_t(width) * CHANNELS;
    const auto blend = [](std::uint8_t a, std::uint8_t b, std::uint16_t share) {
        return std::uint8_t(
            std::uint16_t(a * std::uint16_t(WHOLE_SHARE - share) + b * share + WHOLE_SHARE / 2)
            >> 8);
    };
    const std::vector<Between> columns = betweens(width, small.width());
    std::vector<std::uint8_t> wide(rowBytes * small.height());
    for (int y = 0; y < small.height(); ++y) {
        const std::uint8_t *in = small.constScanLine(y);
        std::uint8_t *out = wide.data() + rowBytes * y;
        for (int x = 0; x < width; ++x) {
            const Between b = columns[std::size_t(x)];
            for (int c = 0; c < CHANNELS; ++c) {
                out[x * CHANNELS + c]
                    = blend(in[b.left * CHANNELS + c], in[b.right * CHANNELS + c], b.share);
            }
        }
    }

    QImage image(size, QImage::Format_RGB32);
    const std::vector<Between> rows = betweens(size.height(), small.height());
    for (int y = 0; y < size.height(); ++y) {
        const Between b = rows[std::size_t(y)];
        const std::uint8_t *above = wide.data() + rowBytes * b.left;
        const std::uint8_t *below = wide.data() + rowBytes * b.right;
        const std::uint16_t share = b.share;
        std::uint8_t *out = image.scanLine(y);
        for (std::size_t i = 0; i < rowBytes; ++i)
            out[i] = blend(above[i], below[i], share);
    }
    return image;
}

} // namespace

void gaussianBlur(QImage &image, double sigma)
{
    if (sigma <= 0 || image.isNull())
        return;
    if (image.depth() != 32)
        image.convertTo(QImage::Format_RGB32);
    if (sigma < SCALED_FROM_SIGMA) {
        boxBlur(image, sigma);
        return;
    }
    const int factor = std::max(2, int(sigma / SMALL_SCALE_SIGMA));
    // Scaling down by f and up again each spread light like a tent of f pixels either side
    // (variance f^2 / 6); the blur at the small scale adds the rest.
    const QSize size = image.size();
    const QSize smallSize(std::max(1, int(std::lround(double(size.width()) / factor))),
                          std::max(1, int(std::lround(double(size.height()) / factor))));
    QImage small = scaledDownLinearly(image, smallSize);
    boxBlur(small, std::sqrt(sigma * sigma / (factor * factor) - 1.0 / 3));
    image = scaledUpLinearly(small, size);
}
