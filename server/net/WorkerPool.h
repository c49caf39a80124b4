#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

class QThread;

namespace korvexd {

// Threads that run the sessions' service calls, so that one session's slow call (a
// large search, a save, a sign-on's password check) does not hold up the others. Jobs
// start in the order they were posted; the network layer posts at most one job per
// session at a time, so the queue takes turns between sessions by itself.
class WorkerPool final {
public:
    using Job = std::function<void()>;

    explicit WorkerPool(int threads);
    ~WorkerPool(); // stop()
    Q_DISABLE_COPY_MOVE(WorkerPool)

    int threadCount() const { return int(m_threads.size()); }

    // Queues the job; false (and the job is dropped at once) once the pool has stopped.
    bool post(Job job);

    // Drops the jobs not yet started and waits until the running ones have finished;
    // afterwards no job runs any more and post() refuses. The dropped jobs are destroyed
    // on the calling thread, with whatever they hold.
    void stop();

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::vector<QThread*> m_threads;
};

} // namespace korvexd
