#pragma once

#include <optional>

#include <QList>
#include <QString>

// The choice of a top-level window by its title, on plain data so that it is tested without a
// server. Windows come in the desktop's order, topmost first.
struct WindowTitle
{
    qint32 handle = 0;
    QString title;
    qint64 pid = 0; // read only when a process is asked for
};

// The first window whose title equals title exactly; 0 when none.
qint32 firstWithTitle(const QList<WindowTitle> &windows, const QString &title);

// The first window whose title contains title (case-sensitive; "" is in every title), that is not
// notEqual and, when checkPid is given, belongs to that process; 0 when none.
qint32 firstContainingTitle(const QList<WindowTitle> &windows,
                            const QString &title,
                            std::optional<qint64> checkPid,
                            qint32 notEqual);
