#include "stopandclock.h"

#include "platform/dialogs.h"
#include "pipeline/run/runhost.h"
#include "pipeline/workers/workerdispatch.h"

using namespace Qt::StringLiterals;

bool confirmStop(RunHost &host)
{
    const Answer answer = showMessage(
        u"终止视频制作？"_s, MessageIcon::Exclamation, MessageButtons::OkCancel, Answer::Ok);
    if (answer != Answer::Ok)
        return false;
    host.setStopRequested(true);
    host.setStopVisible(false);
    // A stop file that cannot be made leaves the workers running to the end of their shares.
    if (host.runOptions().useWorkers)
        (void)createWorkerStopFile(host.runEnvironment().dataDir);
    return true;
}

qint64 nextElapsedSeconds(const QString &tag)
{
    qsizetype end = 0;
    while (end < tag.size() && tag.at(end).isDigit() && end < 18)
        ++end;
    return tag.left(end).toLongLong() + 1;
}

QString elapsedTimeText(qint64 seconds)
{
    const qint64 days = seconds / 86400;
    const qint64 rest = seconds - 86400 * days;
    const qint64 hours = rest / 3600;
    const qint64 minutes = (rest - 3600 * hours) / 60;
    const QString clock = u"%1:%2:%3"_s.arg(hours, 2, 10, QLatin1Char('0'))
                              .arg(minutes, 2, 10, QLatin1Char('0'))
                              .arg(rest % 60, 2, 10, QLatin1Char('0'));
    const QString dayText = days > 0 ? QString::number(days) + u"天"_s : QString();
    return u"已耗时："_s + dayText + clock;
}
