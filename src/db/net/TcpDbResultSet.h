#pragma once

#include "TcpHandle.h"

#include "db/client/DbClient.h"

#include <QCoreApplication>
#include <QList>
#include <QVariantList>

namespace korvex {

// A server-side query result reached over a korvexd connection.
class TcpDbResultSet final : public DbResultSet {
    Q_DECLARE_TR_FUNCTIONS(TcpDbResultSet)

public:
    // rowBatch > 0: rows are read that many at a time ("rows"), next and column then
    // answer from them; 0: each next and column is a request of its own.
    TcpDbResultSet(std::shared_ptr<TcpConnection> connection, qint64 handle, int rowBatch);
    Q_DISABLE_COPY_MOVE(TcpDbResultSet)

    void execute(const QVariantList& params) override;
    bool next() override;
    QVariant column(int oneBased) override;
    void close() override;

private:
    bool fetchBatch();

    TcpHandle m_handle;
    const int m_rowBatch;
    QList<QVariantList> m_batch;
    qsizetype m_current = -1; // in m_batch; -1 before the first next, size() after the last
    bool m_lastBatch = false;   // the server has no rows beyond m_batch
};

} // namespace korvex
