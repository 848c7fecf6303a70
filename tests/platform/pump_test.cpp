#include "platform/pump.h"

#include <cmath>

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include "support/processcpu.h"

namespace {

// A clock that starts at a chosen time of day and runs with the real one, wrapping at midnight.
class FakeClock
{
public:
    explicit FakeClock(double startSeconds)
        : m_start(startSeconds)
    {
        m_elapsed.start();
        setTimeOfDayClock([this] { return std::fmod(m_start + seconds(), 86400.0); });
    }
    ~FakeClock() { setTimeOfDayClock({}); }
    double seconds() const { return m_elapsed.nsecsElapsed() / 1e9; }

private:
    double m_start;
    QElapsedTimer m_elapsed;
};

TEST(WaitMilliseconds, RunsEventsMeanwhileWithoutSpinning)
{
    bool fired = false;
    QTimer::singleShot(20, [&] { fired = true; });
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = processCpuSeconds();
    waitMilliseconds(300);
    const double cpu = processCpuSeconds() - cpuBefore;
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_TRUE(fired);
    // A busy loop would burn about as much CPU as it waits.
    EXPECT_LT(cpu, 0.1);
}

TEST(WaitSeconds, ReturnsNoEarlierThanAskedWhateverTheStartingFraction)
{
    for (const double start : { 46800.0, 46800.7, 46800.999 }) {
        SCOPED_TRACE(start);
        FakeClock clock(start);
        WaitSeconds(0.5);
        EXPECT_GT(clock.seconds(), 0.5);
        EXPECT_LT(clock.seconds(), 1.5);
    }
}

TEST(WaitSeconds, EndsAtMidnight)
{
    FakeClock clock(86399.5);
    WaitSeconds(2);
    EXPECT_GE(clock.seconds(), 0.5);
    EXPECT_LT(clock.seconds(), 1.5);
}

TEST(WaitSeconds, NegativeReturnsAtOnceWithoutRunningEvents)
{
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    QElapsedTimer timer;
    timer.start();
    WaitSeconds(-1);
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_FALSE(ran);
    pumpEvents();
    EXPECT_TRUE(ran);
}

TEST(WaitSeconds, ZeroReturnsOnceTheClockMovesOnAndRunsEvents)
{
    // The clock stands still until an event has run, so the wait must let events run to end;
    // with the real clock a tick between the first two reads ends it before any event.
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    setTimeOfDayClock([&] { return ran ? 46800.001 : 46800.0; });
    QElapsedTimer timer;
    timer.start();
    WaitSeconds(0);
    setTimeOfDayClock({});
    // Far below a second even on a loaded machine; a wait that missed the clock would hang.
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_TRUE(ran);
}

TEST(WaitSeconds, LetsTheEventLoopSleep)
{
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(100);
    const double cpuBefore = processCpuSeconds();
    // The wait is measured by the time of day, which the system may slew against the monotonic
    // clock by a few milliseconds a second.
    const double dayBefore = timeOfDay();
    WaitSeconds(1);
    const double cpu = processCpuSeconds() - cpuBefore;
    EXPECT_GT(timeOfDay() - dayBefore, 1.0);
    EXPECT_GE(ticks, 5);
    EXPECT_LT(cpu, 0.25);
}

} // namespace
