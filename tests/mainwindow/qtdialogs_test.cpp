/*
 * Checks that QtDialogs turns a message request into a real QMessageBox and turns the button
 * pressed back into an answer. As message() blocks until the box closes, each case first schedules
 * a callback that finds the open box, notes what it shows and then presses Escape or a button. The
 * notes are compared once message() has returned. They live in the loop body, which outlasts the
 * callback because the call blocks.
 */
#include <functional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>

#include "platform/ui/qtdialogs.h"

namespace {

// What the message box showed.
struct BoxSeen
{
    QString title;
    QString text;
    QString detail; // as the box shows it, plain
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QStringList captions; // sorted
    bool closeButton = false;
    bool escaped = false; // Escape or the close box ended the box
};

TEST(QtDialogsTest, MessageBoxesShowTheRequestAndGiveTheChosenAnswer)
{
    struct Case
    {
        const char *name;
        MessageIcon icon;
        MessageButtons buttons;
        Answer defaultAnswer;
        QMessageBox::Icon boxIcon;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::StandardButton clicked; // NoButton: none, after Escape and the close box
        Answer answer;
        const char *captions; // sorted, joined by "|"
        bool escapeFirst = false; // Escape and the close box before the click
    };
    // The cases cover four button sets, with Yes/No twice: once answered directly, once after
    // Escape and the close box were tried. Captions are listed in sorted order, with "&" marking
    // the shortcut letter.
    const Case cases[] = {
        { "ok",
          MessageIcon::Critical,
          MessageButtons::Ok,
          Answer::Ok,
          QMessageBox::Critical,
          QMessageBox::Ok,
          QMessageBox::Ok,
          Answer::Ok,
          "确定" },
        { "yes no, no clicked",
          MessageIcon::Exclamation,
          MessageButtons::YesNo,
          Answer::Yes,
          QMessageBox::Warning,
          QMessageBox::Yes,
          QMessageBox::No,
          Answer::No,
          "否(&N)|是(&Y)" },
        { "ok cancel, escape",
          MessageIcon::Information,
          MessageButtons::OkCancel,
          Answer::Ok,
          QMessageBox::Information,
          QMessageBox::Ok,
          QMessageBox::NoButton,
          Answer::Cancel,
          "取消|确定" },
        { "retry cancel, retry by default",
          MessageIcon::Exclamation,
          MessageButtons::RetryCancel,
          Answer::Retry,
          QMessageBox::Warning,
          QMessageBox::Retry,
          QMessageBox::Retry,
          Answer::Retry,
          "取消|重试(&R)" },
        { "yes no, escape and close refused, then yes",
          MessageIcon::Question,
          MessageButtons::YesNo,
          Answer::No,
          QMessageBox::Question,
          QMessageBox::No,
          QMessageBox::Yes,
          Answer::Yes,
          "否(&N)|是(&Y)",
          true },
    };
    QtDialogs dialogs;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BoxSeen seen;
        // Held through a shared pointer so that the function can hand itself to a new timer while
        // it waits for the box.
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [&seen, &c, poll] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // The box may not be up yet when the timer fires; look again in 10 ms.
            if (!box) {
                QTimer::singleShot(10, *poll);
                return;
            }
            seen.title = box->windowTitle();
            seen.text = box->text();
            for (const QLabel *label : box->findChildren<QLabel *>()) {
                // The box offers no direct access to the label of its informative text, so the
                // label is found by its content.
                if (label->text() != box->informativeText() || label->text().isEmpty())
                    continue;
                // Works out what the user really sees. Automatic format counts as rich when the
                // text looks like markup; rich text is converted to plain, so tags taken as
                // formatting would vanish from detail and fail the comparison below, while escaped
                // ones come back as typed.
                const bool rich = label->textFormat() == Qt::RichText
                    || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
                seen.detail = rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                                   : label->text();
            }
            seen.icon = box->icon();
            for (const QAbstractButton *b : box->buttons())
                seen.captions.append(b->text());
            // The order of the buttons depends on the platform's style, so they are sorted before
            // comparing.
            seen.captions.sort();
            if (box->defaultButton())
                seen.defaultButton = box->standardButton(box->defaultButton());
            seen.closeButton = box->windowFlags().testFlag(Qt::WindowCloseButtonHint);
            // Escape is tried first and the close box only if the box is still open. A Yes/No box
            // has to survive both, and escaped then stays false.
            if (c.clicked == QMessageBox::NoButton || c.escapeFirst) {
                QTest::keyClick(box, Qt::Key_Escape);
                if (box->isVisible())
                    box->close();
                seen.escaped = !box->isVisible();
            }
            // Skipped once Escape has closed the box; in that case clicked may be NoButton, for
            // which there is no button to press.
            if (box->isVisible())
                box->button(c.clicked)->click();
        };
        // Must be scheduled before message(), whose own event loop then runs it.
        QTimer::singleShot(0, *poll);

        MessageRequest request;
        // The text goes in with "\r\n" and is expected in the box with a plain "\n".
        request.text = QStringLiteral("原因！\r\n建议。");
        request.icon = c.icon;
        request.buttons = c.buttons;
        request.defaultAnswer = c.defaultAnswer;
        // Holds both markup and a line break, so a box that treated it as rich text would lose the
        // tags.
        request.detail = QStringLiteral("<b>No space left on device</b>\nits last line");
        EXPECT_EQ(dialogs.message(request), c.answer);
        EXPECT_EQ(seen.title, QStringLiteral("消息"));
        EXPECT_EQ(seen.text, QStringLiteral("原因！\n建议。"));
        // The cause stands under the text as it was given, markup, lines and all.
        EXPECT_EQ(seen.detail, request.detail);
        EXPECT_EQ(seen.icon, c.boxIcon);
        EXPECT_EQ(seen.defaultButton, c.defaultButton);
        // The buttons are captioned in the language of the texts they answer.
        EXPECT_EQ(seen.captions.join(u'|'), QString::fromUtf8(c.captions));
        // A Yes/No question has no escape answer: the user must choose.
        const bool choiceRequired = c.buttons == MessageButtons::YesNo;
        if (c.clicked == QMessageBox::NoButton || c.escapeFirst) {
            EXPECT_EQ(seen.escaped, !choiceRequired);
        }
        // A box that can be escaped keeps its close button, while Yes/No must not offer one.
        EXPECT_EQ(seen.closeButton, !choiceRequired);
    }
}

} // namespace
