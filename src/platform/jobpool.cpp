#include "jobpool.h"

#include <algorithm>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

JobPool::JobPool(int threads)
{
    m_pool.setMaxThreadCount(std::max(threads, 1));
}

JobPool::~JobPool()
{
    // Before m_receiver goes, whose destruction drops the ends still queued for it.
    m_pool.clear();
    m_pool.waitForDone();
}

void JobPool::start(std::function<void()> work, std::function<void()> ended)
{
    ++m_running;
    m_pool.start([this, work = std::move(work), ended = std::move(ended)]() mutable {
        work();
        // The queued call hands what work wrote over to the owning thread.
        QMetaObject::invokeMethod(
            &m_receiver,
            [this, ended = std::move(ended)] {
                --m_running;
                ++m_ends;
                ended();
            },
            Qt::QueuedConnection);
    });
}

void JobPool::waitForAnEnd()
{
    const int endsBefore = m_ends;
    // An end is a posted event, which wakes the sleeping event loop.
    while (m_ends == endsBefore && m_running > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

int coreCount()
{
    return std::max(QThread::idealThreadCount(), 1);
}
