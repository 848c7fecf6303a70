#include "focusguard.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace {

// Whether a mouse press on target gives the focus to a control: the first enabled widget from
// target up to its window that takes the focus by a click.
bool pressTakesFocus(QWidget *target)
{
    for (QWidget *w = target; w; w = w->parentWidget()) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus))
            return true;
        if (w->isWindow())
            return false;
    }
    return false;
}

} // namespace

FocusGuard::FocusGuard(QWidget *guarded, std::function<bool()> validate)
    : QObject(guarded)
    , m_guarded(guarded)
    , m_validate(std::move(validate))
{
    qApp->installEventFilter(this);
}

bool FocusGuard::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *form = m_guarded->window();
    QWidget *target = nullptr;
    if (event->type() == QEvent::MouseButtonPress) {
        // The press reaches the window before the control under it, and the control takes the
        // focus before it sees the press: look at it there.
        if (watched != form->windowHandle())
            return false;
        target = form->childAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        if (!target || !pressTakesFocus(target))
            return false;
    } else if (event->type() == QEvent::Shortcut) {
        target = qobject_cast<QWidget *>(watched);
        if (!target || target->window() != form)
            return false;
    } else {
        return false;
    }
    if (!m_guarded->hasFocus() || target == m_guarded || m_guarded->isAncestorOf(target))
        return false;
    return !m_validate();
}
