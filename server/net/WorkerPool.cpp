#include "WorkerPool.h"

#include "service/Service.h"

#include <pthread.h>

#include <algorithm>
#include <string>

namespace korvexd {

WorkerPool::WorkerPool(int threads, Service& service)
    : m_service(service)
{
    const int count = std::max(1, threads);
    m_idle.reserve(size_t(count));
    m_threads.reserve(size_t(count));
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
    Waiter* waking = nullptr;
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping)
            return false;
        m_jobs.push_back(std::move(job));
        // The worker that went idle last: its caches (and its store connection's) are
        // the warmest, and an idle server keeps serving from one thread.
        if (!m_idle.empty()) {
            waking = m_idle.back();
            m_idle.pop_back();
            waking->woken = true;
        }
    }
    if (waking)
        waking->wake.notify_one();
    return true;
}

void WorkerPool::stop()
{
    std::deque<Job> dropped;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_jobs);
        for (Waiter* waiter : m_idle) {
            waiter->woken = true;
            waiter->wake.notify_one();
        }
        m_idle.clear();
    }
    dropped.clear(); // outside the lock: a job's state may take a while to go
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
}

void WorkerPool::work()
{
    // The thread's own store connection, closed when the thread is done.
    const std::unique_ptr<ThreadConnection> connection = m_service.connectThread();
    Waiter self;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            while (!m_stopping && m_jobs.empty()) {
                self.woken = false;
                m_idle.push_back(&self);
                self.wake.wait(lock, [&self] { return self.woken; });
            }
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
