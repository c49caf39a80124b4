/*
 * Hosts a KorvexServer on its own QThread, so the test's thread can make blocking client calls. A
 * context object lives in that thread. The server is created, queried, stopped and deleted through
 * blocking queued calls on that object, so the server is touched only from its own thread while
 * the caller waits. Log lines come in through the sink, possibly from other threads, into a list
 * guarded by a mutex.
 */
#include "ServerThread.h"

#include "net/KorvexServer.h"

#include <QDeadlineTimer>

namespace korvex::test {

ServerThread::ServerThread(korvexd::Service& service, const korvexd::ServerLimits& limits,
                           const std::optional<QSslConfiguration>& tls)
{
    // The thread must already be running, or the blocking queued call below would never be served
    // and would hang.
    m_thread.start();
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    // The server may call this sink from its own threads, hence the mutex.
    const korvexd::LogSink sink = [this](const QString& line) {
        const QMutexLocker lock(&m_logMutex);
        m_log.append(line);
    };
    // The call blocks until done, so capturing service, limits and tls by reference stays valid.
    // When listen fails, m_port stays 0.
    QMetaObject::invokeMethod(
        m_context,
        [&, sink] {
            m_server = new korvexd::KorvexServer(service, limits, sink);
            if (m_server->listen(QHostAddress::LocalHost, 0, tls))
                m_port = m_server->port();
        },
        Qt::BlockingQueuedConnection);
}

ServerThread::~ServerThread()
{
    // The server is deleted in its own thread first. Only then does the thread stop, and the
    // context object is deleted after the thread has ended.
    QMetaObject::invokeMethod(m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_context;
}

QString ServerThread::connectionString(const QString& nameSpace) const
{
    return QStringLiteral("cn_iptcp:127.0.0.1[%1]:%2").arg(m_port).arg(nameSpace);
}

int ServerThread::sessionCount()
{
    int count = 0;
    QMetaObject::invokeMethod(m_context, [&] { count = m_server->sessionCount(); }, Qt::BlockingQueuedConnection);
    return count;
}

int ServerThread::preHelloCount()
{
    int count = 0;
    QMetaObject::invokeMethod(m_context, [&] { count = m_server->preHelloCount(); }, Qt::BlockingQueuedConnection);
    return count;
}

int ServerThread::passwordChecksWaiting()
{
    int count = 0;
    QMetaObject::invokeMethod(m_context, [&] { count = m_server->passwordChecksWaiting(); }, Qt::BlockingQueuedConnection);
    return count;
}

bool ServerThread::stop()
{
    bool clean = false;
    QMetaObject::invokeMethod(m_context, [&] { clean = m_server->stop(); }, Qt::BlockingQueuedConnection);
    return clean;
}

qint64 ServerThread::memoryPeak()
{
    qint64 peak = 0;
    QMetaObject::invokeMethod(m_context, [&] { peak = m_server->memoryBudget().peak(); }, Qt::BlockingQueuedConnection);
    return peak;
}

QStringList ServerThread::log() const
{
    const QMutexLocker lock(&m_logMutex);
    return m_log;
}

bool ServerThread::waitForLog(const QString& text, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    // The do-while checks the log at least once, even with a timeout of 0. Each round scans a
    // fresh copy of the log, then sleeps 10 ms.
    do {
        for (const QString& line : log()) {
            if (line.contains(text))
                return true;
        }
        QThread::msleep(10);
    } while (!deadline.hasExpired());
    return false;
}

} // namespace korvex::test
