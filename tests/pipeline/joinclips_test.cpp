#include "pipeline/merge/joinclips.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The growing output's size in the join's status line.
TEST(JoinClips, ProgressTextShowsSizeAndCount)
{
    QTemporaryDir dir;
    const QString output = dir.filePath(u"000000.mp4"_s);
    const struct
    {
        qint64 bytes; // -1: no file yet
        const char *size;
    } cases[] = {
        { -1, "0.0Mb" },    { 0, "0.0Mb" },         { 393216, "0.375Mb" },
        { 1048576, "1Mb" }, { 13107200, "12.5Mb" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        QFile::remove(output);
        if (c.bytes >= 0) {
            QFile file(output);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(c.bytes));
        }
        EXPECT_EQ(joinSizeText(output), QString::fromUtf8(c.size));
    }
    EXPECT_EQ(joinProgressText(u"0.375Mb"_s, { 2, true, u"3"_s }),
              u"状态：视频片头/片尾添加图片制作中...0.375Mb；已制作：2/3"_s);
    EXPECT_EQ(joinProgressText(u"0.0Mb"_s, { 0, false, u"1000"_s }),
              u"状态：视频片头/片尾添加图片制作中...0.0Mb；已制作：0"_s);
}
