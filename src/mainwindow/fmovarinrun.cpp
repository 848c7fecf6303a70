#include "fmovarinrun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "platform/pump.h"
#include "pipeline/run/stopandclock.h"
#include "mainwindow/fmovarin.h"

using namespace Qt::StringLiterals;

namespace {

// How often a run looks whether the window's close was confirmed, while the encoder runs.
constexpr int CLOSE_WATCH_MS = 50;

} // namespace

FMovarinRun::FMovarinRun(FMovarin &form)
    : QObject(&form)
    , m_form(form)
    , m_driver(*this)
{
    const FMovarinControls &c = form.controls();
    connect(c.CmdStop, &QPushButton::clicked, this, &FMovarinRun::CmdStop_Click);
    connect(c.Timer2, &QTimer::timeout, this, &FMovarinRun::Timer2_Timer);
    m_closeWatch.setInterval(CLOSE_WATCH_MS);
    connect(&m_closeWatch, &QTimer::timeout, this, &FMovarinRun::watchClose);
}

void FMovarinRun::start(const RunOptions &options)
{
    m_options = options;
    m_closeWatch.start();
    m_driver.run();
    m_closeWatch.stop();
}

void FMovarinRun::watchClose()
{
    if (m_form.closeConfirmed() && !m_driver.closeRequested())
        m_driver.requestClose();
}

void FMovarinRun::CmdStop_Click()
{
    confirmStop(*this);
}

void FMovarinRun::Timer2_Timer()
{
    const qint64 seconds = nextElapsedSeconds(m_elapsedTag);
    m_elapsedTag = QString::number(seconds);
    m_form.controls().LTime->setText(elapsedTimeText(seconds));
}

RunOptions FMovarinRun::runOptions() const
{
    return m_options;
}

RunLists FMovarinRun::runLists() const
{
    return readRunLists(m_form.controls());
}

RunEnvironment FMovarinRun::runEnvironment() const
{
    return m_form.runEnvironment();
}

void FMovarinRun::setListMark(PickList list, int position, bool marked)
{
    // The file lists stand behind the pick lists and show nothing to mark.
    const FMovarinControls &c = m_form.controls();
    QListWidget *widget = list == PickList::Pictures ? c.ListM
        : list == PickList::Required                 ? c.ListN
        : list == PickList::Audio                    ? c.ListA
                                                     : nullptr;
    if (widget && position >= 0 && position < widget->count())
        widget->item(position)->setSelected(marked);
}

void FMovarinRun::selectMainVideo(int position)
{
    m_form.controls().List1->setCurrentRow(position);
}

void FMovarinRun::setStatus(const QString &text)
{
    m_form.controls().LSt->setText(text);
}

void FMovarinRun::pumpEvents()
{
    ::pumpEvents();
}

bool FMovarinRun::stopRequested() const
{
    return m_form.stopRequested();
}

bool FMovarinRun::closeConfirmed() const
{
    return m_form.closeConfirmed();
}

void FMovarinRun::setStopRequested(bool requested)
{
    m_form.setStopRequested(requested);
}

void FMovarinRun::setClockRunning(bool running)
{
    QTimer *timer = m_form.controls().Timer2;
    if (running)
        timer->start();
    else
        timer->stop();
}

void FMovarinRun::setRunLocked(bool locked)
{
    const FMovarinControls &c = m_form.controls();
    for (QWidget *control : { static_cast<QWidget *>(c.CmdDo),
                              static_cast<QWidget *>(c.Frame2),
                              static_cast<QWidget *>(c.Frame1),
                              static_cast<QWidget *>(c.List1) })
        control->setEnabled(!locked);
}

void FMovarinRun::setStopVisible(bool visible)
{
    m_form.controls().CmdStop->setVisible(visible);
}

void FMovarinRun::setOutputSize(const QString &size)
{
    m_form.controls().CmbSize->setCurrentText(size);
}

void FMovarinRun::clearCompress()
{
    m_form.controls().ChComp->setChecked(false);
}

void installVideoRun(FMovarin &form)
{
    auto *run = new FMovarinRun(form);
    form.setRunStarter([run](const RunOptions &options, const RunLists &) { run->start(options); });
}
