#include "qtdialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace {

QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::Exclamation:
        return QMessageBox::Warning;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QList<Answer> answersOf(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
        return { Answer::Ok };
    case MessageButtons::OkCancel:
        return { Answer::Ok, Answer::Cancel };
    case MessageButtons::YesNo:
        return { Answer::Yes, Answer::No };
    case MessageButtons::YesNoCancel:
        return { Answer::Yes, Answer::No, Answer::Cancel };
    case MessageButtons::RetryCancel:
        return { Answer::Retry, Answer::Cancel };
    }
    return { Answer::Ok };
}

QMessageBox::StandardButton standardButton(Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        return QMessageBox::Ok;
    case Answer::Cancel:
        return QMessageBox::Cancel;
    case Answer::Yes:
        return QMessageBox::Yes;
    case Answer::No:
        return QMessageBox::No;
    case Answer::Retry:
        return QMessageBox::Retry;
    }
    return QMessageBox::Ok;
}

// The captions the system's own message boxes give their buttons in Chinese.
QString caption(Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        return u"确定"_s;
    case Answer::Cancel:
        return u"取消"_s;
    case Answer::Yes:
        return u"是(&Y)"_s;
    case Answer::No:
        return u"否(&N)"_s;
    case Answer::Retry:
        return u"重试(&R)"_s;
    }
    return {};
}

// Keeps a box open until one of its buttons is chosen: Escape and the window's close do nothing.
class ChoiceRequired : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

Answer QtDialogs::message(const MessageRequest &request)
{
    const QList<Answer> answers = answersOf(request.buttons);
    QMessageBox::StandardButtons buttons;
    for (Answer a : answers)
        buttons |= standardButton(a);

    // Texts keep the CR LF line breaks of their callers; a label shows a bare CR as a glyph.
    QString text = request.text;
    text.replace(u"\r\n"_s, u"\n"_s);
    // A child of its owner's window is transient for it: the window manager keeps the box above
    // it, also when the owner stays on top of other windows.
    auto *owner = qobject_cast<QWidget *>(request.owner);
    QMessageBox box(
        boxIcon(request.icon), request.title, text, buttons, owner ? owner->window() : nullptr);
    box.setTextFormat(Qt::PlainText);
    if (m_layer == BoxLayer::AboveAll)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // The box reads its detail as rich text where it looks like it: escaped, it shows as given,
    // line by line.
    if (!request.detail.isEmpty())
        box.setInformativeText(
            u"<p>%1</p>"_s.arg(request.detail.toHtmlEscaped().replace(u'\n', u"<br>"_s)));
    for (Answer a : answers)
        box.button(standardButton(a))->setText(caption(a));
    if (answers.contains(request.defaultAnswer))
        box.setDefaultButton(standardButton(request.defaultAnswer));
    // A Yes/No question has no escape answer: "No" may end another program's run.
    ChoiceRequired choiceRequired;
    if (request.buttons == MessageButtons::YesNo) {
        box.setWindowFlags((box.windowFlags() | Qt::CustomizeWindowHint)
                           & ~Qt::WindowCloseButtonHint);
        box.installEventFilter(&choiceRequired);
    }
    const int chosen = box.exec();
    for (Answer a : answers) {
        if (chosen == standardButton(a))
            return a;
    }
    // Closed without a button (Escape or the close box): Cancel where the box has it, else its
    // only button.
    return answers.contains(Answer::Cancel) ? Answer::Cancel : answers.constLast();
}

QString QtDialogs::pickFolder(const QString &prompt, const QString &startFolder)
{
    QString folder = QFileDialog::getExistingDirectory(
        nullptr, prompt, startFolder, QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QStringList
QtDialogs::openFiles(const QString &title, const QString &startFolder, const QString &filter)
{
    return QFileDialog::getOpenFileNames(nullptr, title, startFolder, filter);
}

void QtDialogs::beep()
{
    QApplication::beep();
}
