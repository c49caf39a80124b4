#include "WorkerPool.h"

#include <pthread.h>

#include <algorithm>
#include <string>

namespace korvexd {

WorkerPool::WorkerPool(int threads)
{
    const int count = std::max(1, threads);
    m_threads.reserve(size_t(count));
    // Plain threads, not QThreads: a store may keep a database connection per thread
    // and close it in the thread's thread-local destructors, which run after a QThread
    // has reported itself finished; only joining waits for them.
    for (int i = 0; i < count; ++i) {
        m_threads.emplace_back([this] { work(); });
        const std::string name = "korvexd-work" + std::to_string(i + 1);
        ::pthread_setname_np(m_threads.back().native_handle(), name.c_str());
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
    for (std::thread& thread : m_threads)
        thread.join();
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
