#include "runningprograms.h"

#include <csignal>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtCore/qtestsupport_core.h>

using namespace Qt::StringLiterals;

QStringList processesUnder(const QString &path)
{
    // The kernel names a process's program by its canonical path, followed by " (deleted)" once
    // the file has been removed or replaced.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    QString wanted = canonical.isEmpty() ? path : canonical;
    while (wanted.size() > 1 && wanted.endsWith(u'/'))
        wanted.chop(1);
    const QString deleted = u" (deleted)"_s;
    QStringList found;
    // Processes by their numbers only: "self" and "thread-self" are this process again.
    static const QRegularExpression number(u"^[0-9]+$"_s);
    const QStringList pids = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        if (!number.match(pid).hasMatch())
            continue;
        QString exe = QFileInfo(u"/proc/"_s + pid + u"/exe"_s).symLinkTarget();
        if (exe.endsWith(deleted))
            exe.chop(deleted.size());
        // The program itself, or one in the folder or below: not one of "<path>-other".
        if (!exe.isEmpty() && (exe == wanted || exe.startsWith(wanted + u'/')))
            found.append(pid + u' ' + exe);
    }
    return found;
}

bool waitUntilNoneRunsUnder(const QString &path, int ms)
{
    return QTest::qWaitFor([&] { return processesUnder(path).isEmpty(); }, ms);
}

bool endedByOwnTerminate(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return false;
    process.terminate();
    // A process ended by a signal has that signal as its exit code.
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::CrashExit
        && process.exitCode() == SIGTERM;
}
