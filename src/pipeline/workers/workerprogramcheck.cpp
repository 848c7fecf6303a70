#include "workerprogramcheck.h"

#include <QFile>

#include "platform/dialogs.h"
#include "platform/fileops.h"
#include "platform/outsidestarter.h"
#include "pipeline/sharednames.h"

using namespace Qt::StringLiterals;

namespace {

// Replaces target with a copy of source; a failure leaves the step undone and is passed over.
void replaceCopy(const QString &source, const QString &target)
{
    (void)QFile::remove(target);
    (void)QFile::copy(source, target);
}

QString withoutTrailingSlash(const QString &folder)
{
    return folder.endsWith(u'/') && folder.size() > 1 ? folder.chopped(1) : folder;
}

// Opens the install folder and the desktop with the copy selected, and tells the user to move
// the copies from the one to the other.
void askToMoveDesktopCopies(const WorkerProgramPlaces &places,
                            const QString &text,
                            MessageIcon icon)
{
    const QString installFolder = withoutTrailingSlash(places.installFolder);
    OutsideStarter::instance().openPath(installFolder);
    OutsideStarter::instance().showItem(places.desktopDir + WORKER_PROGRAM_NAME);
    showMessage(text + installFolder, icon);
}

} // namespace

bool ensureWorkerProgram(const WorkerProgramPlaces &places, const VerifiedDownload &download)
{
    if (QFile::exists(places.installFolder + WORKER_PROGRAM_NAME))
        return true;

    // A desktop folder is not a given on every system; the copies are offered there.
    (void)makeSureDirectoryPathExists(places.desktopDir);
    const QString desktopProgram = places.desktopDir + WORKER_PROGRAM_NAME;
    const QString spare = places.installFolder + u"Sevrant.dll"_s;
    if (QFile::exists(spare)) {
        replaceCopy(spare, desktopProgram);
        askToMoveDesktopCopies(
            places,
            u"资源文件丢失，多线程功能禁用！请将桌面上的Sevrant.exe移动到本程序的安装文件夹，即：\r\n"_s,
            MessageIcon::Critical);
        return false;
    }

    showMessage(u"资源文件丢失，多线程功能禁用！须立即下载资源文件，请连接网络和保持网络畅通！"_s,
                MessageIcon::Critical);
    if (!download || !download(places.downloadUrl + u"Sevrant.rar"_s, desktopProgram)) {
        showMessage(u"资源文件下载失败！请稍后重试！"_s, MessageIcon::Critical);
        return false;
    }
    // Moved into the install folder, the program must be able to start there.
    QFile::setPermissions(desktopProgram,
                          QFile::permissions(desktopProgram) | QFile::ExeOwner | QFile::ExeGroup
                              | QFile::ExeOther);
    replaceCopy(desktopProgram, places.desktopDir + u"Sevrant.dll"_s);
    askToMoveDesktopCopies(
        places,
        u"资源文件下载完毕！\r\n请将桌面上的 Sevrant.exe和Sevrant.dll移动到本程序的安装文件夹，即：\r\n"_s,
        MessageIcon::None);
    return false;
}
