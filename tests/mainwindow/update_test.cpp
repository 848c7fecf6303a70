#include <functional>

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

#include "platform/keystore.h"
#include "platform/pump.h"
#include "platform/systemerror.h"
#include "platform/unpackerregistry.h"
#include "download/ui/frmdnload.h"
#include "support/hostilefiles.h"
#include "support/runningprograms.h"
#include "support/testfiles.h"
#include "support/updatetestsite.h"
#include "installerruns.h"
#include "mainwindowfixture.h"

namespace {

using Response = HttpTestServer::Response;
using namespace Qt::StringLiterals;

const QString TITLE = u"泓澄图片转视频专用工具"_s;
const QString INSTRUCTIONS
    = u"资源文件缺失，请先安装默认经典的WinRAR解压缩应用程序！\r\n"
      u"对不起！有意不支持您本机安装的非经典的360、2345、便压等等解压缩程序。"
      u"如果您的系统为win7及以上版本，WinRAR安装完毕之后，请务必： \r\n"
      u"右键WinRAR.exe->属性->兼容性->兼容xp3且勾选始终以管理员权限运行"_s;
const QString RETRY = u"资源文件缺失，请先安装WinRAR解压缩应用程序！"_s;
const QString SUCCESS = u"更新升级文件包下载完毕！即将自动解压覆盖原文件以完成更新升级！\r\n"
                        u"如果自动解压以完成更新升级失败，请人工右键选中的【Movarin.rar】，\r\n"
                        u"执行解压到当前文件夹下覆盖所有即可成功完成更新升级！"_s;
const QString FAILED = u"更新升级文件包下载失败，请稍后重试！"_s;

QByteArray programBytes(const char *path)
{
    return fileBytes(QString::fromLocal8Bit(path));
}

// The update command against a signed test site, with a newer version on offer.
class UpdateTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(m_site.isValid());
        ASSERT_TRUE(m_site.writeConfig(m_install));
        m_site.serve(u"Movarin.txt"_s, "031\r\n");
        m_archive = QByteArray("an update archive ") + QByteArray(300000, 'u');
        m_site.publish(u"Movarin.rar"_s, m_archive);
    }

    void TearDown() override
    {
        setTimeOfDayClock({});
        qunsetenv("MOVARIN_TEST_INSTALLER_REGISTERS");
        MainWindowFixture::TearDown();
    }

    // Registers the built unpacker, installed as "WinRAR.exe" in a folder of its own.
    void registerUnpacker()
    {
        const QString unpacker = m_rootPath + u"tools/"_s + UNPACKER_FILE_NAME;
        ASSERT_TRUE(QDir().mkpath(m_rootPath + u"tools"_s));
        if (!QFile::exists(unpacker)) {
            ASSERT_TRUE(QFile::copy(
                QStringLiteral(MOVARIN_DIST_DIR "/") + UNPACKER_INSTALLER_FILE_NAME, unpacker));
        }
        ASSERT_TRUE(writeKeyValue(UNPACKER_APP_PATH_KEY, unpacker));
    }

    // Clicks Update on a loaded window; notes the title of every progress window that shows.
    void clickUpdate()
    {
        ASSERT_TRUE(load());
        ASSERT_TRUE(ui().CmdUpdate->isVisible());
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [this] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *progress = qobject_cast<frmDnLoad *>(widget);
                if (progress && progress->isVisible()
                    && !m_progressTitles.contains(progress->windowTitle()))
                    m_progressTitles.append(progress->windowTitle());
            }
        });
        watch.start(2);
        QTest::mouseClick(ui().CmdUpdate, Qt::LeftButton);
    }

    void expectWindowBack()
    {
        EXPECT_TRUE(m_form->isVisible());
        EXPECT_TRUE(ui().Frame2->isEnabled());
        EXPECT_TRUE(ui().CmdUpdate->isEnabled());
        EXPECT_TRUE(ui().CmdDo->isEnabled());
    }

    QString dataDir() const { return m_form->runEnvironment().dataDir; }
    int requests(const QString &name) { return m_site.server().requestCount(u"/update/"_s + name); }
    // Every file below the root outside the install folder (which here is also DataDir) and the
    // per-user folders of settings and locks.
    QStringList filesOutsideOurFolders() const
    {
        QStringList files;
        QDirIterator it(m_rootPath, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.startsWith(m_install) && !path.startsWith(m_rootPath + u"config/"_s)
                && !path.startsWith(m_rootPath + u"runtime/"_s))
                files.append(path);
        }
        return files;
    }

    UpdateTestSite m_site;
    QByteArray m_archive;
    QStringList m_progressTitles;
};

} // namespace

TEST_F(UpdateTest, RegisteredUnpackerWithoutUpdaterBringsTheWindowBackAfterTheNotice)
{
    registerUnpacker();
    clickUpdate();

    EXPECT_EQ(m_progressTitles, QStringList { TITLE + u"....升级文件下载中..."_s });
    EXPECT_EQ(requests(u"wrar411sc.rar"_s), 0);
    ASSERT_EQ(m_dialogs.messageTexts(), QStringList { SUCCESS });
    EXPECT_EQ(m_dialogs.shown().first().request.icon, MessageIcon::Information);
    EXPECT_EQ(m_starts.calls(), QStringList { u"show "_s + dataDir() + u"Movarin.rar"_s });
    EXPECT_EQ(fileBytes(dataDir() + u"Movarin.rar"_s), m_archive);
    // The signature it was checked against lies beside it, for the updater.
    EXPECT_EQ(fileBytes(dataDir() + u"Movarin.rar.sig"_s), m_site.sign(m_archive));
    expectWindowBack();
}

// Whatever stood under the signature's name before (a link leading elsewhere, a FIFO) gives way
// to the checked signature; nothing is written through it.
TEST_F(UpdateTest, TheCheckedSignatureTakesThePlaceOfWhatStoodUnderItsName)
{
    registerUnpacker();
    const QString signature = m_install + u"Movarin.rar.sig"_s;
    const QString elsewhere = m_rootPath + u"elsewhere.txt"_s;
    writeFile(elsewhere, "not ours");
    const std::pair<const char *, std::function<bool()>> standing[] = {
        { "link to a file elsewhere", [&] { return QFile::link(elsewhere, signature); } },
        { "FIFO", [&] { return hostilefiles::makeFifo(signature); } },
    };
    for (const auto &[name, make] : standing) {
        SCOPED_TRACE(name);
        QFile::remove(signature);
        ASSERT_TRUE(make());
        m_dialogs.clear();
        m_form = std::make_unique<FMovarin>();
        const hostilefiles::FifoRelease release({ signature }, 10);
        clickUpdate();
        EXPECT_FALSE(release.released()) << "the window waited on the FIFO";
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList { SUCCESS });
        EXPECT_TRUE(QFileInfo(signature).isFile() && !QFileInfo(signature).isSymLink());
        EXPECT_EQ(fileBytes(signature), m_site.sign(m_archive));
        EXPECT_EQ(fileBytes(elsewhere), "not ours");
    }
}

// Whatever the server sends in place of a signed archive ends in the failure message with its
// cause, with nothing run and nothing written outside our folders. The archive goes only when a
// signature was had and the archive does not match it; one that could not be checked stays.
TEST_F(UpdateTest, ArchiveThatFailsItsChecksIsReportedAndNothingRuns)
{
    registerUnpacker();
    ASSERT_TRUE(QFile::copy(QStringLiteral(FAKE_UPDATER), m_install + u"Tobrel.exe"_s));
    const QByteArray signature = m_site.sign(m_archive);
    const QString archive = m_install + u"Movarin.rar"_s;
    const QString signatureUrl = m_site.downloadUrl() + u"Movarin.rar.sig"_s;
    Response toFile = Response::redirect("file:///etc/passwd");
    Response hangsUp = Response::ok(signature);
    hangsUp.closeAfterBytes = 10;
    struct Case
    {
        const char *name;
        Response archive;
        Response signature;
        bool kept;
        QString cause; // how the box's detail begins
    };
    const Case cases[] = {
        { "tampered archive",
          Response::ok(m_archive + "x"),
          Response::ok(signature),
          false,
          archive + u" 与签名不符"_s },
        { "HTML error page with status 200",
          Response::ok("<html><body>Service unavailable</body></html>"),
          Response::ok(signature),
          false,
          archive + u" 与签名不符"_s },
        { "truncated archive",
          Response::ok(m_archive.left(m_archive.size() / 2)),
          Response::ok(signature),
          false,
          archive + u" 与签名不符"_s },
        { "signature of 63 bytes",
          Response::ok(m_archive),
          Response::ok(signature.left(63)),
          true,
          u"签名 %1 有 63 字节，应为 64 字节"_s.arg(signatureUrl) },
        { "signature of 65 bytes",
          Response::ok(m_archive),
          Response::ok(signature + "x"),
          true,
          u"无法取得签名：%1："_s.arg(signatureUrl) },
        { "no signature",
          Response::ok(m_archive),
          Response::error(404),
          true,
          u"无法取得签名：%1：HTTP 状态码 404"_s.arg(signatureUrl) },
        { "the server hangs up on the signature",
          Response::ok(m_archive),
          hangsUp,
          true,
          u"无法取得签名：%1："_s.arg(signatureUrl) },
        // libcurl's words for a failed download.
        { "redirect to another scheme", toFile, Response::ok(signature), false, QString() },
        { "no archive",
          Response::error(404),
          Response::ok(signature),
          false,
          u"The requested URL returned error: 404"_s },
    };
    const QStringList outsideBefore = filesOutsideOurFolders();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_site.serve(u"Movarin.rar"_s, c.archive);
        m_site.serve(u"Movarin.rar.sig"_s, c.signature);
        m_dialogs.clear();
        m_form = std::make_unique<FMovarin>();
        clickUpdate();

        ASSERT_EQ(m_dialogs.messageTexts(), QStringList { FAILED });
        EXPECT_EQ(m_dialogs.shown().first().request.icon, MessageIcon::Exclamation);
        const QString detail = m_dialogs.shown().first().request.detail;
        EXPECT_FALSE(detail.isEmpty());
        EXPECT_TRUE(detail.startsWith(c.cause)) << detail.toStdString();
        EXPECT_EQ(fileBytes(archive), c.kept ? m_archive : QByteArray());
        EXPECT_FALSE(QFile::exists(archive + u".sig"_s));
        EXPECT_TRUE(waitUntilNoneRunsUnder(m_install + u"Tobrel.exe"_s));
        EXPECT_FALSE(QFile::exists(m_install + u"Tobrel.cmdline"_s)) << "the updater ran";
        EXPECT_TRUE(m_starts.calls().isEmpty());
        expectWindowBack();
    }
    EXPECT_EQ(filesOutsideOurFolders(), outsideBefore);
    EXPECT_EQ(QDir(m_install).entryList(QDir::Files | QDir::Hidden).filter(u".part"_s),
              QStringList());
}

// Without a registered unpacker, its installer is fetched once, checked, run, and waited for a
// minute; Retry runs it again, Cancel brings the window back. An installer that does not match
// its signature is deleted, one that could not be checked stays; the instructions say why it did
// not run.
TEST_F(UpdateTest, MissingUnpackerInstallerIsRunUntilTheUserCancels)
{
    const QByteArray installer = programBytes(FAKE_INSTALLER);
    const QString installerFile = m_install + UNPACKER_FILE_NAME;
    struct Case
    {
        const char *name;
        QByteArray served;
        Response signature;
        int runs;
        bool kept;
        QString cause;
    };
    const Case cases[] = {
        { "signed installer", installer, Response::ok(m_site.sign(installer)), 2, true, {} },
        { "tampered installer",
          installer + "x",
          Response::ok(m_site.sign(installer)),
          0,
          false,
          u"安装程序未运行：%1 与签名不符"_s.arg(installerFile) },
        { "no signature",
          installer,
          Response::error(404),
          0,
          true,
          u"安装程序未运行：无法取得签名："_s },
        // Ours, but no program the system can run (one built for another machine).
        { "an installer that cannot start",
          "not a program",
          Response::ok(m_site.sign("not a program")),
          0,
          true,
          u"安装程序无法启动：execv: "_s + systemError(ENOEXEC).message },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_site.serve(u"wrar411sc.rar"_s, c.served);
        m_site.serve(u"wrar411sc.rar.sig"_s, c.signature);
        QFile::remove(m_install + u"installer-runs.txt"_s);
        QFile::remove(installerFile);
        // Each look at the clock moves it on by 7 s, so a minute passes in a few looks.
        double now = 1000;
        setTimeOfDayClock([&] { return now += 7; });
        m_dialogs.clear();
        m_dialogs.queueAnswer(Answer::Ok);
        m_dialogs.queueAnswer(Answer::Retry);
        m_dialogs.queueAnswer(Answer::Ok);
        m_dialogs.queueAnswer(Answer::Cancel);
        m_form = std::make_unique<FMovarin>();
        const int fetchedBefore = requests(u"wrar411sc.rar"_s);
        clickUpdate();

        EXPECT_EQ(m_dialogs.messageTexts(),
                  (QStringList { INSTRUCTIONS, RETRY, INSTRUCTIONS, RETRY }));
        EXPECT_EQ(m_dialogs.shown().at(1).request.buttons, MessageButtons::RetryCancel);
        for (const int shown : { 0, 2 }) {
            const QString detail = m_dialogs.shown().at(shown).request.detail;
            EXPECT_TRUE(c.cause.isEmpty() ? detail.isEmpty() : detail.startsWith(c.cause))
                << detail.toStdString();
        }
        EXPECT_EQ(m_progressTitles.last(), TITLE + u"....资源文件下载中..."_s);
        EXPECT_EQ(requests(u"wrar411sc.rar"_s) - fetchedBefore, 1) << "Retry fetches nothing";
        EXPECT_EQ(requests(u"Movarin.rar"_s), 0);
        EXPECT_EQ(QFile::exists(installerFile), c.kept);
        EXPECT_EQ(installerRunsOnceThere(m_install, c.runs), c.runs);
        expectWindowBack();
    }
}

// A registration whose file has gone counts as none: the installer is fetched and run.
TEST_F(UpdateTest, UnpackerInstalledDuringTheWaitLeadsStraightToTheUpdate)
{
    m_site.publish(u"wrar411sc.rar"_s, programBytes(FAKE_INSTALLER));
    qputenv("MOVARIN_TEST_INSTALLER_REGISTERS", "1");
    for (const QString &registered : QStringList { QString(), m_rootPath + u"gone/WinRAR.exe"_s }) {
        SCOPED_TRACE(qPrintable(registered));
        ASSERT_TRUE(writeKeyValue(UNPACKER_APP_PATH_KEY, registered));
        m_dialogs.clear();
        m_progressTitles.clear();
        m_form = std::make_unique<FMovarin>();
        clickUpdate();

        EXPECT_EQ(m_progressTitles,
                  (QStringList { TITLE + u"....资源文件下载中..."_s,
                                 TITLE + u"....升级文件下载中..."_s }));
        EXPECT_EQ(m_dialogs.messageTexts(), (QStringList { INSTRUCTIONS, SUCCESS }));
        // It ran from its checked copy, which nobody else can change, not from the data folder:
        // a handle of this process's that no folder holds.
        const QString ranFrom = readKeyValue(UNPACKER_APP_PATH_KEY);
        EXPECT_TRUE(ranFrom.startsWith(u"/proc/%1/fd/"_s.arg(QCoreApplication::applicationPid())))
            << qPrintable(ranFrom);
        EXPECT_NE(QFileInfo(ranFrom).absolutePath() + u'/', m_install);
        EXPECT_EQ(fileBytes(dataDir() + u"Movarin.rar"_s), m_archive);
        expectWindowBack();
    }
}

// A key store that is no regular file counts as holding no unpacker: the command goes on at once
// to the installer (none is published here), and Cancel brings the window back.
TEST_F(UpdateTest, AKeyStoreThatIsNoRegularFileNeitherHoldsNorHidesTheWindow)
{
    const hostilefiles::MemoryCap cap(qint64(4) * 1024 * 1024 * 1024);
    const QString store = m_install + u"keystore.ini"_s;
    const std::pair<const char *, bool (*)(const QString &)> stores[] = {
        { "FIFO", hostilefiles::makeFifo },
        { "link to /dev/zero", hostilefiles::makeEndlessLink },
    };
    for (const auto &[name, make] : stores) {
        SCOPED_TRACE(name);
        QFile::remove(store);
        ASSERT_TRUE(make(store));
        double now = 1000;
        setTimeOfDayClock([&] { return now += 7; });
        m_dialogs.clear();
        m_dialogs.queueAnswer(Answer::Ok);
        m_dialogs.queueAnswer(Answer::Cancel);
        m_form = std::make_unique<FMovarin>();
        // Opens the FIFO for writing after 10 s, so that a window stuck on it gets on.
        const hostilefiles::FifoRelease release({ store }, 10);
        clickUpdate();
        EXPECT_FALSE(release.released()) << "the window waited on the FIFO";
        EXPECT_EQ(m_dialogs.messageTexts(), (QStringList { INSTRUCTIONS, RETRY }));
        expectWindowBack();
    }
}

// The whole command in a process of its own, which the hand-over to the updater ends, against
// a server folder that the publishing script lays out with our unpacker as the installer.
class UpdateProgramTest : public UpdateTest
{
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        const QString release = m_rootPath + u"release/"_s;
        ASSERT_TRUE(QDir().mkpath(release));
        // With the configuration reader that the publishing script runs from the folder.
        for (const QString &program :
             { UNPACKER_INSTALLER_FILE_NAME, u"Sevrant.exe"_s, u"movarin-config"_s })
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(MOVARIN_DIST_DIR "/") + program, release + program));
        // The release's main program carries the version it is published under.
        ASSERT_TRUE(QFile::copy(QStringLiteral(RELEASE_MAIN_PROGRAM), release + u"Movarin.exe"_s));
        ASSERT_TRUE(m_site.writeConfig(release));
        writeFile(release + u"资源 文件/说明.txt"_s, "031");
        ASSERT_TRUE(writeInstallManifest(release,
                                         u"031"_s,
                                         { UNPACKER_INSTALLER_FILE_NAME,
                                           u"Movarin.exe"_s,
                                           u"Sevrant.exe"_s,
                                           u"Movarin.conf"_s,
                                           u"资源 文件/说明.txt"_s }));
        const QString server = m_site.publishInstallFolder(
            QStringLiteral(MOVARIN_SOURCE_DIR "/scripts/publish-update.sh"), release, u"031"_s);
        ASSERT_FALSE(server.isEmpty());
        m_archive = fileBytes(server + u"Movarin.rar"_s);
        ASSERT_TRUE(QFile::copy(QStringLiteral(FAKE_UPDATER), m_install + u"Tobrel.exe"_s));
    }

    QStringList runProbe(const QStringList &extra = {})
    {
        QProcess probe;
        probe.start(QStringLiteral(UPDATE_PROBE), QStringList { m_install } + extra);
        EXPECT_TRUE(probe.waitForFinished(60000));
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
        return QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
};

TEST_F(UpdateProgramTest, UpdateHandsOverToTheUpdaterAndTheProgramEnds)
{
    const QString flat = QString(SUCCESS).replace(u"\r\n"_s, u"|"_s);
    struct Case
    {
        const char *name;
        bool registered;
        QStringList expected;
    };
    const Case cases[] = {
        { "unpacker registered",
          true,
          { u"progress window "_s + TITLE + u"....升级文件下载中..."_s,
            u"message "_s + flat,
            u"show "_s + m_install + u"Movarin.rar"_s } },
        { "unpacker installed first",
          false,
          { u"progress window "_s + TITLE + u"....资源文件下载中..."_s,
            u"message "_s + QString(INSTRUCTIONS).replace(u"\r\n"_s, u"|"_s),
            u"progress window "_s + TITLE + u"....升级文件下载中..."_s,
            u"message "_s + flat,
            u"show "_s + m_install + u"Movarin.rar"_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_install + u"keystore.ini"_s);
        QFile::remove(m_install + u"Tobrel.cmdline"_s);
        if (c.registered)
            registerUnpacker();
        EXPECT_EQ(runProbe(), c.expected) << "no window back: the program ended";
        // The updater started before the program ended; once it has ended, its record is whole.
        EXPECT_TRUE(waitUntilNoneRunsUnder(m_install + u"Tobrel.exe"_s));
        EXPECT_EQ(QString::fromUtf8(fileBytes(m_install + u"Tobrel.cmdline"_s)),
                  m_install + u"Movarin.rar\t1\tMovarin\t"_s + TITLE);
        EXPECT_EQ(fileBytes(m_install + u"Movarin.rar"_s), m_archive);
        if (!c.registered) {
            EXPECT_EQ(readKeyValue(UNPACKER_APP_PATH_KEY), installedUnpackerPath());
        }
    }
}

// The update command leaves the signature it checked beside the archive: the real updater then
// checks the archive and unpacks it with the download server gone.
TEST_F(UpdateProgramTest, TheUpdaterNeedsNoServerAfterTheUpdateCommand)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "the updater needs an X display for its messages";
    registerUnpacker();
    EXPECT_EQ(runProbe().size(), 3) << "the update was handed over";
    // The stand-in updater runs detached: its record is whole once it has ended.
    ASSERT_TRUE(waitUntilNoneRunsUnder(m_install + u"Tobrel.exe"_s));
    const QString archive
        = QString::fromUtf8(fileBytes(m_install + u"Tobrel.cmdline"_s)).section(u'\t', 0, 0);
    ASSERT_EQ(archive, m_install + u"Movarin.rar"_s);

    QByteArray config = fileBytes(m_install + u"Movarin.conf"_s);
    config.replace(m_site.downloadUrl().toUtf8(),
                   u"http://127.0.0.1:%1/update/"_s.arg(HttpTestServer::closedPort()).toUtf8());
    writeFile(m_install + u"Movarin.conf"_s, config);
    ASSERT_TRUE(QFile::remove(m_install + u"Tobrel.exe"_s));
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(MOVARIN_DIST_DIR "/Tobrel.exe"), m_install + u"Tobrel.exe"_s));
    // Only the archive: no restart and no success message, so a box shows only on failure.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"MOVARIN_CMDLINE"_s, archive);
    environment.insert(u"MOVARIN_TEST_UNPACK_MIN_WAIT_MS"_s, u"0"_s);
    QProcess updater;
    updater.setProcessEnvironment(environment);
    updater.setWorkingDirectory(m_install);
    updater.start(m_install + u"Tobrel.exe"_s, {});
    if (!updater.waitForFinished(60000)) {
        updater.kill();
        updater.waitForFinished();
        ADD_FAILURE() << "the updater did not end: a box waits for an answer; "
                      << updater.readAllStandardError().toStdString();
    }
    EXPECT_EQ(updater.exitCode(), 0) << updater.readAllStandardError().toStdString();
    EXPECT_EQ(fileBytes(m_install + u"资源 文件/说明.txt"_s), "031");
}

// A cancel confirmed in the progress window ends the program without any clean-up; its lock
// and its partial download must not stand in the way of the next start.
TEST_F(UpdateProgramTest, CancelledUpdateLeavesNothingInTheWayOfTheNextStart)
{
    registerUnpacker();
    Response stalling = Response::ok(m_archive);
    stalling.stallAfterBytes = int(m_archive.size() / 2);
    m_site.serve(u"Movarin.rar"_s, stalling);

    const QStringList lines = runProbe({ u"cancel"_s });
    EXPECT_EQ(lines,
              (QStringList { u"progress window "_s + TITLE + u"....升级文件下载中..."_s,
                             u"cancel"_s,
                             u"message 取消下载？"_s }));
    EXPECT_EQ(QDir(m_install).entryList({ u"Movarin.rar*"_s }, QDir::Files | QDir::Hidden),
              QStringList());

    // The lock file of the ended program is still there; the next start goes ahead.
    EXPECT_TRUE(QFile::exists(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                              + u"/Movarin.lock"_s));
    ASSERT_TRUE(load());
    EXPECT_TRUE(m_dialogs.messageTexts().isEmpty());
}
