#pragma once

#include "TcpHandle.h"

#include "db/client/DbClient.h"

namespace korvex {

// A server-side query result reached over a korvexd connection.
class TcpDbResultSet final : public DbResultSet {
public:
    TcpDbResultSet(std::shared_ptr<TcpConnection> connection, qint64 handle);
    Q_DISABLE_COPY_MOVE(TcpDbResultSet)

    void execute(const QVariantList& params) override;
    bool next() override;
    QVariant column(int oneBased) override;
    void close() override;

private:
    TcpHandle m_handle;
};

} // namespace korvex
