#include "windowautomation/waitabletimer.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(WaitableTimer, EventsRunDuringTheWaitWithoutEndingItEarly)
{
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    QElapsedTimer elapsed;
    elapsed.start();
    clsWaitableTimer().WAIT(500);
    const qint64 waited = elapsed.elapsed();
    EXPECT_GE(waited, 500);
    // About 25 ticks fit in the wait; a wait that ran no events would see none.
    EXPECT_GE(ticks, 10);
}

TEST(WaitableTimer, NothingToWaitForReturnsAfterRunningPendingEvents)
{
    for (const int ms : { 0, -5 }) {
        SCOPED_TRACE(ms);
        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        clsWaitableTimer().WAIT(ms);
        EXPECT_TRUE(ran);
    }
}

} // namespace
