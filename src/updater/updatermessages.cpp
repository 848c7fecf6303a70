#include "updatermessages.h"

#include <QStringList>

#include "platform/shellstart.h"
#include "platform/unpackerregistry.h"

using namespace Qt::StringLiterals;

QString readOnlyInstallMessage(const QString &programFiles,
                               const QString &archive,
                               const QString &updaterFolder)
{
    return QStringList {
        u"自动解压更新失败！请不要将本程序安装到系统盘的只读"_s,
        programFiles + u"下！"_s,
        u"请重新安装并更改安装目录！"_s,
        u"本次自动更新解压失败！请人工将升级包"_s,
        u"【"_s + archive + u"】"_s,
        u"复制到"_s,
        updaterFolder + u"下，然后右键之，人工解压到当前文件夹下覆盖所有方能成功完成自动更新！"_s
    }
        .join(u"\r\n"_s);
}

namespace {

// The reason, then how to unpack the archive by hand.
QString byHandMessage(const QString &reason, const QString &archive)
{
    return QStringList { reason,
                         u"本次自动更新解压失败！请人工右键升级包"_s,
                         u"【"_s + archive + u"】"_s,
                         u"，选择人工解压到当前文件夹下覆盖所有方能成功完成自动更新！"_s }
        .join(u"\r\n"_s);
}

} // namespace

QString noUnpackerMessage(const QString &archive)
{
    return byHandMessage(u"自动解压更新失败！请自行成功安装默认的WinRAR支持程序！"_s, archive);
}

QString unpackFailedMessage(const QString &archive)
{
    return byHandMessage(u"自动解压更新失败！解压缩程序未能解压覆盖原文件！"_s, archive);
}

QString installerNotStartedCause(const QString &why)
{
    return u"安装程序无法启动：%1"_s.arg(why);
}

QString unpackFailureCause(const ShellRun &run, int limitMs, const QString &unpackerFolder)
{
    QStringList cause;
    if (run.code <= 32)
        cause.append(u"无法在 %1 中启动 %2。"_s.arg(unpackerFolder, UNPACKER_FILE_NAME));
    else if (run.stopped())
        cause.append(u"解压缩程序超过 %1 秒仍未完成，已被停止。"_s.arg(limitMs / 1000.0));
    else if (run.errorTail.isEmpty() && run.exitCode < 0)
        cause.append(u"解压缩程序被信号终止。"_s);
    else if (run.errorTail.isEmpty())
        cause.append(u"解压缩程序以退出码 %1 结束。"_s.arg(run.exitCode));
    if (!run.errorTail.isEmpty())
        cause.append(run.errorTail);
    return cause.join(u'\n');
}

QString successMessage(const QString &title)
{
    return u"《"_s + title + u"》已成功更新并重启！"_s;
}
