#pragma once

#include <QString>

struct ShellRun;

// The updater's texts for its message boxes (title "消息", one OK button).

inline const QString INSTALL_NOTICE = QStringLiteral(
    "本机未安装默认的WinRAR解压缩程序，将立即自动安装！请您务必允许自动安装完毕！");

// Shown when the install folder cannot be written: programFiles is the program-files folder the
// install lies under, or the install folder itself when no such variable is set.
QString readOnlyInstallMessage(const QString &programFiles,
                               const QString &archive,
                               const QString &updaterFolder);

// Shown when no unpacker could be found or installed.
QString noUnpackerMessage(const QString &archive);
// Shown when the unpacker ran and failed, or did not end in time.
QString unpackFailedMessage(const QString &archive);

// The causes under those boxes (their detail).
// The installer ran but registered no unpacker while the updater waited.
inline const QString INSTALLER_REGISTERED_NOTHING
    = QStringLiteral("安装程序已运行，但没有登记解压缩程序。");
// The installer could not be started, for the reason why.
QString installerNotStartedCause(const QString &why);
// Why the unpacker run from unpackerFolder failed: what it said last on standard error, after
// our own words when it could not start, was stopped at the time limit (limitMs) or said nothing.
QString unpackFailureCause(const ShellRun &run, int limitMs, const QString &unpackerFolder);

// Shown when the archive could not be checked against its signature, or does not match it:
// nothing was unpacked.
inline const QString DAMAGED_ARCHIVE_MESSAGE
    = QStringLiteral("更新升级文件包下载失败，请稍后重试！");

QString successMessage(const QString &title);
