#include "dialogs.h"

#include <cstdio>

namespace {

// Without a user to ask (a headless program before any implementation is installed), every
// question takes its default answer and the text goes to standard error.
class ConsoleDialogs : public Dialogs
{
public:
    Answer message(const MessageRequest &request) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(request.text));
        return request.defaultAnswer;
    }
    QString pickFolder(const QString &, const QString &) override { return {}; }
    QStringList openFiles(const QString &, const QString &, const QString &) override { return {}; }
    void beep() override
    {
        std::fputc('\a', stderr);
        std::fflush(stderr);
    }
};

ConsoleDialogs g_console;
Dialogs *g_installed = nullptr;

} // namespace

Dialogs &Dialogs::instance()
{
    return g_installed ? *g_installed : g_console;
}

void Dialogs::install(Dialogs *d)
{
    g_installed = d;
}

Answer
showMessage(const QString &text, MessageIcon icon, MessageButtons buttons, Answer defaultAnswer)
{
    MessageRequest request;
    request.text = text;
    request.icon = icon;
    request.buttons = buttons;
    request.defaultAnswer = defaultAnswer;
    return Dialogs::instance().message(request);
}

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
