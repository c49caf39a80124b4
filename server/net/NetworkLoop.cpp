#include "NetworkLoop.h"

#include "ClientSession.h"

#include <QTcpSocket>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

NetworkLoop::NetworkLoop(int number, MakeSession makeSession)
    : m_makeSession(std::move(makeSession))
{
    m_thread.setObjectName(u"korvexd-net%1"_s.arg(number));
    moveToThread(&m_thread);
    m_thread.start();
}

NetworkLoop::~NetworkLoop()
{
    m_thread.quit();
    m_thread.wait();
}

void NetworkLoop::adopt(quint64 id, QTcpSocket* socket)
{
    socket->moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        this,
        [this, id, socket] {
            ClientSession* session = m_makeSession(id, socket, this);
            m_sessions.emplace(id, session);
            connect(session, &ClientSession::finished, this, [this](quint64 ended) {
                const auto it = m_sessions.find(ended);
                if (it == m_sessions.end())
                    return;
                it->second->deleteLater();
                m_sessions.erase(it);
            });
        },
        Qt::QueuedConnection);
}

void NetworkLoop::deliver(quint64 id, ServedAnswer served)
{
    QMetaObject::invokeMethod(
        this,
        [this, id, served = std::move(served)] {
            const auto it = m_sessions.find(id);
            if (it != m_sessions.end())
                it->second->answered(served);
        },
        Qt::QueuedConnection);
}

void NetworkLoop::shutDown(const QString& reason)
{
    QMetaObject::invokeMethod(
        this,
        [this, reason] {
            auto sessions = std::exchange(m_sessions, {});
            for (auto& [id, session] : sessions) {
                session->shutDown(reason);
                delete session;
            }
        },
        Qt::BlockingQueuedConnection);
}

} // namespace korvexd
