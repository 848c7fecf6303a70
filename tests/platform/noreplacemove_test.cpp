/*
 * Puts four placing functions of one signature through the same targets: an existing file, a
 * folder, a dangling link and, last, a free name. Each way works in a temporary folder of its own.
 * The source must survive the three refusals, because the final placement uses it up.
 */
#include "platform/noreplacemove.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Place = PlaceResult (*)(const QString &, const QString &);

// An unopenable file reads as "<missing>", so that it cannot pass for an empty one.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failed ASSERT_TRUE leaves only this helper; the calling test goes on.
void write(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

// Every way of placing a finished video under its final name places it where the name is free
// and refuses, changing nothing, where a file, a folder or a dangling link holds the name.
TEST(NoReplaceMove, EveryWayPlacesOrRefusesWithoutReplacing)
{
    const struct
    {
        const char *name;
        Place place;
    } ways[] = {
        { "link", placeByLink },
        { "rename without replacing", placeByRenameNoReplace },
        { "reserve then rename", placeByReserveThenRename },
        { "the chain", placeWithoutReplacing },
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString source = dir.filePath(u".movarin-abc.mp4"_s);
        write(source, "new video");

        const QString userVideo = dir.filePath(u"000000.mp4"_s);
        write(userVideo, "user's video");
        EXPECT_EQ(way.place(source, userVideo), PlaceResult::Taken);
        EXPECT_EQ(contents(userVideo), "user's video");

        const QString folder = dir.filePath(u"000001.mp4"_s);
        ASSERT_TRUE(QDir().mkpath(folder));
        EXPECT_EQ(way.place(source, folder), PlaceResult::Taken);

        const QString dangling = dir.filePath(u"000002.mp4"_s);
        ASSERT_TRUE(QFile::link(dir.filePath(u"gone"_s), dangling));
        EXPECT_EQ(way.place(source, dangling), PlaceResult::Taken);
        // Writing through the dangling link would have created its target, so the target must
        // still be absent.
        EXPECT_FALSE(QFile::exists(dir.filePath(u"gone"_s)));
        EXPECT_EQ(contents(source), "new video");

        // The free name mixes Chinese, a space and quotes, so that the placing is also tried on a
        // name needing exact encoding.
        const QString free = dir.filePath(u"视频 \"3\".mp4"_s);
        EXPECT_EQ(way.place(source, free), PlaceResult::Placed);
        EXPECT_EQ(contents(free), "new video");
        EXPECT_FALSE(QFile::exists(source));
    }
}
