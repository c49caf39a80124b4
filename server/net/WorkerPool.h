#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace korvexd {

class Service;

// Threads that run the sessions' service calls, so that one session's slow call (a
// large search, a save, a sign-on's password check) does not hold up the others. Jobs
// start in the order they were posted; the network layer posts at most one job per
// session at a time, so the queue takes turns between sessions by itself. A job goes to
// the worker that went idle last, so a quiet server serves from one warm thread. Each
// worker holds its own store connection (Service::connectThread) from its start to its end.
class WorkerPool final {
public:
    using Job = std::function<void()>;

    WorkerPool(int threads, Service& service);
    ~WorkerPool(); // stop()
    Q_DISABLE_COPY_MOVE(WorkerPool)

    int threadCount() const { return int(m_threads.size()); }

    // Queues the job; false (and the job is dropped at once) once the pool has stopped.
    bool post(Job job);

    // Drops the jobs not yet started and waits until the running ones have finished and
    // the threads have ended, their store connections closed; afterwards no job runs any
    // more and post() refuses. The dropped jobs are destroyed on the calling thread, with
    // whatever they hold.
    void stop();

private:
    void work();

    // An idle worker, waiting to be woken for a job (or the stop).
    struct Waiter {
        std::condition_variable wake;
        bool woken = false; // guarded by m_mutex
    };

    Service& m_service;
    std::mutex m_mutex;
    std::deque<Job> m_jobs;
    std::vector<Waiter*> m_idle; // idle workers, the one idle longest first
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace korvexd
