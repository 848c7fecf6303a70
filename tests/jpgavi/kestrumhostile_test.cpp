#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include "support/hostilefiles.h"
#include "support/qtprinters.h"
#include "support/testmedia.h"
#include "jpegseries.h"
#include "kestrumtest.h"

using namespace Qt::StringLiterals;

// What others can leave where the tool reads and writes: a device, FIFO or socket under the
// output's name, frames that are no regular files, and pictures made to hold the tool for long.

namespace {

bool makeSocket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::copy(name.begin(), name.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound
        = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

// A node of the null device's numbers, in the test's own folder: what a careless rename would
// replace is this node, never the system's /dev/null.
bool makeNullDevice(const QString &path)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

struct Node
{
    ino_t inode = 0;
    mode_t mode = 0;
    bool operator==(const Node &) const = default;
};

Node nodeAt(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return { info.st_ino, info.st_mode };
}

QStringList hiddenFiles(const QString &folder)
{
    return QDir(folder).entryList(
        { u".*"_s }, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

bool waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 60000)
            return false;
        QThread::msleep(1);
    }
    return true;
}

// Resident memory of process pid in KiB, 0 once it has gone.
qint64 residentKiB(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

} // namespace

TEST_F(KestrumTest, ADeviceFifoOrSocketAtTheOutputPathIsRefusedAndKept)
{
    ASSERT_TRUE(jpegseries::make(frames, 3, 64, 36));
    struct Case
    {
        const char *kind;
        std::function<bool(const QString &)> make;
        bool takesRoot;
    };
    const Case cases[] = {
        { "a FIFO", hostilefiles::makeFifo, false },
        { "a socket", makeSocket, false },
        { "a character device", makeNullDevice, true },
    };
    bool deviceMade = true;
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const QString out = dir.filePath(u"out %1.avi"_s.arg(++number));
        if (!c.make(out)) {
            ASSERT_TRUE(c.takesRoot && errno == EPERM) << std::strerror(errno);
            deviceMade = false;
            continue;
        }
        const Node before = nodeAt(out);

        const Outcome outcome = run(line(u"25"_s, out));
        EXPECT_EQ(outcome.exitCode, 3);
        EXPECT_EQ(
            QString::fromLocal8Bit(outcome.errors),
            u"Kestrum.exe: no video made: \"%1\" is %2, not a file, and is left as it is\n"_s.arg(
                out, QLatin1String(c.kind)));
        EXPECT_EQ(nodeAt(out), before);
        EXPECT_EQ(hiddenFiles(dir.path()), QStringList());
    }
    if (!deviceMade)
        GTEST_SKIP() << "no device node may be made here (it takes root); the others were tried";
}

// A frame that is no regular file, and that the listing took for one (a link to a FIFO, which
// also stands for a file swapped for a FIFO after the listing, and to an endless device), is left
// out at once with the reason: the tool never waits on it.
TEST_F(KestrumTest, AFrameThatIsNoRegularFileIsLeftOutWithoutWaiting)
{
    ASSERT_TRUE(jpegseries::make(frames, 4, 64, 36));
    const QString fifo = dir.filePath(u"fifo"_s);
    ASSERT_TRUE(hostilefiles::makeFifo(fifo));
    ASSERT_TRUE(QFile::remove(frames + u"2.jpg"_s) && QFile::link(fifo, frames + u"2.jpg"_s));
    ASSERT_TRUE(QFile::remove(frames + u"3.jpg"_s));
    ASSERT_TRUE(hostilefiles::makeEndlessLink(frames + u"3.jpg"_s));
    const QString out = dir.filePath(u"视频.avi"_s);

    // Lets a tool stuck in the FIFO's open go on, so that a failing test reports.
    const hostilefiles::FifoRelease release({ fifo }, 10);
    const Outcome outcome = run(line(u"25"_s, out));
    EXPECT_FALSE(release.released());
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(QString::fromLocal8Bit(outcome.errors),
              u"Kestrum.exe: skipped \"%1\": 不是普通文件\n"
              u"Kestrum.exe: skipped \"%2\": 不是普通文件\n"_s.arg(frames + u"2.jpg"_s,
                                                                   frames + u"3.jpg"_s));
    const testmedia::Probe probe = testmedia::probe(out, true);
    EXPECT_EQ(probe.videoFrames, 2);
    EXPECT_EQ(jpegseries::demuxedFrames(out, dir.filePath(u"demuxed"_s)),
              (QList<QByteArray> { jpegseries::read(frames + u"1.jpg"_s),
                                   jpegseries::read(frames + u"4.jpg"_s) }));
}

// Small first pictures made to cost their check much: 16000x16000 in full colour
// (1.5 GB of coefficients) and 1,000 scans of runs of empty blocks. Each is left out with the
// reason, and the next picture sets the video's size.
TEST_F(KestrumTest, ACraftedFirstPictureIsLeftOutAtTheDecodersBounds)
{
    ASSERT_TRUE(jpegseries::make(frames, 3, 64, 36));
    struct Case
    {
        const char *name;
        QByteArray picture;
        const char *reason;
    };
    const Case cases[] = {
        { "16000x16000, full colour, 1000 scans",
          jpegseries::emptyProgressive(16000, 16000, 3, 1000),
          "decoding the JPEG picture takes more than 1024 MB" },
        { "4000x4000, grey, 1000 scans",
          jpegseries::emptyProgressive(4000, 4000, 1, 1000),
          "the JPEG picture has more than 100 scans, more than encoders write" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        put(frames + u"0.jpg"_s, c.picture);
        const QString out = dir.filePath(u"%1.avi"_s.arg(QLatin1String(c.name)));

        const Outcome outcome = run(line(u"25"_s, out));
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(QString::fromLocal8Bit(outcome.errors),
                  u"Kestrum.exe: skipped \"%1\": %2\n"_s.arg(frames + u"0.jpg"_s,
                                                             QLatin1String(c.reason)));
        const testmedia::Probe probe = testmedia::probe(out, true);
        EXPECT_EQ(probe.width, 64);
        EXPECT_EQ(probe.height, 36);
        EXPECT_EQ(probe.videoFrames, 3);
    }
}

// The first picture's check is stopped part-way: 100 scans, each a pass over a million blocks,
// signalled once the decoder holds most of its 128 MB of coefficients. The tool ends with 255 and
// leaves no video.
TEST_F(KestrumTest, AStopWhileTheFirstPictureIsCheckedLeavesNoVideo)
{
    ASSERT_TRUE(QDir().mkpath(frames));
    put(frames + u"1.jpg"_s, jpegseries::emptyProgressive(8000, 8000, 1, 100));
    const QString out = dir.filePath(u"视频.avi"_s);
    constexpr qint64 DECODING_KIB = 96 * 1024;
    for (const int signal : { SIGTERM, SIGINT }) {
        SCOPED_TRACE(signal);
        QProcess tool;
        start(tool, line(u"25"_s, out));
        ASSERT_TRUE(tool.waitForStarted());
        ASSERT_TRUE(waitFor([&] { return residentKiB(tool.processId()) >= DECODING_KIB; }));
        ::kill(pid_t(tool.processId()), signal);

        const Outcome outcome = finish(tool);
        EXPECT_EQ(outcome.exitCode, 255);
        EXPECT_EQ(QString::fromLocal8Bit(outcome.errors),
                  u"Kestrum.exe: no video made: stopped before the video was complete\n"_s);
        EXPECT_FALSE(QFileInfo::exists(out));
        EXPECT_EQ(hiddenFiles(dir.path()), QStringList());
    }
}
