#pragma once

#include "TcpHandle.h"

#include "db/client/DbClient.h"

namespace korvex {

// A server object (stored or new) reached over a korvexd connection.
class TcpDbObject final : public DbObject {
public:
    TcpDbObject(std::shared_ptr<TcpConnection> connection, qint64 handle);
    Q_DISABLE_COPY_MOVE(TcpDbObject)

    QVariant property(const QString& name) override;
    void setProperty(const QString& name, const QVariant& value) override;
    QVariant call(const QString& method, const QVariantList& args = {}) override;
    void save() override;
    void close() override;

private:
    TcpHandle m_handle;
};

} // namespace korvex
