#pragma once

#include "FakeDbServer.h"
#include "db/client/DbClient.h"

namespace korvex::test {

// A result set on a FakeDbServer: execute() takes the rows the server's script gives for
// the class, query and parameters; column(n) of a missing row or column is null.
class FakeDbResultSet final : public DbResultSet {
public:
    FakeDbResultSet(FakeDbServer& server, QString className, QString query);
    // One dropped while open is closed, as the real client does.
    ~FakeDbResultSet() override;
    Q_DISABLE_COPY_MOVE(FakeDbResultSet)

    void execute(const QVariantList& params) override;
    bool next() override;
    QVariant column(int oneBased) override;
    void close() override;

private:
    QString name() const;

    FakeDbServer& m_server;
    QString m_className;
    QString m_query;
    QList<QVariantList> m_rows;
    int m_row = -1;
    bool m_open = true;
};

} // namespace korvex::test
