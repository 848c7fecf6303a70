#include "picturecompleteness.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class Bytes
{
public:
    explicit Bytes(const QByteArray &bytes)
        : m_data(reinterpret_cast<const std::uint8_t *>(bytes.constData()))
        , m_size(bytes.size())
    { }

    qsizetype size() const { return m_size; }
    bool has(qsizetype pos, qsizetype count = 1) const { return pos >= 0 && pos + count <= m_size; }
    std::uint8_t at(qsizetype pos) const { return m_data[pos]; }
    // Position of the next byte of that value at or after pos; -1 when there is none.
    qsizetype find(std::uint8_t value, qsizetype pos) const
    {
        const void *found = pos < m_size ? std::memchr(m_data + pos, value, m_size - pos) : nullptr;
        return found ? static_cast<const std::uint8_t *>(found) - m_data : -1;
    }
    std::uint32_t bigEndian16(qsizetype pos) const { return (at(pos) << 8) | at(pos + 1); }
    std::uint32_t littleEndian16(qsizetype pos) const { return at(pos) | (at(pos + 1) << 8); }
    std::uint32_t littleEndian32(qsizetype pos) const
    {
        return littleEndian16(pos) | (littleEndian16(pos + 2) << 16);
    }

private:
    const std::uint8_t *m_data;
    qsizetype m_size;
};

bool isRestartOrStuffing(std::uint8_t marker)
{
    return marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7);
}

// Walks the marker segments and the entropy-coded scans up to the end-of-image marker.
bool isTruncatedJpeg(const Bytes &b)
{
    qsizetype pos = 2;
    while (true) {
        while (b.has(pos, 2) && b.at(pos) == 0xFF && b.at(pos + 1) == 0xFF)
            ++pos;
        if (!b.has(pos, 2))
            return true;
        // Not a marker: the decoder judges the file.
        if (b.at(pos) != 0xFF)
            return false;
        const std::uint8_t marker = b.at(pos + 1);
        if (marker == 0xD9)
            return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            pos += 2;
            continue;
        }
        if (!b.has(pos + 2, 2))
            return true;
        pos += 2 + b.bigEndian16(pos + 2);
        if (marker != 0xDA)
            continue;
        while ((pos = b.find(0xFF, pos)) >= 0 && b.has(pos, 2)
               && isRestartOrStuffing(b.at(pos + 1)))
            pos += 2;
        if (pos < 0 || !b.has(pos, 2))
            return true;
    }
}

bool isTruncatedBmp(const Bytes &b)
{
    if (!b.has(14, 4))
        return true;
    const std::int64_t dataOffset = b.littleEndian32(10);
    const std::uint32_t headerSize = b.littleEndian32(14);
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    if (headerSize == 12) {
        if (!b.has(14, 12))
            return true;
        width = b.littleEndian16(18);
        height = b.littleEndian16(20);
        bitsPerPixel = b.littleEndian16(24);
    } else {
        if (!b.has(14, 40))
            return true;
        width = std::int32_t(b.littleEndian32(18));
        height = std::int32_t(b.littleEndian32(22));
        bitsPerPixel = b.littleEndian16(28);
        compression = b.littleEndian32(30);
    }
    // Uncompressed rows (plain or bit fields); compressed data states its size (a field that
    // the short OS/2 header does not have).
    std::int64_t dataSize = 0;
    if (headerSize == 12 || compression == 0 || compression == 3) {
        const std::int64_t stride = (std::abs(width) * bitsPerPixel + 31) / 32 * 4;
        dataSize = stride * std::abs(height);
    } else {
        dataSize = b.littleEndian32(34);
    }
    return dataOffset + dataSize > b.size();
}

// Skips a chain of GIF data sub-blocks; -1 when the chain runs past the end.
qsizetype skipGifSubBlocks(const Bytes &b, qsizetype pos)
{
    while (b.has(pos)) {
        const std::uint8_t length = b.at(pos);
        pos += 1 + length;
        if (length == 0)
            return pos;
    }
    return -1;
}

// Follows the blocks up to the end of the first image's data.
bool isTruncatedGif(const Bytes &b)
{
    if (!b.has(10, 3))
        return true;
    const auto colourTableSize
        = [](std::uint8_t flags) { return (flags & 0x80) ? 3 * (2 << (flags & 0x07)) : 0; };
    qsizetype pos = 13 + colourTableSize(b.at(10));
    while (b.has(pos)) {
        switch (b.at(pos)) {
        case 0x21:
            pos = skipGifSubBlocks(b, pos + 2);
            break;
        case 0x2C:
            if (!b.has(pos, 10))
                return true;
            pos += 10 + colourTableSize(b.at(pos + 9)) + 1;
            return skipGifSubBlocks(b, pos) < 0;
        default:
            // A trailer before any image or an unknown block: the reader decides.
            return false;
        }
        if (pos < 0)
            return true;
    }
    return true;
}

} // namespace

bool isTruncatedPicture(const QByteArray &bytes)
{
    const Bytes b(bytes);
    if (bytes.startsWith("\xFF\xD8"))
        return isTruncatedJpeg(b);
    if (bytes.startsWith("BM"))
        return isTruncatedBmp(b);
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return isTruncatedGif(b);
    return false;
}
