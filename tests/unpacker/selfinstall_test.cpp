/*
 * Runs the unpacker under its installer name and without arguments, which makes it copy itself
 * into the data home and record the copy's path in a key store. The fixture redirects the home,
 * the data home and the install folder into a sandbox, so the tester's own settings stay out of
 * it. Results are read back in the test process: the install folder is set to the one whose
 * configuration names the store, then the key is read. Failures are compared with the exact text
 * on standard error.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/installfolder.h"
#include "platform/keystore.h"
#include "platform/unpackerregistry.h"
#include "testarchive.h"

using namespace Qt::StringLiterals;

namespace {

QByteArray configWithStore(const QString &store)
{
    return "[General]\nKeyStore=" + store.toUtf8() + "\n";
}

// A home, a data home and an install folder of the test's own; the installer runs from a copy
// in the install folder, as the updater runs it.
class SelfInstall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sandbox.isValid());
        ASSERT_TRUE(QDir().mkpath(path(u"home"_s)));
        ASSERT_TRUE(QDir().mkpath(path(u"安装 目录"_s)));
        // The installer is the same program as the built unpacker, only under another file name.
        installer = path(u"安装 目录/"_s + UNPACKER_INSTALLER_FILE_NAME);
        ASSERT_TRUE(QFile::copy(builtUnpacker(), installer));
    }
    // The install folder is set for the whole test process and would otherwise still name a
    // sandbox that has been deleted.
    void TearDown() override { setInstallFolder(QString()); }

    QString path(const QString &name) const { return sandbox.filePath(name); }

    QProcessEnvironment environment(const QString &dataHome) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, path(u"home"_s));
        // An empty dataHome removes the variable instead of leaving the tester's own value, so the
        // default below HOME comes into play, and HOME lies in the sandbox.
        if (dataHome.isEmpty())
            env.remove(u"XDG_DATA_HOME"_s);
        else
            env.insert(u"XDG_DATA_HOME"_s, dataHome);
        return env;
    }

    // The unpacker value of the key store that the configuration in folder names.
    static QString registeredIn(const QString &folder)
    {
        // Must come before the read, which takes only the key and finds its store through the
        // folder set here. The setting stays in force until the next call or TearDown.
        setInstallFolder(folder);
        return readKeyValue(UNPACKER_APP_PATH_KEY);
    }

    QTemporaryDir sandbox;
    QString installer;
};

} // namespace

TEST_F(SelfInstall, PlacesItselfInTheDataHomeAndRegisters)
{
    const QString install = path(u"安装 目录"_s);
    const QString elsewhere = path(u"elsewhere"_s);
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // This configuration stays in place for all the cases, so the second case shows that one in
    // the working folder takes precedence, and the third that the install folder's is used when
    // the working folder has none.
    ASSERT_TRUE(writeFile(install + u"/Movarin.conf"_s, configWithStore(u"keystore.ini"_s)));

    struct Case
    {
        const char *name;
        QString workingFolder;
        QString workingConfig; // written into the working folder when set
        QString dataHome;
        QString expectedProgram;
        QString storeFolder; // whose Movarin.conf names the store that must hold the value
    };
    // The first and third cases share the install folder's store, so the third must also replace a
    // value already there. The store of the second lies in a folder that does not exist
    // beforehand.
    const Case cases[] = {
        { "install folder as working folder",
          install,
          {},
          path(u"data 数据"_s),
          path(u"data 数据/Movarin/unpacker/WinRAR.exe"_s),
          install },
        { "configuration of the working folder wins",
          elsewhere,
          QString::fromUtf8(configWithStore(path(u"store/machine.ini"_s))),
          path(u"data 数据"_s),
          path(u"data 数据/Movarin/unpacker/WinRAR.exe"_s),
          elsewhere },
        { "no configuration in the working folder, default data home",
          path(u"home"_s),
          {},
          {},
          path(u"home/.local/share/Movarin/unpacker/WinRAR.exe"_s),
          install },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.workingConfig.isEmpty()) {
            ASSERT_TRUE(writeFile(c.workingFolder + u"/Movarin.conf"_s, c.workingConfig.toUtf8()));
        }
        // A second run replaces the first copy.
        for (int run = 0; run < 2; ++run) {
            const ProgramRun result
                = runProgram(installer, {}, c.workingFolder, environment(c.dataHome));
            EXPECT_EQ(result.exitCode, 0) << result.errorOutput.toStdString();
        }
        EXPECT_EQ(registeredIn(c.storeFolder), c.expectedProgram);
        EXPECT_EQ(contents(c.expectedProgram), contents(builtUnpacker()));
        EXPECT_TRUE(QFileInfo(c.expectedProgram).isExecutable());
        // The copy must be the only thing in its folder, hidden files included: neither a
        // temporary file nor the replaced copy may remain.
        EXPECT_EQ(QDir(QFileInfo(c.expectedProgram).path())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList { UNPACKER_FILE_NAME });
    }
    EXPECT_EQ(registeredIn(install), path(u"home/.local/share/Movarin/unpacker/WinRAR.exe"_s));
}

TEST_F(SelfInstall, TheInstalledCopyUnpacks)
{
    ASSERT_TRUE(writeFile(path(u"安装 目录/Movarin.conf"_s), configWithStore(u"keystore.ini"_s)));
    const ProgramRun install
        = runProgram(installer, {}, path(u"安装 目录"_s), environment(path(u"data"_s)));
    // The steps below run the program that this one registered, so a failure here ends the test.
    ASSERT_EQ(install.exitCode, 0) << install.errorOutput.toStdString();
    const QString unpacker = registeredIn(path(u"安装 目录"_s));
    ASSERT_FALSE(unpacker.isEmpty());
    // The archive is a zip under a name ending in .rar, so the unpacker must go by the contents
    // and not by the name.
    ASSERT_TRUE(writeTestArchive(
        path(u"update.rar"_s), { TestEntry::file("Movarin.conf", "new configuration") }, "zip"));

    const ProgramRun run
        = runProgram(unpacker, { u"x"_s, u"-y"_s, path(u"update.rar"_s), path(u"安装 目录"_s) });
    EXPECT_EQ(run.exitCode, 0) << run.errorOutput.toStdString();
    EXPECT_EQ(contents(path(u"安装 目录/Movarin.conf"_s)), "new configuration");
}

// Each failure says why, in the system's words where the system failed; these fail for root too.
TEST_F(SelfInstall, FailuresSayWhyAndRegisterNothing)
{
    const QString install = path(u"安装 目录"_s);
    ASSERT_TRUE(writeFile(path(u"a file"_s), "not a folder"));
    // mkpath turns the final name into a folder as well, so renaming the finished copy onto it
    // fails with EISDIR.
    ASSERT_TRUE(QDir().mkpath(path(u"taken/Movarin/unpacker/WinRAR.exe"_s)));
    ASSERT_TRUE(QDir().mkpath(path(u"store folder"_s)));
    struct Case
    {
        const char *name;
        QString dataHome;
        QString store;
        QString reason;
    };
    // The expected reasons are built with strerror in the test process, so they match only while
    // both programs use the same language for system messages.
    const Case cases[] = {
        { "the data home is a file",
          path(u"a file"_s),
          u"keystore.ini"_s,
          u"无法建立文件夹“%1/Movarin”：%2"_s.arg(path(u"a file"_s),
                                                  QString::fromLocal8Bit(std::strerror(ENOTDIR))) },
        { "a folder has the installed unpacker's name",
          path(u"taken"_s),
          u"keystore.ini"_s,
          u"无法将副本改名为“%1”：%2"_s.arg(path(u"taken/Movarin/unpacker/WinRAR.exe"_s),
                                            QString::fromLocal8Bit(std::strerror(EISDIR))) },
        { "the key store is a folder",
          path(u"data"_s),
          path(u"store folder"_s),
          u"无法写入键值存储：%1：不是普通文件"_s.arg(path(u"store folder"_s)) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(install + u"/Movarin.conf"_s, configWithStore(c.store)));
        const ProgramRun run = runProgram(installer, {}, install, environment(c.dataHome));
        EXPECT_EQ(run.exitCode, int(UnpackerExit::InstallFailed));
        // The whole of standard error is compared, so a second line or a stray warning would fail
        // too.
        EXPECT_EQ(QString::fromUtf8(run.errorOutput),
                  UNPACKER_INSTALLER_FILE_NAME + u": "_s + c.reason + u'\n');
        // The program must not be registered if its copy could not be put in place. The first two
        // cases share one store, which has to stay without a value.
        EXPECT_EQ(registeredIn(install), QString());
    }
    // The one entry expected is the folder made above; the copy that could not be renamed onto it
    // must be gone.
    EXPECT_EQ(QDir(path(u"taken/Movarin/unpacker"_s))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList { UNPACKER_FILE_NAME })
        << "no copy left beside it";
}
