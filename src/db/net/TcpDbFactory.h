#pragma once

#include "TcpConnection.h"

#include "db/client/DbClient.h"
#include "protocol/Protocol.h"

#include <QCoreApplication>
#include <memory>

namespace korvex {

// The database client over TCP to korvexd. One connect = one connection = one server
// session; objects and result sets belong to the connection they were opened on and
// answer NotConnected once it has ended, even after a reconnect.
//
// connect() returns false when the server cannot be reached or is not a korvexd
// answering in time (lastError() says why), so the caller's retry loop can run; a
// server that answers but refuses the session (unknown namespace, other protocol
// version, too many sessions) raises its KorvexError, because retrying cannot help.
// Every other operation raises KorvexError: the server's error number and text, or
// NotConnected, Timeout, ConnectionLost or ProtocolViolation from the client itself.
class TcpDbFactory final : public DbFactory {
    Q_DECLARE_TR_FUNCTIONS(TcpDbFactory)

public:
    // Result sets read their rows rowBatch at a time with one "rows" request each (a
    // list of fewer rows costs one request); 0 reads them with "next" and "column" per
    // row (the baseline bench_filterlist measures the batches against).
    static constexpr int DefaultRowBatch = int(protocol::MaxRowsPerAnswer);
    explicit TcpDbFactory(const TcpTimeouts& timeouts = {}, const TcpTls& tls = {}, int rowBatch = DefaultRowBatch);
    ~TcpDbFactory() override;
    Q_DISABLE_COPY_MOVE(TcpDbFactory)

    bool connect(const QString& connectionString) override;
    void disconnect() override;
    bool isConnected() override;
    std::unique_ptr<DbObject> openObject(const QString& className, const QString& id) override;
    std::unique_ptr<DbObject> newObject(const QString& className) override;
    std::unique_ptr<DbResultSet> createResultSet(const QString& className, const QString& query) override;
    QVariantMap signOn(const QString& company, const QString& user, const QString& password) override;
    QString userByPassword(const QString& company, const QString& password) override;

    void setConnectWait(std::function<bool()> stillWanted) override { m_stillWanted = std::move(stillWanted); }
    QString lastError() const override { return m_lastError; }
    // Round trips on the current connection (0 without one).
    qint64 requestCount() const;

private:
    std::shared_ptr<TcpConnection> liveConnection();

    const TcpTimeouts m_timeouts;
    const TcpTls m_tls;
    const int m_rowBatch;
    std::shared_ptr<TcpConnection> m_connection;
    QString m_lastError;
    std::function<bool()> m_stillWanted;
};

} // namespace korvex
