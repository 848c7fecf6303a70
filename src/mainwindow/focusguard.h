#pragma once

#include <functional>

#include <QObject>

class QWidget;

// Runs a control's validate handler before a mouse press or a shortcut takes the focus away from
// it, and swallows that press or shortcut when the handler keeps the focus: the control pressed
// then does nothing, as the focus never left the refused value.
class FocusGuard : public QObject
{
public:
    // validate: true when the focus may leave guarded.
    FocusGuard(QWidget *guarded, std::function<bool()> validate);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_guarded;
    std::function<bool()> m_validate;
};
