#include "boxblur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int PASSES = 3;
constexpr int CHANNELS = 4;
constexpr int WEIGHT_SHIFT = 16;

// A box of radius r plus the two pixels beyond it at a fractional weight, which makes its
// variance continuous in sigma (Gwosdek et al., extended box filtering). Weights in 1/65536.
struct ExtendedBox
{
    int radius = 0;
    int innerWeight = 0;
    int edgeWeight = 0;
};

ExtendedBox extendedBox(double variance)
{
    const int radius = int(std::floor((std::sqrt(12.0 * variance + 1.0) - 1.0) / 2.0));
    const double r = radius;
    const double alpha
        = (2 * r + 1) * (r * (r + 1) - 3 * variance) / (6 * (variance - (r + 1) * (r + 1)));
    const double total = 2 * r + 1 + 2 * alpha;
    return { radius,
             int(std::lround((1 << WEIGHT_SHIFT) / total)),
             int(std::lround((1 << WEIGHT_SHIFT) * alpha / total)) };
}

// A line of pixels with `pad` copies of its end pixels on either side.
class PaddedLine
{
public:
    PaddedLine(int count, int pad)
        : m_count(count)
        , m_pad(pad)
        , m_bytes(std::size_t(count + 2 * pad) * CHANNELS)
    { }

    std::uint8_t *pixels() { return m_bytes.data() + std::size_t(m_pad) * CHANNELS; }
    const std::uint8_t *pixels() const { return m_bytes.data() + std::size_t(m_pad) * CHANNELS; }

    void repeatEnds()
    {
        std::uint8_t *first = pixels();
        std::uint8_t *last = pixels() + std::size_t(m_count - 1) * CHANNELS;
        for (int i = 1; i <= m_pad; ++i) {
            std::memcpy(first - i * CHANNELS, first, CHANNELS);
            std::memcpy(last + i * CHANNELS, last, CHANNELS);
        }
    }

private:
    int m_count;
    int m_pad;
    std::vector<std::uint8_t> m_bytes;
};

// One running-sum pass: out[x] is the weighted box around in[x].
void boxPass(const PaddedLine &in, PaddedLine &out, int count, const ExtendedBox &box)
{
    const int r = box.radius;
    const std::uint8_t *p = in.pixels();
    std::uint8_t *o = out.pixels();
    const auto at = [p](int x, int c) { return int(p[x * CHANNELS + c]); };
    int inner[CHANNELS] = {};
    int edges[CHANNELS] = {};
    for (int c = 0; c < CHANNELS; ++c) {
        for (int j = -r; j <= r; ++j)
            inner[c] += at(j, c);
        edges[c] = at(-r - 1, c) + at(r + 1, c);
    }
    for (int x = 0; x < count; ++x) {
        for (int c = 0; c < CHANNELS; ++c) {
            const int value = (inner[c] * box.innerWeight + edges[c] * box.edgeWeight
                               + (1 << (WEIGHT_SHIFT - 1)))
                >> WEIGHT_SHIFT;
            o[x * CHANNELS + c] = std::uint8_t(std::min(value, 255));
            inner[c] += at(x + r + 1, c) - at(x - r, c);
            edges[c] += at(x + r + 2, c) + at(x - r, c) - at(x - r - 1, c) - at(x + r + 1, c);
        }
    }
}

// Blurs the line held in `line` with all passes; `spare` is scratch of the same shape.
void blurLine(PaddedLine &line, PaddedLine &spare, int count, const ExtendedBox &box)
{
    for (int pass = 0; pass < PASSES; ++pass) {
        line.repeatEnds();
        boxPass(line, spare, count, box);
        std::swap(line, spare);
    }
}

} // namespace

void gaussianBlur(QImage &image, double sigma)
{
    if (sigma <= 0 || image.isNull())
        return;
    if (image.depth() != 32)
        image.convertTo(QImage::Format_RGB32);
    const ExtendedBox box = extendedBox(sigma * sigma / PASSES);
    const int width = image.width();
    const int height = image.height();
    // The running sums read two pixels beyond the box on the last step.
    const int pad = box.radius + 2;

    PaddedLine row(width, pad);
    PaddedLine rowSpare(width, pad);
    for (int y = 0; y < height; ++y) {
        std::uint8_t *pixels = image.scanLine(y);
        std::memcpy(row.pixels(), pixels, std::size_t(width) * CHANNELS);
        blurLine(row, rowSpare, width, box);
        std::memcpy(pixels, row.pixels(), std::size_t(width) * CHANNELS);
    }

    PaddedLine column(height, pad);
    PaddedLine columnSpare(height, pad);
    const qsizetype stride = image.bytesPerLine();
    std::uint8_t *bits = image.bits();
    for (int x = 0; x < width; ++x) {
        std::uint8_t *top = bits + std::size_t(x) * CHANNELS;
        for (int y = 0; y < height; ++y)
            std::memcpy(column.pixels() + std::size_t(y) * CHANNELS, top + y * stride, CHANNELS);
        blurLine(column, columnSpare, height, box);
        for (int y = 0; y < height; ++y)
            std::memcpy(top + y * stride, column.pixels() + std::size_t(y) * CHANNELS, CHANNELS);
    }
}
