#include "instancelock.h"

#include <csignal>

#include <QStandardPaths>

#include "platform/processes.h"

using namespace Qt::StringLiterals;

QString instanceLockPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + u"/Movarin.lock"_s;
}

bool endProcessNamed(qint64 pid, const QString &fileName)
{
    // The pid comes from a file; make sure it still names our program before ending it.
    for (const ProcessInfo &p : listProcesses()) {
        if (p.pid == pid && p.fileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
    }
    return false;
}
