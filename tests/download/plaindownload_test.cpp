#include "download/plaindownload.h"
#include "support/httptestserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Response = HttpTestServer::Response;

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(data), data.size());
}

class PlainDownload : public ::testing::Test
{
protected:
    QString target(const QString &name = u"Movarin.txt"_s) const { return folder.filePath(name); }
    // Every file of the folder: a failed download must leave nothing of itself behind.
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir folder;
    HttpTestServer server;
};

} // namespace

TEST_F(PlainDownload, OutcomeFollowsTheFinalStatus)
{
    const QByteArray body = "031\r\nnotes\r\n";
    server.setResponse(u"/Movarin.txt"_s, Response::ok(body));
    server.setResponse(u"/moved.txt"_s, Response::redirect("/Movarin.txt"));
    server.setResponse(u"/loop-a"_s, Response::redirect("/loop-b"));
    server.setResponse(u"/loop-b"_s, Response::redirect("/loop-a"));
    server.setResponse(u"/to-file"_s, Response::redirect("file:///etc/hostname"));
    server.setResponse(u"/broken"_s, Response::error(500));
    server.setResponse(u"/empty"_s, Response::ok(QByteArray()));
    struct Case
    {
        const char *name;
        QString url;
        bool expected;
        QByteArray expectedBody;
    };
    const Case cases[] = {
        { "body", server.url(u"/Movarin.txt"_s), true, body },
        { "one redirect", server.url(u"/moved.txt"_s), true, body },
        { "empty body", server.url(u"/empty"_s), true, QByteArray() },
        { "not found", server.url(u"/missing.txt"_s), false, {} },
        { "server error", server.url(u"/broken"_s), false, {} },
        { "redirect loop", server.url(u"/loop-a"_s), false, {} },
        { "redirect out of http", server.url(u"/to-file"_s), false, {} },
        { "closed port",
          u"http://127.0.0.1:%1/Movarin.txt"_s.arg(HttpTestServer::closedPort()),
          false,
          {} },
        { "not an http address", u"file:///etc/hostname"_s, false, {} },
        { "no address", QString(), false, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = target();
        QFile::remove(file);
        EXPECT_EQ(DownloadUrlToFile(c.url, file), c.expected);
        if (c.expected)
            EXPECT_EQ(contents(file), c.expectedBody);
        else
            EXPECT_TRUE(files().isEmpty()) << files().join(u' ').toStdString();
    }
    EXPECT_LE(server.requestCount(u"/loop-a"_s), 6) << "the redirect limit stops the loop";
}

TEST_F(PlainDownload, FailureNamesItsReason)
{
    server.setResponse(u"/broken"_s, Response::error(500));
    const Result<void> notFound = downloadUrlToFile(server.url(u"/gone"_s), target());
    ASSERT_FALSE(notFound.ok());
    EXPECT_EQ(notFound.error().kind, ErrorKind::NetworkFailed);
    EXPECT_TRUE(notFound.error().message.contains(u"404"_s));

    const Result<void> broken = downloadUrlToFile(server.url(u"/broken"_s), target());
    ASSERT_FALSE(broken.ok());
    EXPECT_TRUE(broken.error().message.contains(u"500"_s));

    const Result<void> noFolder
        = downloadUrlToFile(server.url(u"/broken"_s), folder.filePath(u"no such folder/x.txt"_s));
    ASSERT_FALSE(noFolder.ok());
    EXPECT_EQ(noFolder.error().kind, ErrorKind::IoFailed);

    const Result<void> badAddress = downloadUrlToFile(u"ftp://127.0.0.1/x"_s, target());
    ASSERT_FALSE(badAddress.ok());
    EXPECT_EQ(badAddress.error().kind, ErrorKind::InvalidInput);
}

TEST_F(PlainDownload, EveryCallReachesTheServerAndAsksForNoCachedCopy)
{
    server.setResponse(u"/Movarin.txt"_s, Response::ok("030"));
    ASSERT_TRUE(DownloadUrlToFile(server.url(u"/Movarin.txt"_s), target()));
    server.setResponse(u"/Movarin.txt"_s, Response::ok("031"));
    ASSERT_TRUE(DownloadUrlToFile(server.url(u"/Movarin.txt"_s), target()));

    EXPECT_EQ(contents(target()), "031");
    const QList<HttpTestServer::Request> requests = server.requests(u"/Movarin.txt"_s);
    ASSERT_EQ(requests.size(), 2);
    for (const HttpTestServer::Request &request : requests) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.headers.value("cache-control"), "no-cache");
        EXPECT_EQ(request.headers.value("pragma"), "no-cache");
    }
    EXPECT_EQ(files(), QStringList { u"Movarin.txt"_s });
}

TEST_F(PlainDownload, FailedDownloadLeavesTheEarlierFileUnchanged)
{
    Response stalled = Response::ok(QByteArray(100000, 'x'));
    stalled.stallAfterBytes = 5000; // headers and a part, then silence
    server.setResponse(u"/stalled"_s, stalled);
    server.setResponse(u"/broken"_s, Response::error(500));
    TransferLimits impatient; // gives up after a second below 100 kB/s
    impatient.lowSpeedBytesPerSecond = 100000;
    impatient.lowSpeedSeconds = 1;

    const QString file = target(u"配置 文件.txt"_s);
    writeFile(file, "030\r\n");
    for (const QString &path : { u"/broken"_s, u"/stalled"_s, u"/missing"_s }) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(downloadUrlToFile(server.url(path), file, {}, impatient).ok());
        EXPECT_EQ(contents(file), "030\r\n");
        EXPECT_EQ(files(), QStringList { u"配置 文件.txt"_s });
    }
}

TEST_F(PlainDownload, CheckDecidesBeforeTheTargetIsReplaced)
{
    server.setResponse(u"/Sevrant.rar"_s, Response::ok("new program"));
    writeFile(target(u"Sevrant.exe"_s), "old program");
    QByteArray seen;
    const DownloadCheck refuse = [&](const QString &downloaded) -> Result<void> {
        seen = contents(downloaded);
        return Error { ErrorKind::VerifyFailed, u"refused"_s };
    };
    const Result<void> refused
        = downloadUrlToFile(server.url(u"/Sevrant.rar"_s), target(u"Sevrant.exe"_s), refuse);
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, ErrorKind::VerifyFailed);
    EXPECT_EQ(seen, "new program");
    EXPECT_EQ(contents(target(u"Sevrant.exe"_s)), "old program");
    EXPECT_EQ(files(), QStringList { u"Sevrant.exe"_s });
}

TEST_F(PlainDownload, SlowServersAreWaitedForAndDeadOnesGiveUpFast)
{
    Response slow = Response::ok(QByteArray(4000, 's'));
    slow.delayMs = 300;
    slow.chunkBytes = 500;
    slow.chunkPauseMs = 60;
    server.setResponse(u"/slow"_s, slow);
    EXPECT_TRUE(DownloadUrlToFile(server.url(u"/slow"_s), target()));
    EXPECT_EQ(contents(target()), QByteArray(4000, 's'));

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(DownloadUrlToFile(
        u"http://127.0.0.1:%1/Movarin.txt"_s.arg(HttpTestServer::closedPort()), target()));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(contents(target()), QByteArray(4000, 's'));
}

// A body that keeps trickling in fast enough for the speed limit still ends at the time limit.
TEST_F(PlainDownload, TricklingServerEndsAtTheTimeLimit)
{
    Response trickle = Response::ok(QByteArray(400, 't'));
    trickle.chunkBytes = 10;
    trickle.chunkPauseMs = 100;
    server.setResponse(u"/trickle"_s, trickle);
    TransferLimits limits;
    limits.totalSeconds = 1;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(downloadUrlToFile(server.url(u"/trickle"_s), target(), {}, limits).ok());
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(PlainDownload, MemoryDownloadsAreCapped)
{
    server.setResponse(u"/small"_s, Response::ok("64 bytes"));
    server.setResponse(u"/large"_s, Response::ok(QByteArray(10000, 'l')));
    const Result<QByteArray> small = downloadUrlToMemory(server.url(u"/small"_s), 100);
    ASSERT_TRUE(small.ok());
    EXPECT_EQ(*small, "64 bytes");
    const Result<QByteArray> large = downloadUrlToMemory(server.url(u"/large"_s), 100);
    ASSERT_FALSE(large.ok());
    EXPECT_EQ(large.error().kind, ErrorKind::InvalidInput);
    EXPECT_FALSE(downloadUrlToMemory(server.url(u"/none"_s), 100).ok());
}
