#pragma once

#include "FakeDbServer.h"
#include "db/client/DbClient.h"

namespace korvex::test {

// A server object on a FakeDbServer. A stored object (opened by id) reads and writes
// the server's stored properties; a new one keeps its own. Every operation logs.
class FakeDbObject final : public DbObject {
public:
    FakeDbObject(FakeDbServer& server, QString className, QString id);
    // One dropped while open is closed, as the real client does.
    ~FakeDbObject() override;
    Q_DISABLE_COPY_MOVE(FakeDbObject)

    QVariant property(const QString& name) override;
    void setProperty(const QString& name, const QVariant& value) override;
    QVariant call(const QString& method, const QVariantList& args = {}) override;
    void save() override;
    void close() override;

private:
    QVariantMap& properties();

    FakeDbServer& m_server;
    QString m_className;
    QString m_id;
    QVariantMap m_own;
    bool m_open = true;
};

} // namespace korvex::test
