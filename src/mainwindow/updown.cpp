#include "updown.h"

#include <algorithm>

#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

QToolButton *makeArrow(Qt::ArrowType arrow, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

UpDown::UpDown(QWidget *parent)
    : QWidget(parent)
    , m_up(makeArrow(Qt::UpArrow, this))
    , m_down(makeArrow(Qt::DownArrow, this))
{
    connect(m_up, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { stepBy(-1); });
}

void UpDown::setBuddy(QLineEdit *buddy)
{
    m_readBuddy = [buddy] { return buddy->text(); };
    m_writeBuddy = [buddy](const QString &text) { buddy->setText(text); };
}

void UpDown::setBuddy(QLabel *buddy)
{
    m_readBuddy = [buddy] { return buddy->text(); };
    m_writeBuddy = [buddy](const QString &text) { buddy->setText(text); };
}

void UpDown::setRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = std::max(minimum, maximum);
}

int UpDown::value() const
{
    const int shown = m_readBuddy ? m_readBuddy().trimmed().toInt() : m_minimum;
    return std::clamp(shown, m_minimum, m_maximum);
}

void UpDown::setValue(int value)
{
    if (m_writeBuddy)
        m_writeBuddy(QString::number(std::clamp(value, m_minimum, m_maximum)));
}

void UpDown::stepBy(int steps)
{
    setValue(value() + steps);
}

void UpDown::resizeEvent(QResizeEvent *)
{
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}
