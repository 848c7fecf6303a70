#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "media/mediaprobes.h"
#include "support/testmedia.h"

using namespace Qt::StringLiterals;

// Videos as the encoder leaves them: whole, ended early but closed properly (a SIGTERM), or
// cut off in the middle of writing (a kill, a full disk). Only the whole one is the planned
// video.
TEST(CompleteVideo, OnlyTheWholePlannedVideoCounts)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const PlannedVideo twoSeconds { .withAudio = true, .seconds = 2.0, .frames = 50 };
    for (const QString &type : { u"mp4"_s, u"avi"_s, u"flv"_s }) {
        SCOPED_TRACE(type.toStdString());
        const QString whole = root.filePath(u"whole 整."_s + type);
        const QString ended = root.filePath(u"ended."_s + type);
        const QString cut = root.filePath(u"cut."_s + type);
        ASSERT_TRUE(testmedia::makeVideo(whole, 2.0, 64, 36, 25));
        ASSERT_TRUE(testmedia::makeVideo(ended, 1.0, 64, 36, 25));
        ASSERT_TRUE(QFile::copy(whole, cut));
        ASSERT_TRUE(QFile::resize(cut, QFileInfo(whole).size() * 6 / 10));
        EXPECT_TRUE(isReadableVideo(whole, twoSeconds));
        const struct
        {
            PlannedVideo planned;
            bool counts;
        } plans[] = {
            { { .withAudio = true }, true },
            { { .seconds = 2.0 + LENGTH_TOLERANCE - 0.06 }, true },
            { { .seconds = 2.5 }, false },
            { { .frames = 50 + FRAME_TOLERANCE + 2 }, false },
            { { .seconds = 2.0, .frames = 40 }, false },
        };
        for (const auto &p : plans) {
            SCOPED_TRACE(p.planned.seconds);
            SCOPED_TRACE(p.planned.frames);
            EXPECT_EQ(isReadableVideo(whole, p.planned), p.counts);
        }
        EXPECT_FALSE(isReadableVideo(ended, twoSeconds));
        EXPECT_FALSE(isReadableVideo(cut, twoSeconds));
    }
}
