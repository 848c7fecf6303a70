#pragma once

#include "platform/dialogs.h"

// Records every request and gives the answers queued by a test, in order; when the queue is
// empty it gives the request's default answer.
class ScriptedDialogs : public Dialogs
{
public:
    struct Shown
    {
        enum Kind { Message, FolderPicker, OpenFiles, Beep } kind = Message;
        MessageRequest request; // for Message
        QString prompt; // for the pickers
    };

    void queueAnswer(Answer a) { m_answers.append(a); }
    void queueFolder(const QString &folder) { m_folders.append(folder); }
    void queueFiles(const QStringList &files) { m_files.append(files); }

    const QList<Shown> &shown() const { return m_shown; }
    QStringList messageTexts() const;
    int beeps() const;
    void clear();

    Answer message(const MessageRequest &request) override;
    QString pickFolder(const QString &prompt, const QString &startFolder) override;
    QStringList
    openFiles(const QString &title, const QString &startFolder, const QString &filter) override;
    void beep() override;

private:
    QList<Answer> m_answers;
    QStringList m_folders;
    QList<QStringList> m_files;
    QList<Shown> m_shown;
};

// Installs a ScriptedDialogs for the lifetime of a scope.
class ScopedScriptedDialogs : public ScriptedDialogs
{
public:
    ScopedScriptedDialogs() { Dialogs::install(this); }
    ~ScopedScriptedDialogs() override { Dialogs::install(nullptr); }
};
