#include "platform/installfolder.h"
#include "download/downloadlimits.h"
#include "download/plaindownload.h"
#include "support/httptestserver.h"
#include "support/qtprinters.h"
#include "support/testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Response = HttpTestServer::Response;

class DownloadLimitsTest : public ::testing::Test
{
protected:
    QString target() const { return folder.filePath(u"Movarin.txt"_s); }
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir folder;
    HttpTestServer server;
};

} // namespace

// Each kind of download ends as soon as its body goes past what it can be, with or without an
// announced length, and keeps nothing of it.
TEST_F(DownloadLimitsTest, BodiesLongerThanTheirKindEndAndLeaveNothing)
{
    InstallConfig config;
    config.maxDownloadBytes = 1024 * 1024;
    const qint64 gib = qint64(1) << 30;
    Response endlessVersion;
    endlessVersion.endless = true;
    Response unsizedLarge = Response::generated(2 * 1024 * 1024);
    unsizedLarge.omitLength = true;
    server.setResponse(u"/version-fits"_s, Response::ok("031\r\n"));
    server.setResponse(u"/version-gib"_s, Response::generated(gib));
    server.setResponse(u"/version-endless"_s, endlessVersion);
    server.setResponse(u"/signature-64"_s, Response::generated(64));
    server.setResponse(u"/signature-65"_s, Response::generated(65));
    server.setResponse(u"/program-fits"_s, Response::generated(config.maxDownloadBytes));
    server.setResponse(u"/program-over"_s, Response::generated(config.maxDownloadBytes + 1));
    server.setResponse(u"/program-unsized"_s, unsizedLarge);
    struct Case
    {
        const char *name;
        QString path;
        TransferLimits limits;
        bool kept;
    };
    const Case cases[] = {
        { "version line", u"/version-fits"_s, versionFileLimits(), true },
        { "version file of 1 GiB", u"/version-gib"_s, versionFileLimits(), false },
        { "endless version file", u"/version-endless"_s, versionFileLimits(), false },
        { "signature of 64 bytes", u"/signature-64"_s, signatureLimits(), true },
        { "signature of 65 bytes", u"/signature-65"_s, signatureLimits(), false },
        { "program at its limit", u"/program-fits"_s, programLimits(config), true },
        { "program past its limit", u"/program-over"_s, programLimits(config), false },
        { "program past its limit, unsized", u"/program-unsized"_s, programLimits(config), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(target());
        QElapsedTimer clock;
        clock.start();
        const Result<void> result = downloadUrlToFile(server.url(c.path), target(), {}, c.limits);
        EXPECT_EQ(result.ok(), c.kept) << result.error().message.toStdString();
        EXPECT_LT(clock.elapsed(), 3000) << "ended as soon as it went past";
        if (!c.kept) {
            EXPECT_TRUE(files().isEmpty()) << files().join(u' ').toStdString();
        }
    }
}

// A version server that accepts and never answers, or trickles for ever, holds the start-up
// for a few seconds only.
TEST_F(DownloadLimitsTest, VersionCheckEndsWithinSecondsWhateverTheServerDoes)
{
    Response silent = Response::ok("031\r\n");
    silent.delayMs = 60000;
    Response trickle;
    trickle.endless = true;
    trickle.chunkBytes = 1;
    trickle.chunkPauseMs = 200;
    server.setResponse(u"/silent"_s, silent);
    server.setResponse(u"/trickle"_s, trickle);
    for (const QString &path : { u"/silent"_s, u"/trickle"_s }) {
        SCOPED_TRACE(path.toStdString());
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(downloadUrlToFile(server.url(path), target(), {}, versionFileLimits()).ok());
        EXPECT_LT(clock.elapsed(), 7000);
        EXPECT_TRUE(files().isEmpty());
    }
}

TEST(InstallConfigLimit, MaxDownloadComesFromTheConfigurationWithADefault)
{
    QTemporaryDir install;
    setInstallFolder(install.path());
    const auto configured = [&](const QByteArray &lines) {
        QFile conf(install.filePath(u"Movarin.conf"_s));
        EXPECT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write("[General]\n" + lines);
        conf.close();
        return InstallConfig::load().maxDownloadBytes;
    };
    EXPECT_EQ(configured("MaxDownloadMB=20\n"), 20 * 1024 * 1024);
    EXPECT_EQ(configured(""), qint64(512) * 1024 * 1024);
    EXPECT_EQ(configured("MaxDownloadMB=lots\n"), qint64(512) * 1024 * 1024);
    EXPECT_EQ(configured("MaxDownloadMB=0\n"), qint64(512) * 1024 * 1024);
    setInstallFolder({});
}
