#include "download/bindstatus.h"
#include "download/yoltsdl.h"
#include "support/httptestserver.h"
#include "support/qtprinters.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Response = HttpTestServer::Response;

class RecordingView : public DownloadProgressView
{
public:
    void setStatusText(const QString &text) override { texts.append(text); }
    void setBarValue(double value) override
    {
        if (value <= 1.0)
            bar = value;
    }
    void EchoCancelRequest() override
    {
        ++cancelRequests;
        if (download)
            download->KillYolt();
    }

    QStringList texts;
    double bar = 0;
    int cancelRequests = 0;
    YoltsDL *download = nullptr;
};

// The events of one download as text lines, in the order they came.
class EventLog
{
public:
    explicit EventLog(YoltsDL &download)
    {
        QObject::connect(&download, &YoltsDL::YoltDLStart, [this] { lines.append(u"start"_s); });
        QObject::connect(&download, &YoltsDL::YoltDLDone, [this] { lines.append(u"done"_s); });
        QObject::connect(
            &download, &YoltsDL::YoltDLCancelled, [this] { lines.append(u"cancelled"_s); });
        QObject::connect(
            &download,
            &YoltsDL::YoltDLCrash,
            [this](qint32 code, const QString &text, bool cancelled) {
                lines.append(
                    u"crash %1 %2 %3"_s.arg(quint32(code), 0, 16).arg(text).arg(cancelled));
            });
        QObject::connect(&download, &YoltsDL::YoltDLProg, [this](qint64 in, qint64 total) {
            progress.append({ in, total });
        });
    }

    // The lines without the progress events.
    QStringList lines;
    QList<std::pair<qint64, qint64>> progress;
};

class YoltsDLTest : public ::testing::Test
{
protected:
    YoltsDLTest()
    {
        view.download = &download;
        TransferLimits impatient;
        impatient.lowSpeedBytesPerSecond = 1000;
        impatient.lowSpeedSeconds = 1;
        download.setLimits(impatient);
    }

    QString target() const { return folder.filePath(u"更新 包.rar"_s); }
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir folder;
    HttpTestServer server;
    RecordingView view;
    YoltsDL download { view };
    EventLog log { download };
};

} // namespace

TEST(YoltsDLTexts, KilobytesAreRoundedToTwoPlacesHalvesToEven)
{
    const std::pair<qint64, const char *> cases[] = {
        { 0, "0" },
        { 1536, "1.5" },
        { 3072, "3" },
        { 1023, "1" },
        { 5, "0" },
        { 128, "0.12" }, // 0.125 kb
        { 384, "0.38" }, // 0.375 kb
        { 3000000000, "2929687.5" },
    };
    for (const auto &[bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(kilobytesText(bytes), QString::fromLatin1(text));
    }
}

TEST_F(YoltsDLTest, BodyWithALengthRaisesStartProgressAndDone)
{
    const QByteArray body = HttpTestServer::generatedBody(3 * 1024 * 1024);
    Response paced = Response::ok(body);
    paced.chunkBytes = 256 * 1024;
    paced.chunkPauseMs = 30;
    server.setResponse(u"/Movarin.rar"_s, paced);

    const std::optional<bool> result
        = download.StartTheStinkinDownLoad(server.url(u"/Movarin.rar"_s), target());

    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(*result);
    EXPECT_EQ(log.lines, (QStringList { u"start"_s, u"done"_s }));
    ASSERT_GE(log.progress.size(), 2) << "a paced body is reported while it arrives";
    qint64 previous = 0;
    for (const auto &[in, total] : log.progress) {
        EXPECT_EQ(total, body.size());
        EXPECT_GE(in, previous);
        previous = in;
    }
    EXPECT_EQ(log.progress.last().first, body.size());
    EXPECT_DOUBLE_EQ(download.DownLoadPrg, 100.0);
    EXPECT_DOUBLE_EQ(view.bar, 1.0);
    EXPECT_EQ(view.texts.last(), u"文件正在下载中...3072kb/3072kb"_s);
    EXPECT_EQ(fileBytes(target()), body);
    EXPECT_EQ(files(), QStringList { u"更新 包.rar"_s });
}

TEST_F(YoltsDLTest, BodyWithoutALengthIsReportedAsConnectingAndStillCompletes)
{
    Response unsized = Response::ok(HttpTestServer::generatedBody(200000));
    unsized.omitLength = true;
    unsized.chunkBytes = 50000;
    unsized.chunkPauseMs = 60;
    server.setResponse(u"/Movarin.rar"_s, unsized);

    EXPECT_EQ(download.StartTheStinkinDownLoad(server.url(u"/Movarin.rar"_s), target()), true);

    EXPECT_EQ(log.lines, (QStringList { u"start"_s, u"done"_s }));
    EXPECT_TRUE(log.progress.isEmpty());
    EXPECT_TRUE(view.texts.contains(u"正在检查文件下载相关信息中...连接中0kb"_s));
    EXPECT_TRUE(download.TimeOutCur.isValid()) << "the first report without a size starts it";
    EXPECT_EQ(download.DownLoadPrg, 0.0);
    EXPECT_EQ(fileBytes(target()).size(), 200000);
}

TEST_F(YoltsDLTest, FailuresCrashWithTheirCodeAndLeaveNoFile)
{
    Response stalled = Response::ok(HttpTestServer::generatedBody(100000));
    stalled.stallAfterBytes = 5000;
    server.setResponse(u"/stalled"_s, stalled);
    server.setResponse(u"/loop-a"_s, Response::redirect("/loop-b"));
    server.setResponse(u"/loop-b"_s, Response::redirect("/loop-a"));
    server.setResponse(u"/to-file"_s, Response::redirect("file:///etc/passwd"));
    server.setResponse(u"/broken"_s, Response::error(500));
    server.setResponse(u"/large"_s, Response::generated(2 * 1024 * 1024));
    const QString port = QString::number(server.port());
    struct Case
    {
        const char *name;
        QString url;
        qint32 code;
        const char16_t *text;
    };
    const Case cases[] = {
        { "not found",
          server.url(u"/Movarin.rar"_s),
          BindStatus::OBJECT_NOT_FOUND,
          u"文件未找到！" },
        { "server error", server.url(u"/broken"_s), BindStatus::DOWNLOAD_FAILURE, u"下载失败！" },
        { "stalled", server.url(u"/stalled"_s), BindStatus::CONNECTION_TIMEOUT, u"连接超时" },
        { "refused connection",
          u"http://127.0.0.1:%1/Movarin.rar"_s.arg(HttpTestServer::closedPort()),
          BindStatus::CANNOT_CONNECT,
          u"无法连接！" },
        { "redirect loop",
          server.url(u"/loop-a"_s),
          BindStatus::REDIRECT_FAILED,
          u"重新定向失败！" },
        { "redirect to another scheme",
          server.url(u"/to-file"_s),
          BindStatus::REDIRECT_FAILED,
          u"重新定向失败！" },
        { "TLS with a server that speaks none",
          u"https://127.0.0.1:%1/Movarin.rar"_s.arg(port),
          BindStatus::SECURITY_PROBLEM,
          u"密码有误！" },
        { "bad address", u"http://"_s, BindStatus::INVALID_URL, u"非法Url地址！" },
        { "another scheme",
          u"ftp://127.0.0.1/Movarin.rar"_s,
          BindStatus::UNKNOWN_PROTOCOL,
          u"未知的数据传输协议！" },
        { "longer than its limit",
          server.url(u"/large"_s),
          BindStatus::DOWNLOAD_FAILURE,
          u"下载失败！" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingView caseView;
        YoltsDL caseDownload(caseView);
        TransferLimits limits;
        limits.lowSpeedBytesPerSecond = 1000;
        limits.lowSpeedSeconds = 1;
        limits.maxBytes = 1024 * 1024;
        caseDownload.setLimits(limits);
        EventLog caseLog(caseDownload);
        EXPECT_EQ(caseDownload.StartTheStinkinDownLoad(c.url, target()), false);
        const QString crash
            = u"crash %1 %2 0"_s.arg(quint32(c.code), 0, 16).arg(QString::fromUtf16(c.text));
        EXPECT_EQ(caseLog.lines, (QStringList { u"start"_s, crash }));
        // libcurl's words for it, kept for the caller.
        EXPECT_FALSE(caseDownload.failureReason().isEmpty());
        EXPECT_TRUE(files().isEmpty()) << files().join(u' ').toStdString();
    }
}

TEST(BindStatusTable, FailuresWithoutALocalServerMapOntoTheirRows)
{
    struct Case
    {
        const char *name;
        TransferStatus status;
        qint32 code;
        const char16_t *text;
    };
    const auto curl = [](CURLcode code, long redirects = 0) {
        TransferStatus s;
        s.curlCode = code;
        s.redirects = redirects;
        return s;
    };
    TransferStatus cancelled = curl(CURLE_ABORTED_BY_CALLBACK);
    cancelled.cancelled = true;
    TransferStatus unauthorised = curl(CURLE_HTTP_RETURNED_ERROR);
    unauthorised.httpStatus = 401;
    TransferStatus done = curl(CURLE_OK);
    done.httpStatus = 200;
    const Case cases[] = {
        { "success", done, BindStatus::OK, u"未知错误，或用户取消，或者超时！" },
        { "unknown host",
          curl(CURLE_COULDNT_RESOLVE_HOST),
          BindStatus::RESOURCE_NOT_FOUND,
          u"资源不存在！" },
        { "certificate refused",
          curl(CURLE_PEER_FAILED_VERIFICATION),
          BindStatus::SECURITY_PROBLEM,
          u"密码有误！" },
        { "authentication", unauthorised, BindStatus::AUTHENTICATION_REQUIRED, u"认证失败！" },
        { "cancel", cancelled, BindStatus::ABORTED, u"未知错误，或用户取消，或者超时！" },
        { "anything else",
          curl(CURLE_BAD_FUNCTION_ARGUMENT),
          BindStatus::FAILED,
          u"未知错误，或用户取消，或者超时！" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bindStatusOf(c.status), c.code);
        EXPECT_EQ(BindErrorText(c.code), QString::fromUtf16(c.text));
    }
    EXPECT_EQ(BindErrorText(qint32(0x800C0012)), u"未知错误，或用户取消，或者超时！"_s);
    EXPECT_EQ(BindErrorText(qint32(0x800C0300)), u"无法替换SFP文件！"_s);
}

TEST_F(YoltsDLTest, KillYoltFromAProgressEventEndsTheDownloadAsACancel)
{
    const qint64 size = 4 * 1024 * 1024;
    Response paced = Response::generated(size);
    paced.chunkBytes = 128 * 1024;
    paced.chunkPauseMs = 20;
    server.setResponse(u"/Movarin.rar"_s, paced);
    qint64 cancelledAt = -1;
    QObject::connect(&download, &YoltsDL::YoltDLProg, [&](qint64 in, qint64 total) {
        if (cancelledAt < 0 && in * 100 >= total * 40) {
            cancelledAt = in;
            download.KillYolt();
        }
    });

    EXPECT_EQ(download.StartTheStinkinDownLoad(server.url(u"/Movarin.rar"_s), target()), false);

    ASSERT_GE(cancelledAt, size * 40 / 100);
    EXPECT_LT(cancelledAt, size);
    EXPECT_EQ(log.lines,
              (QStringList { u"start"_s,
                             u"cancelled"_s,
                             u"crash 80004004 未知错误，或用户取消，或者超时！ 1"_s }));
    EXPECT_EQ(download.failureReason(), u"下载已取消"_s);
    EXPECT_EQ(log.progress.last().first, cancelledAt) << "no progress after the cancel";
    EXPECT_TRUE(files().isEmpty()) << files().join(u' ').toStdString();
}

// Sizes of 2 GiB and more are sizes: progress and percents, not the rule for unknown sizes.
TEST_F(YoltsDLTest, SizeBeyond32BitsIsReportedAsASize)
{
    const qint64 size = 3000000000;
    Response huge = Response::generated(size);
    huge.chunkBytes = 64 * 1024;
    huge.chunkPauseMs = 10;
    server.setResponse(u"/Movarin.rar"_s, huge);
    TransferLimits limits;
    limits.maxBytes = qint64(4) << 30;
    download.setLimits(limits);
    QObject::connect(&download, &YoltsDL::YoltDLProg, [&](qint64, qint64) { download.KillYolt(); });

    EXPECT_EQ(download.StartTheStinkinDownLoad(server.url(u"/Movarin.rar"_s), target()), false);

    ASSERT_EQ(log.progress.size(), 1);
    EXPECT_EQ(log.progress.first().second, size);
    EXPECT_GT(download.DownLoadPrg, 0.0);
    EXPECT_LT(download.DownLoadPrg, 1.0);
    EXPECT_TRUE(view.texts.last().endsWith(u"kb/2929687.5kb"_s)) << view.texts.last().toStdString();
    EXPECT_EQ(view.cancelRequests, 0);
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(YoltsDLTest, SizeThatNeverBecomesKnownIsCancelledAfter300Seconds)
{
    Response endless;
    endless.endless = true;
    endless.chunkBytes = 1000;
    endless.chunkPauseMs = 20;
    server.setResponse(u"/Movarin.rar"_s, endless);
    // Each look at the clock moves it on by 100 s: the fifth look lies 400 s after the first.
    const QDateTime start = QDateTime::currentDateTime();
    int looks = 0;
    download.setClock([&] { return start.addSecs(100 * looks++); });

    EXPECT_EQ(download.StartTheStinkinDownLoad(server.url(u"/Movarin.rar"_s), target()), false);

    EXPECT_EQ(download.TimeOutCur, start);
    EXPECT_EQ(looks, 5) << "cancelled at the first look more than 300 s after the first";
    EXPECT_EQ(view.cancelRequests, 1);
    EXPECT_EQ(log.lines,
              (QStringList { u"start"_s,
                             u"cancelled"_s,
                             u"crash 80004004 未知错误，或用户取消，或者超时！ 1"_s }));
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(YoltsDLTest, OneObjectRunsOneDownloadAtATime)
{
    Response paced = Response::generated(400000);
    paced.chunkBytes = 100000;
    paced.chunkPauseMs = 30;
    server.setResponse(u"/Movarin.rar"_s, paced);
    std::optional<std::optional<bool>> nested;
    QObject::connect(&download, &YoltsDL::YoltDLProg, [&](qint64, qint64) {
        if (!nested)
            nested = download.StartTheStinkinDownLoad(server.url(u"/other"_s), target());
    });

    EXPECT_EQ(download.StartTheStinkinDownLoad(server.url(u"/Movarin.rar"_s), target()), true);

    ASSERT_TRUE(nested.has_value());
    EXPECT_FALSE(nested->has_value());
    EXPECT_EQ(server.requestCount(u"/other"_s), 0);
    EXPECT_EQ(log.lines, (QStringList { u"start"_s, u"done"_s }));
}

TEST_F(YoltsDLTest, KillYoltWithoutADownloadOnlyRaisesItsEvent)
{
    download.KillYolt();
    EXPECT_EQ(log.lines, QStringList { u"cancelled"_s });
    EXPECT_EQ(download.DeleteYoltCache(server.url(u"/Movarin.rar"_s)), 0);
    EXPECT_EQ(view.texts, QStringList { u"正在检查文件下载相关信息中...删除缓存文件"_s });
}
