#include "scripteddialogs.h"

QStringList ScriptedDialogs::messageTexts() const
{
    QStringList texts;
    for (const Shown &s : m_shown) {
        if (s.kind == Shown::Message)
            texts.append(s.request.text);
    }
    return texts;
}

int ScriptedDialogs::beeps() const
{
    int n = 0;
    for (const Shown &s : m_shown)
        n += s.kind == Shown::Beep ? 1 : 0;
    return n;
}

void ScriptedDialogs::clear()
{
    m_answers.clear();
    m_folders.clear();
    m_files.clear();
    m_shown.clear();
}

Answer ScriptedDialogs::message(const MessageRequest &request)
{
    m_shown.append({ Shown::Message, request, {} });
    return m_answers.isEmpty() ? request.defaultAnswer : m_answers.takeFirst();
}

QString ScriptedDialogs::pickFolder(const QString &prompt, const QString &)
{
    m_shown.append({ Shown::FolderPicker, {}, prompt });
    return m_folders.isEmpty() ? QString() : m_folders.takeFirst();
}

QStringList ScriptedDialogs::openFiles(const QString &title, const QString &, const QString &)
{
    m_shown.append({ Shown::OpenFiles, {}, title });
    return m_files.isEmpty() ? QStringList() : m_files.takeFirst();
}

void ScriptedDialogs::beep()
{
    m_shown.append({ Shown::Beep, {}, {} });
}
