#include "windowchoice.h"

qint32 firstWithTitle(const QList<WindowTitle> &windows, const QString &title)
{
    for (const WindowTitle &w : windows) {
        if (w.title == title)
            return w.handle;
    }
    return 0;
}

qint32 firstContainingTitle(const QList<WindowTitle> &windows,
                            const QString &title,
                            std::optional<qint64> checkPid,
                            qint32 notEqual)
{
    for (const WindowTitle &w : windows) {
        if (w.handle == notEqual || !w.title.contains(title, Qt::CaseSensitive))
            continue;
        if (!checkPid || w.pid == *checkPid)
            return w.handle;
    }
    return 0;
}
