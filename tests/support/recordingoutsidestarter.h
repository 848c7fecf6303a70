#pragma once

#include <QStringList>

#include "platform/outsidestarter.h"

// Records what would be started, one line each: "open <x>", "show <x>", "shutdown".
class RecordingOutsideStarter : public OutsideStarter
{
public:
    void openPath(const QString &folderOrUrl) override
    {
        m_calls.append(QStringLiteral("open ") + folderOrUrl);
    }
    void showItem(const QString &file) override { m_calls.append(QStringLiteral("show ") + file); }
    void shutdown() override { m_calls.append(QStringLiteral("shutdown")); }

    const QStringList &calls() const { return m_calls; }

private:
    QStringList m_calls;
};

class ScopedRecordingOutsideStarter : public RecordingOutsideStarter
{
public:
    ScopedRecordingOutsideStarter() { OutsideStarter::install(this); }
    ~ScopedRecordingOutsideStarter() override { OutsideStarter::install(nullptr); }
};
