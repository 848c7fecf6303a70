#include "platform/jobpool.h"

#include <algorithm>
#include <atomic>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include "support/processcpu.h"

namespace {

// Work runs beside the owning thread, no more at once than asked; the owning thread learns of
// each end on its own thread and keeps running its events, without spinning, while it waits.
TEST(JobPool, RunsWorkBesideTheEventThreadAndReportsEndsThere)
{
    constexpr int JOBS = 6;
    std::atomic<int> runningNow = 0;
    std::atomic<int> mostAtOnce = 0;
    std::atomic<int> onOwningThread = 0;
    QThread *const owner = QThread::currentThread();
    int ends = 0;
    int endsOnOwner = 0;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    const double cpuBefore = processCpuSeconds();
    {
        JobPool pool(2);
        for (int k = 0; k < JOBS; ++k) {
            pool.start(
                [&] {
                    const int now = ++runningNow;
                    mostAtOnce = std::max(mostAtOnce.load(), now);
                    onOwningThread += QThread::currentThread() == owner;
                    QThread::msleep(80);
                    --runningNow;
                },
                [&] {
                    ++ends;
                    endsOnOwner += QThread::currentThread() == owner;
                });
        }
        EXPECT_EQ(pool.running(), JOBS);
        while (pool.running() > 0) {
            const int before = ends;
            pool.waitForAnEnd();
            EXPECT_GT(ends, before);
        }
        pool.waitForAnEnd(); // nothing running: returns at once
    }
    EXPECT_EQ(ends, JOBS);
    EXPECT_EQ(endsOnOwner, JOBS);
    EXPECT_EQ(onOwningThread, 0);
    EXPECT_EQ(mostAtOnce, 2);
    // Three rounds of 80 ms: the ticker ran meanwhile, and the waiting thread slept.
    EXPECT_GE(ticks, 5);
    EXPECT_LT(processCpuSeconds() - cpuBefore, 0.15);
}

// Leaving the pool (a close in the middle of a video) waits for the work that runs, starts no
// work that waits for a thread, and reports no end afterwards to state that may be gone.
TEST(JobPool, DestructionWaitsForRunningWorkOnlyAndDropsTheEnds)
{
    std::atomic<bool> runningDone = false;
    std::atomic<bool> waitingStarted = false;
    bool endReported = false;
    {
        JobPool pool(1);
        pool.start(
            [&] {
                QThread::msleep(100);
                runningDone = true;
            },
            [&] { endReported = true; });
        pool.start([&] { waitingStarted = true; }, [&] { endReported = true; });
    }
    EXPECT_TRUE(runningDone);
    EXPECT_FALSE(waitingStarted);
    QCoreApplication::processEvents();
    EXPECT_FALSE(endReported);
}

} // namespace
