#pragma once

#include <QDir>
#include <QFile>

// Whether a process runs whose command line holds text. Encoders of other tests bear the same
// file name, so a test looks for its own output path instead.
inline bool anyProcessMentions(const QString &text)
{
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(text.toUtf8()))
            return true;
    }
    return false;
}
