#pragma once

#include <functional>

#include <QDeadlineTimer>
#include <QString>
#include <QThread>

#include "support/testfiles.h"

// The runs that the stand-in installer noted in the install folder's "installer-runs.txt". It
// runs detached, from its checked copy, which no path of a folder names: so this waits until
// times runs are noted, stop (when given) says that waiting is over, or 20 s have passed.
inline int installerRunsOnceThere(const QString &installFolder,
                                  int times,
                                  const std::function<bool()> &stop = {})
{
    const QString noted = installFolder + QStringLiteral("installer-runs.txt");
    const QDeadlineTimer deadline(20000);
    int runs = 0;
    while ((runs = int(fileBytes(noted).count("run"))) < times && !(stop && stop())
           && !deadline.hasExpired())
        QThread::msleep(20);
    return runs;
}
