#pragma once

#include <QObject>
#include <QTimer>

#include "pipeline/run/effectsteps.h"
#include "pipeline/run/rundriver.h"
#include "pipeline/run/runhost.h"

class FMovarin;

// The runs of the main window: the window's controls as the run's host, the Stop button and
// the elapsed-time clock. A close confirmed during a run ends the encoder at once, so that the
// run removes the unfinished video and unwinds before the window goes.
class FMovarinRun
    : public QObject
    , public RunHost
{
    Q_OBJECT

public:
    explicit FMovarinRun(FMovarin &form);

    // The run of the Do button with the options its start checks passed: the run reads them
    // from here, not from the controls again.
    void start(const RunOptions &options);

    void CmdStop_Click();
    void Timer2_Timer();

    RunOptions runOptions() const override;
    RunLists runLists() const override;
    RunEnvironment runEnvironment() const override;
    void setListMark(PickList list, int position, bool marked) override;
    void setStatus(const QString &text) override;
    void pumpEvents() override;
    bool stopRequested() const override;
    bool closeConfirmed() const override;
    void setStopRequested(bool requested) override;
    int videosMade() const override { return m_videosMade; }
    void setVideosMade(int count) override { m_videosMade = count; }
    void setClockRunning(bool running) override;
    void setRunLocked(bool locked) override;
    void setStopVisible(bool visible) override;
    void setOutputSize(const QString &size) override;
    void selectMainVideo(int position) override;
    void clearCompress() override;
    ZoomRect &zoomRect() override { return m_zoomRect; }

private:
    void watchClose();

    FMovarin &m_form;
    RunDriver m_driver;
    RunOptions m_options;
    int m_videosMade = 0;
    QString m_elapsedTag = QStringLiteral("0"); // Timer2's tag: seconds counted across runs
    ZoomRect m_zoomRect;
    QTimer m_closeWatch;
};

// Makes the Do button of form run videos.
void installVideoRun(FMovarin &form);
