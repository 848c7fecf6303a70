#include "platform/privatecopy.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "support/hostilefiles.h"
#include "support/testfiles.h"

using namespace Qt::StringLiterals;

namespace {

bool write(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

TEST(PrivateCopy, KeepsTheBytesItCopiedInAFolderOnlyThisUserCanWriteUntilItGoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(u"升级 包.rar"_s);
    ASSERT_TRUE(write(source, "checked bytes"));
    QString folder;
    {
        const Result<std::unique_ptr<PrivateCopy>> made
            = PrivateCopy::make(source, 1024, PrivateCopy::Mode::Executable);
        ASSERT_TRUE(made) << qPrintable(made.error().message);
        const std::unique_ptr<PrivateCopy> &copy = *made;
        EXPECT_EQ(QFileInfo(copy->path()).fileName(), u"升级 包.rar"_s);
        // The original replaced and rewritten: the copy is what was copied.
        ASSERT_TRUE(QFile::remove(source));
        ASSERT_TRUE(write(source, "other bytes"));
        EXPECT_EQ(fileBytes(copy->path()), "checked bytes");
        folder = QFileInfo(copy->path()).absolutePath();
        struct stat info;
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 077, 0u) << "nobody but the owner may write or enter it";
        EXPECT_EQ(info.st_uid, ::geteuid());
        EXPECT_TRUE(QFileInfo(copy->path()).permissions() & QFileDevice::ExeOwner);
    }
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(PrivateCopy, RefusesAtOnceWhatIsNoRegularFileOfTheAllowedSize)
{
    const hostilefiles::MemoryCap cap(qint64(4) * 1024 * 1024 * 1024);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::pair<const char *, std::function<bool(const QString &)>> cases[] = {
        { "FIFO", hostilefiles::makeFifo },
        { "link to /dev/zero", hostilefiles::makeEndlessLink },
        { "one byte over", [](const QString &p) { return write(p, QByteArray(1025, 'x')); } },
        { "missing", [](const QString &) { return true; } },
    };
    int number = 0;
    for (const auto &[name, make] : cases) {
        SCOPED_TRACE(name);
        const QString source = dir.filePath(QString::number(++number));
        ASSERT_TRUE(make(source));
        std::unique_ptr<PrivateCopy> copy;
        EXPECT_TRUE(hostilefiles::returnsPromptly(
            [&] { copy = PrivateCopy::make(source, 1024).value_or(nullptr); }, source));
        EXPECT_FALSE(copy);
    }
    ASSERT_TRUE(write(dir.filePath(u"exactly"_s), QByteArray(1024, 'x')));
    EXPECT_TRUE(PrivateCopy::make(dir.filePath(u"exactly"_s), 1024));
}

} // namespace
