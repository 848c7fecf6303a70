#include "mainwindow/fmovarin.h"

#include <cmath>

#include <QFile>
#include <QFrame>
#include <QPushButton>

#include "platform/dialogs.h"
#include "platform/installfolder.h"
#include "platform/outsidestarter.h"
#include "platform/programend.h"
#include "platform/pump.h"
#include "platform/shellstart.h"
#include "platform/unpackerregistry.h"
#include "download/downloadlimits.h"
#include "download/updatercommandline.h"
#include "download/verifieddownload.h"
#include "download/ui/downloadwithprogress.h"

using namespace Qt::StringLiterals;

namespace {

const QString PROGRAM_TITLE = u"Movarin"_s;
// How long the user has to install the unpacker, and how often the key store is looked at.
constexpr double REGISTRATION_WAIT_SECONDS = 60;
constexpr int REGISTRATION_LOOK_MS = 50;

} // namespace

void FMovarin::CmdUpdate_Click()
{
    hide();
    m_ui.Frame2->setEnabled(false);
    const InstallConfig config = InstallConfig::load();
    if (registeredUnpacker().isEmpty() && !installUnpacker(config)) {
        endUpdate();
        return;
    }

    const QString archive = m_environment.dataDir + u"Movarin.rar"_s;
    const QString url = config.downloadUrl + u"Movarin.rar"_s;
    // An older archive must not pass for this one, nor its signature for this one's.
    (void)QFile::remove(archive);
    (void)QFile::remove(archive + u".sig"_s);
    Result<void> archiveReady = DownLoadWithProgress(
        url, archive, windowTitle() + u"....升级文件下载中..."_s, windowedProgramLimits(config));
    if (archiveReady)
        archiveReady = verifyDownloaded(url, archive, config.publicKey);
    if (!archiveReady) {
        // The box keeps its text; the cause stands under it, for the user to pass on.
        Dialogs::instance().message({ .text = u"更新升级文件包下载失败，请稍后重试！"_s,
                                      .icon = MessageIcon::Exclamation,
                                      .detail = archiveReady.error().message });
        endUpdate();
        return;
    }
    showMessage(u"更新升级文件包下载完毕！即将自动解压覆盖原文件以完成更新升级！\r\n"
                u"如果自动解压以完成更新升级失败，请人工右键选中的【Movarin.rar】，\r\n"
                u"执行解压到当前文件夹下覆盖所有即可成功完成更新升级！"_s,
                MessageIcon::Information);
    OutsideStarter::instance().showItem(archive);
    if (QFile::exists(archive)) {
        const QString install = installFolder();
        const ShellStart updater
            = shellOpen(install + u"Tobrel.exe"_s,
                        UpdaterCommandLine(archive, PROGRAM_TITLE, windowTitle()),
                        install);
        // The updater replaces this program's files: nothing of it may run on.
        if (updater.started())
            endProgramAtOnce();
    }
    endUpdate();
}

bool FMovarin::installUnpacker(const InstallConfig &config)
{
    const QString installer = m_environment.dataDir + UNPACKER_FILE_NAME;
    const QString url = config.downloadUrl + u"wrar411sc.rar"_s;
    // A failed download leaves an earlier installer in place; the check below decides.
    const Result<void> downloaded = DownLoadWithProgress(
        url, installer, windowTitle() + u"....资源文件下载中..."_s, windowedProgramLimits(config));
    // Checked and run from a copy that only this user can change, so that what runs is what was
    // checked; it stays for the retries. An installer that does not match its signature counts
    // as not downloaded; one that could not be checked stays for the next try.
    const Result<QByteArray> signature = downloadSignature(url);
    const Result<std::unique_ptr<PrivateCopy>> checked = signature
        ? verifiedCopy(installer,
                       *signature,
                       config.publicKey,
                       config.maxDownloadBytes,
                       PrivateCopy::Mode::Executable)
        : signature.error();
    if (signature && !checked && checked.error().kind == ErrorKind::VerifyFailed)
        (void)QFile::remove(installer);
    // Under the instructions, why the installer did not run: its download failed, its check, or
    // its start; else the wait shows the outcome.
    QString notRun;
    if (!checked)
        notRun = u"安装程序未运行：%1"_s.arg(downloaded ? checked.error().message
                                                        : downloaded.error().message);
    for (;;) {
        if (checked) {
            const ShellStart started = shellOpen((*checked)->path(), QString(), installFolder());
            notRun = started.started() ? QString() : u"安装程序无法启动：%1"_s.arg(started.failure);
        }
        Dialogs::instance().message(
            { .text = u"资源文件缺失，请先安装默认经典的WinRAR解压缩应用程序！\r\n"
                      u"对不起！有意不支持您本机安装的非经典的360、2345、便压等等解压缩程序。"
                      u"如果您的系统为win7及以上版本，WinRAR安装完毕之后，请务必： \r\n"
                      u"右键WinRAR.exe->属性->兼容性->兼容xp3且勾选始终以管理员权限运行"_s,
              .icon = MessageIcon::Information,
              .detail = notRun });
        const double noted = timeOfDay();
        while (registeredUnpacker().isEmpty()
               && std::floor(std::abs(timeOfDay() - noted)) < REGISTRATION_WAIT_SECONDS)
            waitMilliseconds(REGISTRATION_LOOK_MS);
        if (!registeredUnpacker().isEmpty())
            return true;
        if (showMessage(u"资源文件缺失，请先安装WinRAR解压缩应用程序！"_s,
                        MessageIcon::Information,
                        MessageButtons::RetryCancel,
                        Answer::Retry)
            != Answer::Retry)
            return false;
    }
}

void FMovarin::endUpdate()
{
    show();
    m_ui.Frame2->setEnabled(true);
    m_ui.CmdUpdate->setEnabled(true);
}
