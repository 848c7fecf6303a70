/*
 * Checks that isTruncatedPicture tells a whole tiny bitmap from a cut one without reading past the
 * bytes it was given. Each case is copied to the end of a readable page with a forbidden page
 * behind it, so an overrun stops the test instead of passing unnoticed.
 */
#include "imaging/picturecompleteness.h"

#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Bytes that end right before a page the process may not read: a look past their end crashes.
class BytesBeforeAGuardPage
{
public:
    // The bytes must fit into one page, because they are placed in the first of the two. If the
    // mapping fails, m_pages stays null and valid() reports it.
    explicit BytesBeforeAGuardPage(const QByteArray &bytes)
        : m_pageSize(std::size_t(::sysconf(_SC_PAGESIZE)))
    {
        void *pages = ::mmap(
            nullptr, 2 * m_pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            return;
        m_pages = static_cast<char *>(pages);
        ::mprotect(m_pages + m_pageSize, m_pageSize, PROT_NONE);
        char *start = m_pages + m_pageSize - bytes.size();
        std::memcpy(start, bytes.constData(), std::size_t(bytes.size()));
        // fromRawData does not copy, which keeps the data next to the guard page. Neither this
        // array nor a shallow copy of it may be used after the destructor has unmapped the pages.
        m_bytes = QByteArray::fromRawData(start, bytes.size());
    }
    ~BytesBeforeAGuardPage()
    {
        if (m_pages)
            ::munmap(m_pages, 2 * m_pageSize);
    }
    BytesBeforeAGuardPage(const BytesBeforeAGuardPage &) = delete;
    BytesBeforeAGuardPage &operator=(const BytesBeforeAGuardPage &) = delete;

    bool valid() const { return m_pages != nullptr; }
    const QByteArray &bytes() const { return m_bytes; }

private:
    std::size_t m_pageSize;
    char *m_pages = nullptr;
    QByteArray m_bytes;
};

// A 1 x 1 BMP with the short OS/2 header: 14 + 12 header bytes and one padded 24-bit row.
QByteArray os2Bitmap()
{
    QByteArray bmp("BM", 2);
    bmp += QByteArray("\x1E\0\0\0\0\0\0\0\x1A\0\0\0", 12); // file size 30, pixels at 26
    bmp += QByteArray("\x0C\0\0\0\x01\0\x01\0\x01\0\x18\0", 12); // 1 x 1, 1 plane, 24 bits
    bmp += QByteArray("\x10\x20\x30\0", 4);
    return bmp;
}

TEST(PictureCompleteness, SmallOs2BitmapIsJudgedWithinItsBytes)
{
    const QByteArray whole = os2Bitmap();
    ASSERT_EQ(whole.size(), 30);
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool truncated;
    } cases[] = {
        { "whole", whole, false },
        { "last row cut", whole.left(28), true },
        { "header only", whole.left(26), true },
    };
    // The headers end at 26, so 28 bytes keep two of the row's four and 26 keep none.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const BytesBeforeAGuardPage guarded(c.bytes);
        ASSERT_TRUE(guarded.valid());
        EXPECT_EQ(isTruncatedPicture(guarded.bytes()), c.truncated);
    }
}

} // namespace
