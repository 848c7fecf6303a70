#include <functional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "qtdialogs.h"

namespace {

// What the message box showed.
struct BoxSeen
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QStringList captions; // sorted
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
        QMessageBox::StandardButton clicked; // NoButton: Escape
        Answer answer;
        const char *captions; // sorted, joined by "|"
    };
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
        { "yes no, escape",
          MessageIcon::Question,
          MessageButtons::YesNo,
          Answer::Yes,
          QMessageBox::Question,
          QMessageBox::Yes,
          QMessageBox::NoButton,
          Answer::No,
          "否(&N)|是(&Y)" },
    };
    QtDialogs dialogs;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BoxSeen seen;
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [&seen, &c, poll] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                QTimer::singleShot(10, *poll);
                return;
            }
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            for (const QAbstractButton *b : box->buttons())
                seen.captions.append(b->text());
            seen.captions.sort();
            if (box->defaultButton())
                seen.defaultButton = box->standardButton(box->defaultButton());
            if (c.clicked == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(c.clicked)->click();
        };
        QTimer::singleShot(0, *poll);

        MessageRequest request;
        request.text = QStringLiteral("原因！\r\n建议。");
        request.icon = c.icon;
        request.buttons = c.buttons;
        request.defaultAnswer = c.defaultAnswer;
        EXPECT_EQ(dialogs.message(request), c.answer);
        EXPECT_EQ(seen.title, QStringLiteral("消息"));
        EXPECT_EQ(seen.text, QStringLiteral("原因！\n建议。"));
        EXPECT_EQ(seen.icon, c.boxIcon);
        EXPECT_EQ(seen.defaultButton, c.defaultButton);
        // The buttons are captioned in the language of the texts they answer.
        EXPECT_EQ(seen.captions.join(u'|'), QString::fromUtf8(c.captions));
    }
}

} // namespace
