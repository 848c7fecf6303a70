#include "pump.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTime>
#include <QTimer>

namespace {

// How long WaitSeconds lets the event loop sleep between two looks at the clock.
constexpr int LOOK_INTERVAL_MS = 20;

std::function<double()> g_clock;

} // namespace

void pumpEvents()
{
    QCoreApplication::processEvents();
}

void waitMilliseconds(int ms)
{
    if (ms <= 0 || !QCoreApplication::instance()) {
        pumpEvents();
        if (ms > 0)
            QThread::msleep(static_cast<unsigned long>(ms));
        return;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    // A loop started after the application was told to quit returns at once; sleep the rest
    // so that callers polling in a loop do not spin.
    const qint64 left = ms - elapsed.elapsed();
    if (left > 0)
        QThread::msleep(static_cast<unsigned long>(left));
}

double timeOfDay()
{
    if (g_clock)
        return g_clock();
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

void setTimeOfDayClock(std::function<double()> clock)
{
    g_clock = std::move(clock);
}

void WaitSeconds(double seconds)
{
    const double start = timeOfDay();
    for (;;) {
        const double now = timeOfDay();
        if (now - start > seconds)
            return;
        const double leftMs = (start + seconds - now) * 1000.0;
        waitMilliseconds(std::clamp(static_cast<int>(std::ceil(leftMs)), 1, LOOK_INTERVAL_MS));
        if (timeOfDay() < start)
            return;
    }
}
