#include "WorkerPool.h"

#include "NetworkLoop.h"

#include "service/Service.h"

#include <pthread.h>

#include <algorithm>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

namespace {

// Runs the job on this thread and sends answer and dispatcher back to its session.
void runJob(RequestJob job)
{
    ServedAnswer served;
    try {
        served = job.dispatcher->serve(job.request);
    } catch (...) { // memory ran out framing the answer: the session must still get one
        served = serveAnswer(job.request.op, korvex::protocol::Answer::error(InternalError, u"Interner Serverfehler"_s));
    }
    job.loop->deliver(Delivery{job.sessionId, std::move(served), std::move(job.dispatcher)});
}

} // namespace

WorkerPool::WorkerPool(const char* name, int threads, int maxWaiting, Service& service)
    : m_service(service)
    , m_maxWaiting(maxWaiting)
{
    const int count = std::max(1, threads);
    m_alive = count;
    m_idle.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        m_waiters.push_back(std::make_unique<Waiter>());
    for (int i = 0; i < count; ++i) {
        m_threads.emplace_back([this, waiter = m_waiters[size_t(i)].get()] { work(*waiter); });
        const std::string threadName = name + std::to_string(i + 1);
        ::pthread_setname_np(m_threads.back().native_handle(), threadName.c_str());
    }
}

WorkerPool::~WorkerPool()
{
    close();
    waitUntil(QDeadlineTimer(QDeadlineTimer::Forever));
}

int WorkerPool::waitingCount()
{
    const std::lock_guard lock(m_mutex);
    return int(m_jobs.size());
}

WorkerPool::Posted WorkerPool::post(RequestJob& job)
{
    Waiter* waking = nullptr;
    {
        const std::lock_guard lock(m_mutex);
        if (m_closed)
            return Posted::Closed;
        const int threads = int(m_threads.size());
        if (m_maxWaiting >= 0 && m_running + int(m_jobs.size()) >= threads + m_maxWaiting)
            return Posted::Full;
        m_jobs.push_back(std::move(job));
        // The thread that went idle last: its caches (and its store connection's) are the
        // warmest, and an idle server keeps serving from one thread.
        if (!m_idle.empty()) {
            waking = m_idle.back();
            m_idle.pop_back();
            waking->woken = true;
        }
    }
    if (waking)
        waking->wake.notify_one(); // the waiter is the pool's: safe even if its thread has gone on
    return Posted::Queued;
}

void WorkerPool::close()
{
    std::deque<RequestJob> dropped;
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        dropped.swap(m_jobs);
        for (Waiter* waiter : m_idle) {
            waiter->woken = true;
            waiter->wake.notify_one();
        }
        m_idle.clear();
    }
    // Outside the lock: a dropped job's dispatcher may take a while to go.
}

bool WorkerPool::waitUntil(QDeadlineTimer deadline)
{
    {
        std::unique_lock lock(m_mutex);
        while (m_alive > 0) {
            if (deadline.isForever()) {
                m_threadEnded.wait(lock);
            } else if (m_threadEnded.wait_for(lock, std::chrono::milliseconds(deadline.remainingTime()))
                       == std::cv_status::timeout) {
                if (deadline.hasExpired())
                    return m_alive == 0;
            }
        }
    }
    for (std::thread& thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
    return true;
}

void WorkerPool::work(Waiter& self)
{
    {
        // The thread's own store connection, closed here when the thread is done.
        const std::unique_ptr<ThreadConnection> connection = m_service.connectThread();
        serve(self);
    }
    const std::lock_guard lock(m_mutex);
    --m_alive;
    m_threadEnded.notify_all(); // under the lock: the pool may go as soon as it is released
}

void WorkerPool::serve(Waiter& self)
{
    for (;;) {
        RequestJob job;
        {
            std::unique_lock lock(m_mutex);
            while (!m_closed && m_jobs.empty()) {
                self.woken = false;
                m_idle.push_back(&self);
                self.wake.wait(lock, [&self] { return self.woken; });
            }
            if (m_closed)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            ++m_running;
        }
        runJob(std::move(job)); // the job and what it held go here, on this thread
        const std::lock_guard lock(m_mutex);
        --m_running;
    }
}

} // namespace korvexd
