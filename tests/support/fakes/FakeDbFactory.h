#pragma once

#include "FakeDbServer.h"
#include "db/client/DbClient.h"

namespace korvex::test {

// A client factory on a FakeDbServer: connect() answers from the server's script and
// records the connection string; objects and result sets it hands out log to the server.
class FakeDbFactory final : public DbFactory {
public:
    explicit FakeDbFactory(FakeDbServer& server);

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

private:
    FakeDbServer& m_server;
    bool m_connected = false;
    std::function<bool()> m_stillWanted;
    QString m_lastError;
};

} // namespace korvex::test
