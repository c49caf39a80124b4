/*
 * Runs a set of sessions on a thread of their own. The constructor moves the loop onto its Thread,
 * so every queued call to it runs there. The accepting thread hands in work through adopt and
 * pushOut. Threads that ran requests hand answers in through deliver, which fills a mutex-guarded
 * inbox that takeDeliveries empties on the loop's thread. Every session id that leaves the loop,
 * whether its socket could not be taken, it finished or it was shut down, is reported once to the
 * Admission with ended.
 */
#include "NetworkLoop.h"

#include "Admission.h"
#include "ClientSession.h"

#include "service/Service.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

// The loop's thread: its store connection, opened when it starts and closed when its
// event loop has ended.
class NetworkLoop::Thread final : public QThread {
public:
    explicit Thread(Service& service)
        : m_service(service)
    {
    }
    // A QThread must not be destroyed while it runs, so the destructor stops its event loop and
    // joins it.
    ~Thread() override
    {
        quit();
        wait();
    }
    Q_DISABLE_COPY_MOVE(Thread)

protected:
    void run() override
    {
        // The connection lives on run's stack, so it is opened on this thread before the event
        // loop starts and closed on it after exec returns.
        const std::unique_ptr<ThreadConnection> connection = m_service.connectThread();
        exec();
    }

private:
    Service& m_service;
};

NetworkLoop::NetworkLoop(int number, const SessionShared& shared)
    : m_number(number)
    , m_shared(shared)
    , m_thread(std::make_unique<Thread>(shared.service))
{
    m_thread->setObjectName(u"korvexd-net%1"_s.arg(number));
    // Moved before start, so even the first queued call runs on the new thread.
    moveToThread(m_thread.get());
    m_thread->start();
}

NetworkLoop::~NetworkLoop() = default;

void NetworkLoop::adopt(quint64 id, qintptr descriptor)
{
    // Queued, so the socket and the session are made on this loop's thread and not on the
    // caller's.
    QMetaObject::invokeMethod(this, [this, id, descriptor] { startSession(id, descriptor); }, Qt::QueuedConnection);
}

void NetworkLoop::startSession(quint64 id, qintptr descriptor)
{
    std::unique_ptr<QTcpSocket> socket;
    if (m_shared.tls) {
        auto tls = std::make_unique<QSslSocket>();
        tls->setSslConfiguration(*m_shared.tls);
        socket = std::move(tls);
    } else {
        socket = std::make_unique<QTcpSocket>();
    }
    // If this fails, no socket owns the descriptor, so it is closed here by hand and the session's
    // place in the admission is given back.
    if (!socket->setSocketDescriptor(descriptor)) {
        m_shared.log(u"cannot take connection %1: %2"_s.arg(id).arg(socket->errorString()));
        ::close(int(descriptor));
        m_shared.admission.ended(id);
        return;
    }
    auto session = std::make_unique<ClientSession>(id, std::move(socket), m_shared, *this);
    connect(session.get(), &ClientSession::finished, this, &NetworkLoop::sessionFinished);
    m_sessions.emplace(id, std::move(session));
}

void NetworkLoop::pushOut(quint64 id)
{
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            // The session may have ended before this queued call runs; then the push-out has
            // nothing to do.
            if (const auto it = m_sessions.find(id); it != m_sessions.end())
                it->second->pushOut();
        },
        Qt::QueuedConnection);
}

// The session emits finished from its own handlers, so it goes once they have returned.
void NetworkLoop::sessionFinished(quint64 id)
{
    const auto it = m_sessions.find(id);
    if (it == m_sessions.end())
        return;
    // release hands the session to deleteLater, so erasing the map entry does not destroy it while
    // its own handler that emitted finished is still on the stack.
    it->second.release()->deleteLater();
    m_sessions.erase(it);
    m_shared.admission.ended(id);
}

void NetworkLoop::deliver(Delivery delivery)
{
    bool first = false;
    {
        const std::lock_guard lock(m_inboxMutex);
        if (m_closed)
            return; // the delivery goes with this call, on the calling thread
        first = m_inbox.empty();
        m_inbox.push_back(std::move(delivery));
    }
    // One wake-up for the answers that arrive before the loop takes them.
    if (first)
        QMetaObject::invokeMethod(this, &NetworkLoop::takeDeliveries, Qt::QueuedConnection);
}

void NetworkLoop::takeDeliveries()
{
    std::vector<Delivery> arrived;
    {
        const std::lock_guard lock(m_inboxMutex);
        // The swap keeps the lock short: answered runs without it, so a worker calling deliver
        // meanwhile is not held up.
        arrived.swap(m_inbox);
    }
    for (Delivery& delivery : arrived) {
        if (const auto it = m_sessions.find(delivery.sessionId); it != m_sessions.end())
            it->second->answered(delivery.served, std::move(delivery.dispatcher));
        // else the session has ended: the dispatcher goes here
    }
}

void NetworkLoop::shutDown(const QString& reason)
{
    // A second call, or a call after the thread has ended, does nothing.
    if (!m_thread->isRunning())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, reason] {
            // Answers still in the inbox are destroyed with this vector on the loop's thread, and
            // their dispatchers with them.
            std::vector<Delivery> undelivered;
            {
                const std::lock_guard lock(m_inboxMutex);
                // Set under the inbox lock, so any deliver that takes the lock after this sees the
                // loop closed and keeps its delivery.
                m_closed = true;
                undelivered.swap(m_inbox);
            }
            // The map is emptied before the sessions are shut down, so a finished signal raised
            // meanwhile finds no entry in sessionFinished and the admission hears ended only once
            // for each id.
            auto sessions = std::exchange(m_sessions, {});
            for (auto& [id, session] : sessions) {
                session->shutDown(reason);
                session.reset();
                m_shared.admission.ended(id);
            }
        },
        Qt::BlockingQueuedConnection);
    // Only after the blocking call has returned with every session gone is the event loop stopped;
    // wait then returns once run has closed the thread's store connection.
    m_thread->quit();
    m_thread->wait();
}

} // namespace korvexd
