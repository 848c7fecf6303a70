#include "mainwindow/fmovarin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>

#include "platform/dialogs.h"
#include "platform/drives.h"
#include "platform/fileops.h"
#include "platform/installfolder.h"
#include "platform/settingsstore.h"
#include "platform/systemerror.h"
#include "platform/unpackerregistry.h"
#include "imaging/imagewizard.h"
#include "pipeline/run/runleftovers.h"
#include "pipeline/sharednames.h"
#include "download/downloadlimits.h"
#include "download/partialfile.h"
#include "download/plaindownload.h"
#include "mainwindow/instancelock.h"
#include "mainwindow/startuprules.h"

using namespace Qt::StringLiterals;

namespace {

const QString PROGRAM_FILE = QStringLiteral("Movarin.exe");
const QString VERSION_FILE = QStringLiteral("Movarin.txt");
// What the Update button downloads into DataDir.
const QString UPDATE_ARCHIVE = QStringLiteral("Movarin.rar");
// As much of the version file as is read: the line and room for notes after it.
constexpr qint64 VERSION_LINE_LIMIT = 64 * 1024;

// Unlocked, a second start would go unnoticed, and the end of a run in one program would end the
// workers of the other: the user decides, told why.
bool userRunsUnlocked(const QString &reason)
{
    return Dialogs::instance().message(
               { .text = u"无法确认本程序是否已在运行！同时运行两个本程序会互相干扰。\r\n"
                         u"是——仍然运行\r\n否——退出"_s,
                 .icon = MessageIcon::Exclamation,
                 .buttons = MessageButtons::YesNo,
                 .defaultAnswer = Answer::No,
                 .detail = reason })
        == Answer::Yes;
}

} // namespace

bool FMovarin::Form_Load()
{
    if (refuseSecondInstance())
        return false;
    if (!ImageWizardStartUp()) {
        showMessage(u"图像处理库无法启动！\r\n请重新安装本程序。"_s, MessageIcon::Critical);
        return false;
    }
    m_ui.CmbEff->setCurrentIndex(0);
    CmbEff_Click();
    m_ui.ChMax->setEnabled(true);
    m_ui.TMax->setEnabled(true);
    m_ui.TMax->setText(u"1000"_s);
    m_ui.CmbType->setCurrentIndex(0);
    m_folders = { storedSourceFolder(1), storedSourceFolder(2), storedSourceFolder(3) };
    loadFolder(m_folders.picDir, m_ui.File1, m_ui.ListM, m_ui.LNum1, false);
    loadFolder(m_folders.mustDir, m_ui.File2, m_ui.ListN, m_ui.LNum2, false);
    loadFolder(m_folders.audioDir, m_ui.File3, m_ui.ListA, m_ui.LNum3, false);
    m_windowsDir = qEnvironmentVariable("windir");
    m_desktopDir = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    settleFolders();
    // Downloads cut off by a killed program left their partial files, which nothing else
    // removes: in DataDir those of the version file, the update archive and its saved signature
    // and the unpacker's installer, on the desktop those of the worker program, which is fetched
    // there. Both folders hold the user's own files too.
    (void)removeStalePartialFiles(
        m_environment.dataDir,
        { VERSION_FILE, UPDATE_ARCHIVE, UPDATE_ARCHIVE + u".sig"_s, UNPACKER_FILE_NAME },
        stalePartialFileAge());
    (void)removeStalePartialFiles(m_desktopDir, { WORKER_PROGRAM_NAME }, stalePartialFileAge());
    CheckForUpdate();
    LocateEncoder();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    return true;
}

bool FMovarin::refuseSecondInstance()
{
    const Result<QString> lockPath = instanceLockPath();
    if (!lockPath)
        return !userRunsUnlocked(lockPath.error().message);
    m_instanceLock = std::make_unique<QLockFile>(*lockPath);
    // Only a lock whose holder has ended counts as stale, however old it is.
    m_instanceLock->setStaleLockTime(0);
    errno = 0;
    if (m_instanceLock->tryLock(0))
        return false;
    // tryLock returns right after the create or write that failed: errno holds its reason.
    const int cause = errno;
    if (m_instanceLock->error() != QLockFile::LockFailedError) {
        m_instanceLock.reset();
        return !userRunsUnlocked(*lockPath + u"："_s
                                 + (cause != 0 ? systemError(cause).message : u"无法建立锁文件"_s));
    }
    qint64 holder = 0;
    m_instanceLock->getLockInfo(&holder, nullptr, nullptr);
    const Answer answer = showMessage(
        u"程序正在运行中，禁止重复运行！\r\n是——放弃重复运行\r\n否——强制终止正在运行的异常程序"_s,
        MessageIcon::Exclamation,
        MessageButtons::YesNo,
        Answer::Yes);
    if (answer == Answer::No)
        endProcessNamed(holder, PROGRAM_FILE);
    return true;
}

void FMovarin::settleFolders()
{
    const QString install = installFolder();
    const DataDirInputs inputs { install,
                                 qEnvironmentVariable("programfiles"),
                                 qEnvironmentVariable("programdata"),
                                 QStandardPaths::writableLocation(
                                     QStandardPaths::GenericDataLocation),
                                 QFileInfo(install).isWritable() };
    m_environment.dataDir = chooseDataDir(inputs);
    makeSureDirectoryPathExists(m_environment.dataDir);
    m_environment.tmpRoot = chooseTmpRoot();
    const QString output = m_environment.dataDir + u"处理好的/"_s;
    makeSureDirectoryPathExists(output);
    m_ui.LOutDir->setText(output);
}

void FMovarin::CheckForUpdate()
{
    const QString file = m_environment.dataDir + VERSION_FILE;
    // Capped in size and time: the window waits for this check to show.
    if (!downloadUrlToFile(
            InstallConfig::load().downloadUrl + VERSION_FILE, file, {}, versionFileLimits()))
        return;
    QFile version(file);
    // An unreadable file counts as naming another version.
    const QByteArray content
        = version.open(QIODevice::ReadOnly) ? version.read(VERSION_LINE_LIMIT) : QByteArray();
    if (versionOfFile(content) != m_ui.TV->text())
        m_ui.CmdUpdate->show();
}

void FMovarin::LocateEncoder()
{
    const QStringList searchPath
        = qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const EncoderCandidate &c : encoderCandidates(installFolder(), m_windowsDir, searchPath)) {
        if (isPresentFile(c.file)) {
            m_environment.encoderExe = c.exe;
            m_environment.encoderDir = c.dir;
            return;
        }
    }
    // The spare copy; later encoder starts meet a missing file when the copy fails.
    (void)ShellFileOperation(
        installFolder() + u"Quorvel.dll"_s, m_environment.dataDir + u"Quorvel.exe"_s, u"2"_s);
    m_environment.encoderExe = u"Quorvel.exe"_s;
    m_environment.encoderDir = m_environment.dataDir;
}

void FMovarin::Form_Unload(bool &cancel)
{
    if (showMessage(u"关闭程序"_s, MessageIcon::Information, MessageButtons::OkCancel, Answer::Ok)
        != Answer::Ok) {
        Dialogs::instance().beep();
        cancel = true;
        return;
    }
    endLeftoverProcesses();
}

void FMovarin::endLeftoverProcesses()
{
    endRunLeftovers(m_environment.dataDir, [this](const QString &name) { m_processEnder(name); });
}
