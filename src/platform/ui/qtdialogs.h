#pragma once

#include "platform/dialogs.h"

// The dialog interface for users: QMessageBox, QFileDialog and the application's beep.
class QtDialogs : public Dialogs
{
public:
    Answer message(const MessageRequest &request) override;
    QString pickFolder(const QString &prompt, const QString &startFolder) override;
    QStringList
    openFiles(const QString &title, const QString &startFolder, const QString &filter) override;
    void beep() override;
};
