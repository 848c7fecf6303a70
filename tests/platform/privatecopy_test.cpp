/*
 * Makes private copies of files and checks that their bytes withstand changes to the source and
 * attempts to write, truncate or chmod the copy, and that nothing holds a copy once its object is
 * gone. It also starts an executable copy twice and has unsuitable sources refused with their
 * reasons. The fixture points TMPDIR at an empty folder, so that anything left there shows in a
 * listing. Copies are recognised by device and inode, since they lie in no folder.
 */
#include "platform/privatecopy.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/shellstart.h"
#include "platform/sourcefile.h"
#include "platform/systemerror.h"
#include "support/hostilefiles.h"
#include "support/qtprinters.h"
#include "support/testfiles.h"

using namespace Qt::StringLiterals;

namespace {

// Reports failure by value, so that it serves both in ASSERT_TRUE and inside the make functions of
// the refusal cases.
bool write(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Device and inode together name a file whatever path leads to it; an inode number alone can
// repeat on another file system. Both stay 0 when the path could not be looked up.
struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity &) const = default;
};

Identity identityOf(const QString &path)
{
    struct stat info
    {
    };
    // stat follows links, so an entry of /proc/self/fd gives the identity of the open file and not
    // that of the link.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return { info.st_dev, info.st_ino };
}

bool kernelAtLeast(int major, int minor)
{
    struct utsname system
    {
    };
    int haveMajor = 0;
    int haveMinor = 0;
    return ::uname(&system) == 0
        && std::sscanf(system.release, "%d.%d", &haveMajor, &haveMinor) == 2
        && (haveMajor > major || (haveMajor == major && haveMinor >= minor));
}

// Whether any handle or mapping of this process still leads to the file identity.
bool heldByThisProcess(const Identity &identity)
{
    QDirIterator handles(u"/proc/self/fd"_s, QDir::Files | QDir::System);
    while (handles.hasNext()) {
        if (identityOf(handles.next()) == identity)
            return true;
    }
    // A mapping keeps a file alive after its handle is closed, so the maps are searched too. Their
    // lines read address, permissions, offset, device, inode, path, which makes the inode field 4
    // when counting from 0.
    const QString inode = QString::number(identity.inode);
    for (const QByteArray &line : fileBytes(u"/proc/self/maps"_s).split('\n')) {
        if (QString::fromLatin1(line).simplified().section(u' ', 4, 4) == inode)
            return true;
    }
    return false;
}

// What uid 65534 may do to path, in a child process of that user: "read", "write", "chmod",
// joined by ",".
QByteArray allowedToAnotherUser(const QString &path)
{
    // Encoded before the fork, because the conversion allocates memory.
    const QByteArray name = QFile::encodeName(path);
    int report[2];
    if (::pipe(report) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        // The user id goes last: once setuid has given up root, the groups could no longer be
        // changed.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(1);
        // Only calls that allocate nothing, in the child of a process that may have threads.
        for (const auto &[what, flags] :
             { std::pair { "read,", O_RDONLY }, std::pair { "write,", O_WRONLY } }) {
            // Without O_CREAT and O_TRUNC the open only tries the permission and leaves the file
            // as it is.
            const int fd = ::open(name.constData(), flags | O_CLOEXEC);
            if (fd >= 0)
                (void)!::write(report[1], what, std::strlen(what));
            ::close(fd);
        }
        if (::chmod(name.constData(), 0777) == 0)
            (void)!::write(report[1], "chmod,", 6);
        ::_exit(0);
    }
    ::close(report[1]);
    // The parent's writing end is closed by now, so read returns 0 once the child has ended; with
    // it open the loop would never finish.
    QByteArray allowed;
    char buffer[64];
    ssize_t got = 0;
    while ((got = ::read(report[0], buffer, sizeof buffer)) > 0)
        allowed.append(buffer, got);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // An empty answer means "nothing allowed" only if the child exited with 0, since it also
    // writes nothing when the change of user fails.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the other user could not be taken";
    return allowed;
}

// Every entry of folder, hidden ones too.
QStringList entriesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                  | QDir::System);
}

// TMPDIR belongs to the whole process and outlasts the fixture object, hence the saved value and
// its return in TearDown.
class PrivateCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_temporary.isValid());
        m_savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_temporary.path()));
    }
    void TearDown() override { qputenv("TMPDIR", m_savedTmp); }

    QTemporaryDir m_dir;
    QTemporaryDir m_temporary; // the temporary folder while the test runs
    QByteArray m_savedTmp;
};

TEST_F(PrivateCopyTest, KeepsTheBytesItCopiedWhereNobodyCanChangeThemAndLeavesNothing)
{
    const QString source = m_dir.filePath(u"升级 \"包\".rar"_s);
    for (const PrivateCopy::Mode mode :
         { PrivateCopy::Mode::Data, PrivateCopy::Mode::Executable }) {
        SCOPED_TRACE(mode == PrivateCopy::Mode::Data ? "data" : "executable");
        ASSERT_TRUE(write(source, "checked bytes"));
        // Declared outside the block so that it outlives the copy: the last check looks for this
        // file after the PrivateCopy is destroyed.
        Identity identity;
        {
            const Result<std::unique_ptr<PrivateCopy>> made = PrivateCopy::make(source, 1024, mode);
            ASSERT_TRUE(made) << qPrintable(made.error().message);
            const QString copy = (*made)->path();
            identity = identityOf(copy);
            // Inode 0 would mean that the lookup failed, and the later searches would then look
            // for no real file.
            ASSERT_NE(identity.inode, 0u);
            // The original replaced, or rewritten in place: the copy is what was copied.
            ASSERT_TRUE(QFile::remove(source));
            ASSERT_TRUE(write(source, "other bytes"));
            EXPECT_EQ(fileBytes(copy), "checked bytes");

            // Not even this process can change it through its name.
            const QByteArray name = QFile::encodeName(copy);
            const int writable = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
            // The refusal may come at the open or only at the write; either will do.
            EXPECT_TRUE(writable < 0 || ::write(writable, "evil", 4) < 0);
            if (writable >= 0)
                ::close(writable);
            EXPECT_NE(::truncate(name.constData(), 0), 0);
            // O_TRUNC empties a file during the open, so here the open itself has to fail.
            const int truncating = ::open(name.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            EXPECT_LT(truncating, 0);
            if (truncating >= 0)
                ::close(truncating);
            // Kernels before 6.3 cannot seal whether a memory file may run.
            if (kernelAtLeast(6, 3)) {
                // Each mode is asked for the opposite of what it is: 0777 would make data
                // runnable, 0 would take the execute bits from a program.
                EXPECT_NE(::chmod(name.constData(), mode == PrivateCopy::Mode::Data ? 0777 : 0), 0);
            }
            EXPECT_EQ(fileBytes(copy), "checked bytes");
            EXPECT_EQ(QFileInfo(copy).size(), 13);
            // Another user can neither read nor change it.
            if (::geteuid() == 0) {
                EXPECT_EQ(allowedToAnotherUser(copy), "");
            }
            // It lies in no folder: not in the temporary folder, not under /dev/shm.
            EXPECT_EQ(entriesIn(m_temporary.path()), QStringList());
            // Other programs may keep files in /dev/shm, so it is searched for the copy's identity
            // instead of being expected empty.
            for (const QString &entry : entriesIn(u"/dev/shm"_s))
                EXPECT_FALSE(identityOf(u"/dev/shm/"_s + entry) == identity) << qPrintable(entry);
        }
        EXPECT_FALSE(heldByThisProcess(identity)) << "the copy went with the object";
    }
}

// The shell turns its parameter into its exit code, 7 and then 8, so each result proves a run of
// its own.
TEST_F(PrivateCopyTest, AnExecutableCopyRunsAsOftenAsItIsStarted)
{
    const QString shell = m_dir.filePath(u"程序 sh"_s);
    ASSERT_TRUE(QFile::copy(u"/bin/sh"_s, shell));
    const Result<std::unique_ptr<PrivateCopy>> program
        = PrivateCopy::make(shell, 16 << 20, PrivateCopy::Mode::Executable);
    ASSERT_TRUE(program) << qPrintable(program.error().message);
    const ShellRun run = shellRunAndWait((*program)->path(), u"-c \"exit 7\""_s, {}, 30000, 1000);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 7);
    // A second run from the same copy, as a retry does.
    EXPECT_EQ(shellRunAndWait((*program)->path(), u"-c \"exit 8\""_s, {}, 30000, 1000).exitCode, 8);
}

TEST_F(PrivateCopyTest, RefusesAtOnceWhatIsNoRegularFileOfTheAllowedSizeAndSaysWhy)
{
    // The first factor is a qint64 because 4 GiB, 4294967296 bytes, does not fit into an int.
    const hostilefiles::MemoryCap cap(qint64(4) * 1024 * 1024 * 1024);
    const QString notRegular = u"不是普通文件"_s;
    // make prepares the unsuitable source at the given path and returns whether that worked;
    // "missing" creates nothing and returns true.
    struct Case
    {
        const char *name;
        std::function<bool(const QString &)> make;
        QString reason;
    };
    const Case cases[] = {
        { "FIFO", hostilefiles::makeFifo, notRegular },
        { "link to /dev/zero", hostilefiles::makeEndlessLink, notRegular },
        { "folder", [](const QString &p) { return QDir().mkdir(p); }, notRegular },
        { "one byte over",
          [](const QString &p) { return write(p, QByteArray(1025, 'x')); },
          fileTooLarge(1024).message },
        { "missing", [](const QString &) { return true; }, systemError(ENOENT).message },
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The sources are named 1 to 5, so no case meets what an earlier one left.
        const QString source = m_dir.filePath(QString::number(++number));
        ASSERT_TRUE(c.make(source));
        for (const PrivateCopy::Mode mode :
             { PrivateCopy::Mode::Data, PrivateCopy::Mode::Executable }) {
            // Stays empty until the lambda fills it: ASSERT_TRUE(copy) asks whether make returned
            // at all, EXPECT_FALSE(*copy) whether it refused.
            std::optional<Result<std::unique_ptr<PrivateCopy>>> copy;
            EXPECT_TRUE(hostilefiles::returnsPromptly(
                [&] { copy.emplace(PrivateCopy::make(source, 1024, mode)); }, source));
            ASSERT_TRUE(copy);
            EXPECT_FALSE(*copy);
            EXPECT_EQ(copy->error().message, c.reason);
        }
    }
    // The limit is inclusive: 1024 bytes pass where 1025 were refused above.
    ASSERT_TRUE(write(m_dir.filePath(u"exactly"_s), QByteArray(1024, 'x')));
    EXPECT_TRUE(PrivateCopy::make(m_dir.filePath(u"exactly"_s), 1024));
    EXPECT_EQ(entriesIn(m_temporary.path()), QStringList());
}

} // namespace
