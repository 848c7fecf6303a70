#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/installfolder.h"
#include "download/downloadlimits.h"
#include "download/partialfile.h"
#include "support/qtprinters.h"

using namespace Qt::StringLiterals;

namespace {

// Sets the time path was last written (a link's own time, not its target's) to age before now.
bool age(const QString &path, std::chrono::seconds age)
{
    const timeval now { ::time(nullptr) - age.count(), 0 };
    const timeval times[2] = { now, now };
    return ::lutimes(QFile::encodeName(path).constData(), times) == 0;
}

// Only this user's regular files of the exact partial form of our own downloads' names, older
// than any download may run, are removed: the folder may be the install folder, shared with the
// user's documents and with other users. Everything else stays as it is.
TEST(StalePartialFiles, OnlyOurOwnOldPartialFilesGo)
{
    const std::chrono::seconds stale = stalePartialFileAge() + std::chrono::minutes(1);
    const std::chrono::seconds fresh = stalePartialFileAge() - std::chrono::minutes(1);
    const QStringList ours = { u"Movarin.txt"_s, u"Movarin.rar"_s, u"WinRAR.exe"_s };
    enum class Kind { File, Folder, Link, Fifo };
    const uid_t me = ::geteuid();
    const uid_t other = 65534;
    const struct
    {
        const char *name;
        Kind kind;
        uid_t owner;
        std::chrono::seconds age;
        bool removed;
    } cases[] = {
        { "Movarin.txt.part-0123abcd", Kind::File, me, stale, true },
        { "Movarin.rar.part-ffffffff", Kind::File, me, stale, true },
        { "WinRAR.exe.part-00000000", Kind::File, me, stale, true },
        { "notes.docx.part-deadbeef", Kind::File, me, stale, false },
        { "Sevrant.exe.part-0123abcd", Kind::File, me, stale, false },
        { "movarin.rar.part-0123abcd", Kind::File, me, stale, false },
        { "x Movarin.rar.part-0123abcd", Kind::File, me, stale, false },
        { ".part-0123abcd", Kind::File, me, stale, false },
        { "Movarin.rar.part-0123abce", Kind::File, other, stale, false },
        { "Movarin.txt.part-0123abce", Kind::File, me, fresh, false },
        { "Movarin.txt.part-0123abc", Kind::File, me, stale, false },
        { "Movarin.txt.part-0123abcde", Kind::File, me, stale, false },
        { "Movarin.txt.part-0123ABCD", Kind::File, me, stale, false },
        { "Movarin.txt.part-0123abcg", Kind::File, me, stale, false },
        { "Movarin.txt.part0123abcd", Kind::File, me, stale, false },
        { "Movarin.txt.part-0123abcd.mp4", Kind::File, me, stale, false },
        { "Movarin.txt", Kind::File, me, stale, false },
        { "Movarin.rar.part-11111111", Kind::Folder, me, stale, false },
        { "Movarin.rar.part-22222222", Kind::Link, me, stale, false },
        { "Movarin.rar.part-33333333", Kind::Fifo, me, stale, false },
    };
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(u"user file"_s);
    QFile(target).open(QIODevice::WriteOnly);
    ASSERT_TRUE(age(target, stale));
    for (const auto &c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        switch (c.kind) {
        case Kind::File:
            ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly)) << c.name;
            break;
        case Kind::Folder:
            ASSERT_TRUE(QDir().mkdir(path)) << c.name;
            break;
        case Kind::Link:
            ASSERT_TRUE(QFile::link(target, path)) << c.name;
            break;
        case Kind::Fifo:
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << c.name;
            break;
        }
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), c.owner, ::getegid()), 0) << c.name;
        ASSERT_TRUE(age(path, c.age)) << c.name;
    }

    QStringList expected;
    for (const auto &c : cases) {
        if (c.removed)
            expected.append(QString::fromUtf8(c.name));
    }
    QStringList removed = removeStalePartialFiles(dir.path(), ours, stalePartialFileAge());
    removed.sort();
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const auto &c : cases) {
        struct stat info
        {
        };
        EXPECT_EQ(
            ::lstat(QFile::encodeName(dir.filePath(QString::fromUtf8(c.name))).constData(), &info)
                != 0,
            c.removed)
            << c.name;
    }
    EXPECT_TRUE(QFile::exists(target));
    // No folder named: nothing is looked at, the working folder least of all.
    EXPECT_TRUE(removeStalePartialFiles(QString(), ours, std::chrono::seconds(0)).isEmpty());
}

// Longer than the longest download may take, so that a running one keeps its file.
TEST(StalePartialFiles, AgeExceedsEveryDownloadLimit)
{
    const struct
    {
        const char *name;
        TransferLimits limits;
    } downloads[] = {
        { "version file", versionFileLimits() },
        { "signature", signatureLimits() },
        { "program", programLimits({}) },
        { "program with a progress window", windowedProgramLimits({}) },
    };
    for (const auto &d : downloads) {
        SCOPED_TRACE(d.name);
        EXPECT_GT(stalePartialFileAge().count(), d.limits.totalSeconds);
    }
}

} // namespace
