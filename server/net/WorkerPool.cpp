#include "WorkerPool.h"

#include <QThread>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

WorkerPool::WorkerPool(int threads)
{
    const int count = std::max(1, threads);
    m_threads.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        // QThreads rather than bare threads: a store may keep a database connection per
        // thread, and Qt's database connections belong to the QThread that opened them.
        QThread* thread = QThread::create([this] { work(); });
        thread->setObjectName(u"korvexd worker %1"_s.arg(i + 1));
        thread->start();
        m_threads.push_back(thread);
    }
}

WorkerPool::~WorkerPool()
{
    stop();
}

bool WorkerPool::post(Job job)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping)
            return false;
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
    return true;
}

void WorkerPool::stop()
{
    std::deque<Job> dropped;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_jobs);
    }
    m_wake.notify_all();
    dropped.clear(); // outside the lock: a job's state may take a while to go
    for (QThread* thread : m_threads) {
        thread->wait();
        delete thread;
    }
    m_threads.clear();
}

void WorkerPool::work()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
        // The job and what it captured go here, on this thread, before the next one.
    }
}

} // namespace korvexd
