#pragma once

#include <functional>

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// A small up/down control bound to a text box or label: each step starts from the number its
// buddy shows and writes the new position into the buddy as a whole number.
class UpDown : public QWidget
{
    Q_OBJECT

public:
    explicit UpDown(QWidget *parent = nullptr);

    void setBuddy(QLineEdit *buddy);
    void setBuddy(QLabel *buddy);
    void setRange(int minimum, int maximum);
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    // The buddy's number, held within the range.
    int value() const;
    // Writes value, held within the range, into the buddy.
    void setValue(int value);
    void stepBy(int steps);

private:
    void resizeEvent(QResizeEvent *event) override;

    QToolButton *m_up;
    QToolButton *m_down;
    std::function<QString()> m_readBuddy;
    std::function<void(const QString &)> m_writeBuddy;
    int m_minimum = 0;
    int m_maximum = 100;
};
