#pragma once

#include <functional>

#include <QObject>
#include <QThreadPool>

// Runs pure work (pictures in memory, files of its own; no widgets, no events, nothing of the
// window) on up to `threads` threads beside the program's one event thread. That thread hands the
// jobs out and learns of their ends through its events, so it keeps serving the window while it
// waits. The owning thread needs a Qt event loop (a QCoreApplication).
class JobPool
{
public:
    explicit JobPool(int threads);
    // Drops the jobs that have not started and waits until the running ones have ended; ends
    // that have not been reported are dropped.
    ~JobPool();
    JobPool(const JobPool &) = delete;
    JobPool &operator=(const JobPool &) = delete;

    // Runs work on a pool thread, then ended on the owning thread, whenever its events next run.
    void start(std::function<void()> work, std::function<void()> ended);
    // Jobs started whose `ended` has not run yet.
    int running() const { return m_running; }
    int threads() const { return m_pool.maxThreadCount(); }
    // Lets events run until an `ended` has run since the call began; returns at once when no job
    // is running.
    void waitForAnEnd();

private:
    QThreadPool m_pool;
    QObject m_receiver; // lives on the owning thread, where the ends are delivered
    int m_running = 0;
    int m_ends = 0;
};

// The number of pool threads to use: every core, at least one.
int coreCount();
