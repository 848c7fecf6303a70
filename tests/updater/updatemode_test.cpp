#include "updater/updatemode.h"

#include <functional>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QElapsedTimer>
#include <QThread>

#include "platform/pump.h"
#include "platform/systemerror.h"

#include "updatefixture.h"

namespace {

const QList<TestEntry> UPDATE = {
    TestEntry::file("Movarin.conf.new", "Version=031\n"),
    TestEntry::folder("新 文件夹"),
    TestEntry::file("新 文件夹/说明 \"1\".txt", "new text"),
};

class Update : public UpdateFixture
{
protected:
    // Waits a little for the detached restart to write its record.
    QJsonObject awaitRestart() const
    {
        QDeadlineTimer deadline(10000);
        while (restartRecord().isEmpty() && !deadline.hasExpired())
            QThread::msleep(20);
        return restartRecord();
    }
};

TEST_F(Update, AFullLineUnpacksRestartsAndReportsTheTitle)
{
    registerUnpacker();
    const QString archive = signedArchive(UPDATE);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(UpdateMode(archive + u"\t1\tMovarin\t影片 制作"_s), 0);
    EXPECT_GE(elapsed.elapsed(), 2000) << "the pause before a restart";

    EXPECT_EQ(contents(install(u"Movarin.conf.new"_s)), "Version=031\n");
    EXPECT_EQ(contents(install(u"新 文件夹/说明 \"1\".txt"_s)), "new text");
    const QJsonObject started = awaitRestart();
    EXPECT_EQ(started.value(u"workingFolder"_s).toString(), install());
    EXPECT_TRUE(started.value(u"arguments"_s).toArray().isEmpty());
    const MessageRequest m = onlyMessage();
    EXPECT_EQ(m.text, u"《影片 制作》已成功更新并重启！"_s);
    EXPECT_EQ(m.icon, MessageIcon::Information);
    EXPECT_EQ(m.buttons, MessageButtons::Ok);
    EXPECT_EQ(m.title, u"消息"_s);
    EXPECT_TRUE(m_starter.calls().isEmpty());
}

TEST_F(Update, TheFieldsDecidePauseRestartAndTitle)
{
    registerUnpacker();
    const QString archive = signedArchive(UPDATE);
    struct Case
    {
        const char *name;
        QString tail;
        QStringList messages;
        bool restarted;
    } cases[] = {
        { "archive only", u""_s, {}, false },
        { "not exactly 1", u"\t1 \tMovarin\tT"_s, {}, false },
        { "three fields", u"\t1\tMovarin"_s, { u"《》已成功更新并重启！"_s }, true },
        // The program ".exe" does not exist: the restart fails without a word.
        { "two fields", u"\t1"_s, { u"《哈洛》已成功更新并重启！"_s }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs.clear();
        QFile::remove(path(u"restart.json"_s));
        QFile::remove(install(u"Movarin.conf.new"_s));
        EXPECT_EQ(UpdateMode(archive + c.tail), 0);
        EXPECT_EQ(contents(install(u"Movarin.conf.new"_s)), "Version=031\n");
        EXPECT_EQ(m_dialogs.messageTexts(), c.messages);
        if (c.restarted)
            EXPECT_FALSE(awaitRestart().isEmpty());
        else
            EXPECT_TRUE(restartRecordOnceEnded().isEmpty());
    }
}

// The unpacker's arguments are quoted so that the splitter gives the paths back unchanged.
TEST_F(Update, AnInstallFolderWithQuotesAndATrailingBackslashIsUnpackedInto)
{
    registerUnpacker();
    const QString archive = signedArchive(UPDATE);
    const QString folder = path(u"安装 \"q\" 文件夹\\"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(install(u"Movarin.conf"_s), folder + u"/Movarin.conf"_s));
    setInstallFolder(folder);
    EXPECT_EQ(UpdateMode(archive), 0);
    EXPECT_EQ(contents(folder + u"/Movarin.conf.new"_s), "Version=031\n");
    EXPECT_EQ(contents(folder + u"/新 文件夹/说明 \"1\".txt"_s), "new text");
}

TEST_F(Update, AnEmptyArchiveFieldOnlyBeeps)
{
    for (const QString &line : { u""_s, u"\t1\tMovarin\tT"_s }) {
        m_dialogs.clear();
        EXPECT_EQ(UpdateMode(line), 0);
        EXPECT_EQ(m_dialogs.beeps(), 1);
        EXPECT_TRUE(m_dialogs.messageTexts().isEmpty());
    }
}

TEST_F(Update, AnArchiveThatIsNotOursIsNotUnpacked)
{
    registerUnpacker();
    const QString archive = signedArchive(UPDATE);
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("tampered");
    f.close();
    const QString missing = path(u"data/missing.rar"_s);
    const std::pair<QString, QString> cases[] = {
        { archive, archive + u" 与签名不符"_s },
        // No signature beside it, and no server to ask for one.
        { missing, u"无法取得签名：http://127.0.0.1:9/missing.rar.sig："_s },
    };
    for (const auto &[a, cause] : cases) {
        SCOPED_TRACE(qPrintable(a));
        m_dialogs.clear();
        const auto before = folderSnapshot(install());
        EXPECT_EQ(UpdateMode(a + u"\t1\tMovarin\tT"_s), 1);
        EXPECT_EQ(folderSnapshot(install()), before);
        const MessageRequest m = onlyMessage();
        EXPECT_EQ(m.text, u"更新升级文件包下载失败，请稍后重试！"_s);
        // As the main program's update command shows it.
        EXPECT_EQ(m.icon, MessageIcon::Exclamation);
        EXPECT_TRUE(m.detail.startsWith(cause)) << m.detail.toStdString();
        EXPECT_TRUE(restartRecordOnceEnded().isEmpty());
    }
}

TEST_F(Update, AFailedUnpackingLeadsToTheManualRouteWithoutARestart)
{
    registerUnpacker();
    const QString archive = signedArchive(
        { TestEntry::file("ok.txt", "x"), TestEntry::file("../outside.txt", "escaped") });
    const auto before = folderSnapshot(install());
    EXPECT_EQ(UpdateMode(archive + u"\t1\tMovarin\tT"_s), 1);
    EXPECT_EQ(folderSnapshot(install()), before);
    EXPECT_FALSE(QFile::exists(path(u"outside.txt"_s)));
    const MessageRequest m = onlyMessage();
    // The unpacker was there and failed: the user is not told to install it.
    EXPECT_EQ(m.text,
              u"自动解压更新失败！解压缩程序未能解压覆盖原文件！\r\n"
              u"本次自动更新解压失败！请人工右键升级包\r\n【%1】\r\n"
              u"，选择人工解压到当前文件夹下覆盖所有方能成功完成自动更新！"_s.arg(archive));
    EXPECT_EQ(m.icon, MessageIcon::Critical);
    // Under it, the unpacker's own reason, without its name.
    EXPECT_TRUE(m.detail.contains(u"../outside.txt"_s)) << m.detail.toStdString();
    EXPECT_FALSE(m.detail.contains(UNPACKER_FILE_NAME + u": "_s)) << m.detail.toStdString();
    EXPECT_EQ(m_starter.calls(), QStringList { u"show "_s + archive });
    EXPECT_TRUE(restartRecordOnceEnded().isEmpty());
}

TEST_F(Update, WithoutAnyUnpackerTheUserIsToldToUnpackByHandAndWhy)
{
    const QString archive = signedArchive(UPDATE);
    const QString installer = install(UNPACKER_INSTALLER_FILE_NAME);
    const auto signedCopyOf = [&](const QString &program) {
        return QFile::copy(program, installer) && sign(installer);
    };
    const auto tampered = [&](const QString &program) {
        QFile f(installer);
        return signedCopyOf(program) && f.open(QIODevice::Append) && f.write("x") == 1;
    };
    struct Case
    {
        const char *name;
        std::function<bool()> arrange;
        QString cause;
    };
    const Case cases[] = {
        { "no installer",
          [] { return true; },
          u"无法读取签名 %1.sig：%2"_s.arg(installer, systemError(ENOENT).message) },
        { "an installer that is not ours",
          [&] { return tampered(builtUnpacker()); },
          installer + u" 与签名不符"_s },
        { "an installer that registers nothing",
          [&] { return signedCopyOf(u"/bin/true"_s); },
          u"安装程序已运行，但没有登记解压缩程序。"_s },
        // Ours, but no program the system can run (one built for another machine).
        { "an installer that cannot start",
          [&] {
              return writeFile(path(u"text"_s), "not a program") && signedCopyOf(path(u"text"_s));
          },
          u"安装程序无法启动：execv: "_s + systemError(ENOEXEC).message },
    };
    // The wait for the installer passes in a few looks at the clock.
    double now = 1000;
    setTimeOfDayClock([&] { return now += 3; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs.clear();
        const qsizetype shownBefore = m_starter.calls().size();
        QFile::remove(installer);
        QFile::remove(installer + u".sig"_s);
        ASSERT_TRUE(c.arrange());
        EXPECT_EQ(UpdateMode(archive + u"\t1\tMovarin\tT"_s), 1);
        ASSERT_EQ(m_dialogs.messageTexts().size(), 2);
        EXPECT_EQ(
            m_dialogs.messageTexts().at(0),
            u"本机未安装默认的WinRAR解压缩程序，将立即自动安装！请您务必允许自动安装完毕！"_s);
        EXPECT_EQ(m_dialogs.shown().at(0).request.icon, MessageIcon::Critical);
        EXPECT_TRUE(
            m_dialogs.messageTexts().at(1).startsWith(u"自动解压更新失败！请自行成功安装"_s));
        EXPECT_EQ(m_dialogs.shown().at(1).request.detail, c.cause);
        EXPECT_EQ(m_starter.calls().mid(shownBefore), QStringList { u"show "_s + archive });
        EXPECT_FALSE(QFile::exists(install(u"Movarin.conf.new"_s)));
    }
    setTimeOfDayClock({});
}

TEST_F(Update, TheSignedInstallerInTheInstallFolderRegistersTheUnpacker)
{
    ASSERT_TRUE(QFile::copy(builtUnpacker(), install(UNPACKER_INSTALLER_FILE_NAME)));
    ASSERT_TRUE(sign(install(UNPACKER_INSTALLER_FILE_NAME)));
    const QString archive = signedArchive(UPDATE);
    EXPECT_EQ(UpdateMode(archive), 0);
    EXPECT_EQ(readKeyValue(UNPACKER_APP_PATH_KEY), installedUnpackerPath());
    EXPECT_EQ(contents(install(u"Movarin.conf.new"_s)), "Version=031\n");
    EXPECT_EQ(m_dialogs.messageTexts().size(), 1) << "the install notice only";
}

// A registration whose file has gone, or is no program, counts as none: the installer runs
// again and the update goes ahead.
TEST_F(Update, ARegisteredUnpackerThatIsNoProgramLeadsToTheInstaller)
{
    ASSERT_TRUE(QFile::copy(builtUnpacker(), install(UNPACKER_INSTALLER_FILE_NAME)));
    ASSERT_TRUE(sign(install(UNPACKER_INSTALLER_FILE_NAME)));
    const QString archive = signedArchive(UPDATE);
    ASSERT_TRUE(writeFile(path(u"registered/notes/WinRAR.exe"_s), "not a program"));
    const std::pair<const char *, QString> registrations[] = {
        { "gone", path(u"registered/gone/WinRAR.exe"_s) },
        { "not executable", path(u"registered/notes/WinRAR.exe"_s) },
    };
    for (const auto &[name, registered] : registrations) {
        SCOPED_TRACE(name);
        m_dialogs.clear();
        QFile::remove(install(u"Movarin.conf.new"_s));
        ASSERT_TRUE(writeKeyValue(UNPACKER_APP_PATH_KEY, registered));
        EXPECT_EQ(UpdateMode(archive), 0);
        EXPECT_EQ(readKeyValue(UNPACKER_APP_PATH_KEY), installedUnpackerPath());
        EXPECT_EQ(contents(install(u"Movarin.conf.new"_s)), "Version=031\n");
        EXPECT_EQ(m_dialogs.messageTexts().size(), 1) << "the install notice only";
    }
}

TEST_F(Update, TheFirstRegisteredUnpackerDecidesWhichRuns)
{
    // An unpacker that fails whatever it is given, registered as the spare one.
    ASSERT_TRUE(QDir().mkpath(path(u"spare"_s)));
    ASSERT_TRUE(QFile::copy(u"/bin/false"_s, path(u"spare/WinRAR.exe"_s)));
    ASSERT_TRUE(writeKeyValue(SPARE_UNPACKER_APP_PATH_KEY, path(u"spare/WinRAR.exe"_s)));
    const QString archive = signedArchive(UPDATE);
    registerUnpacker();
    EXPECT_EQ(UpdateMode(archive), 0) << "the first key's unpacker ran";
    EXPECT_EQ(contents(install(u"Movarin.conf.new"_s)), "Version=031\n");

    ASSERT_TRUE(writeKeyValue(UNPACKER_APP_PATH_KEY, QString()));
    EXPECT_EQ(UpdateMode(archive), 1) << "the spare one ran and failed";
    ASSERT_TRUE(QFile::remove(path(u"spare/WinRAR.exe"_s)));
    ASSERT_TRUE(QFile::copy(path(u"tools/WinRAR.exe"_s), path(u"spare/WinRAR.exe"_s)));
    QFile::remove(install(u"Movarin.conf.new"_s));
    EXPECT_EQ(UpdateMode(archive), 0) << "the spare one serves as well";
    EXPECT_EQ(contents(install(u"Movarin.conf.new"_s)), "Version=031\n");
}

TEST_F(Update, AnInstallUnderTheProgramFilesFolderIsLeftToTheUser)
{
    registerUnpacker();
    const QString archive = signedArchive(UPDATE);
    const QString programFiles = path(u"install"_s).section(u'/', 0, -2);
    setVariable("programfiles", programFiles);
    const auto before = folderSnapshot(install());
    EXPECT_EQ(UpdateMode(archive + u"\t1\tMovarin\tT"_s), 1);
    EXPECT_EQ(folderSnapshot(install()), before);
    const MessageRequest m = onlyMessage();
    const QStringList lines = m.text.split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], u"自动解压更新失败！请不要将本程序安装到系统盘的只读"_s);
    EXPECT_EQ(lines[1], programFiles + u"下！"_s);
    EXPECT_EQ(lines[2], u"请重新安装并更改安装目录！"_s);
    EXPECT_EQ(lines[3], u"本次自动更新解压失败！请人工将升级包"_s);
    EXPECT_EQ(lines[4], u"【"_s + archive + u"】"_s);
    EXPECT_EQ(lines[5], u"复制到"_s);
    EXPECT_EQ(lines[6],
              install()
                  + u"下，然后右键之，人工解压到当前文件夹下覆盖所有方能成功完成自动更新！"_s);
    EXPECT_EQ(m.icon, MessageIcon::Critical);
    EXPECT_EQ(m_starter.calls(), QStringList { u"show "_s + archive });
}

} // namespace
