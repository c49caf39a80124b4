#pragma once

#include "RequestDispatcher.h"

#include "protocol/Request.h"

#include <QDeadlineTimer>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace korvexd {

class NetworkLoop;
class Service;

// A request that runs away from its session's network thread, with all it needs: the
// session's dispatcher, handed over for as long as it runs, and where the answer goes.
struct RequestJob {
    NetworkLoop* loop = nullptr;
    quint64 sessionId = 0;
    std::unique_ptr<RequestDispatcher> dispatcher;
    korvex::protocol::Request request;
};

// Threads that run requests away from the network threads: the workers (slow requests)
// and the password checks' lane. Jobs start in the order they were posted; a session
// posts at most one at a time, so the queue takes turns between sessions by itself. A
// job goes to the thread that went idle last, so a quiet server serves from one warm
// thread. Each thread holds its own store connection (Service::connectThread) from its
// start to its end. A finished job's answer and dispatcher go back to the session's loop
// (NetworkLoop::deliver).
class WorkerPool final {
public:
    // name: of the threads, numbered from 1 ("korvexd-work1"); maxWaiting: jobs that may
    // wait for a thread beyond those running; -1: no limit.
    WorkerPool(const char* name, int threads, int maxWaiting, Service& service);
    ~WorkerPool(); // close(), then waits for the running jobs without a time limit
    Q_DISABLE_COPY_MOVE(WorkerPool)

    int threadCount() const { return int(m_threads.size()); }
    // Jobs queued and not taken by a thread yet.
    int waitingCount();

    enum class Posted { Queued, Full, Closed };
    // Queues the job unless the pool is full or closed; then the job is left as it was.
    Posted post(RequestJob& job);

    // Lets no job in any more and drops those not started yet (their dispatchers go here,
    // on the calling thread); the threads end once their running jobs have finished.
    void close();
    // After close(): waits until every thread has ended, at most until deadline. True when
    // they have; false when jobs still run (they finish later, and the destructor waits).
    bool waitUntil(QDeadlineTimer deadline);

private:
    // An idle thread's wake-up, one per thread, owned here: a waker may still notify it
    // after the thread has been woken and gone on.
    struct Waiter {
        std::condition_variable wake;
        bool woken = false; // guarded by m_mutex
    };

    void work(Waiter& self);
    void serve(Waiter& self);

    Service& m_service;
    const int m_maxWaiting;
    std::vector<std::unique_ptr<Waiter>> m_waiters;
    std::mutex m_mutex; // guards everything below
    std::condition_variable m_threadEnded;
    std::deque<RequestJob> m_jobs;
    std::vector<Waiter*> m_idle; // idle threads, the one idle longest first
    int m_running = 0;           // jobs taken by a thread and not finished
    int m_alive = 0;             // threads that have not ended
    bool m_closed = false;
    std::vector<std::thread> m_threads; // last: started once everything above is made
};

} // namespace korvexd
