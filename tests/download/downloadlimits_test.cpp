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

// The limit is a number of MiB within 1 to 4096, so that its count in bytes neither wraps to 0
// (every download refused) nor to a negative number (no limit at all).
TEST(InstallConfigLimit, MaxDownloadStaysWithinItsRange)
{
    constexpr qint64 MIB = 1024 * 1024;
    const struct
    {
        const char *line;
        qint64 bytes;
    } cases[] = {
        { "MaxDownloadMB=20", 20 * MIB },
        { "MaxDownloadMB = 1 ", 1 * MIB },
        { "MaxDownloadMB=4096", 4096 * MIB },
        { "MaxDownloadMB=4097", 4096 * MIB },
        { "MaxDownloadMB=17592186044416", 4096 * MIB },
        { "MaxDownloadMB=9223372036854775807", 4096 * MIB },
        { "MaxDownloadMB=99999999999999999999999", 4096 * MIB },
        { "", 512 * MIB },
        { "MaxDownloadMB=", 512 * MIB },
        { "MaxDownloadMB=lots", 512 * MIB },
        { "MaxDownloadMB=0", 512 * MIB },
        { "MaxDownloadMB=-1", 512 * MIB },
        { "MaxDownloadMB=-9223372036854775808", 512 * MIB },
        { "MaxDownloadMB=-99999999999999999999999", 512 * MIB },
        { "MaxDownloadMB=1.5", 512 * MIB },
    };
    QTemporaryDir install;
    setInstallFolder(install.path());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        QFile conf(install.filePath(u"Movarin.conf"_s));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write(QByteArray("[General]\n") + c.line + '\n');
        conf.close();
        EXPECT_EQ(InstallConfig::load().maxDownloadBytes, c.bytes);
    }
    setInstallFolder({});
}
