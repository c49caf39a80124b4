#pragma once

#include "StoreUnderTest.h"

#include "service/Service.h"
#include "store/StoreRecords.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace korvexd {
class StoreWriter;
}

namespace korvexd::test {

// A service on a fresh test database (an SQLite file, or a PostgreSQL database: see
// StoreUnderTest.h) holding a small, exactly known company (see ServiceFixture.cpp for
// every row), with one session already signed on as DEM and set to company 1.
// Passwords are hashed at the minimum cost, to keep the tests fast.
class ServiceFixture final {
public:
    ServiceFixture();
    ~ServiceFixture();
    Q_DISABLE_COPY_MOVE(ServiceFixture)

    bool ok() const { return m_service != nullptr; }
    // The database as korvexd's --db takes it: a file path or a postgresql:// URL.
    QString database() const { return m_database; }
    Service& service() { return *m_service; }
    ServiceSession& session() { return *m_session; }
    // A session signed on as DEM (company 1, password "demo").
    std::unique_ptr<ServiceSession> newSession();
    // A session that has not signed on.
    std::unique_ptr<ServiceSession> anonymousSession();
    static void signOn(ServiceSession& session);

    // Runs Xecute on a fresh KX.Windows object of the given session (default: session()).
    QString xecute(const QString& line);
    QString xecute(ServiceSession& session, const QString& line);
    QVariant callFilter(const QString& method, const QVariantList& args);
    // All rows of a class query, each row's columns 1..columns.
    QList<QVariantList> query(const QString& className, const QString& queryName, const QVariantList& params, int columns);

private:
    QTemporaryDir m_dir;
    QString m_database;
    std::unique_ptr<Service> m_service;
    std::unique_ptr<ServiceSession> m_session;
};

// The number of the ServiceError that work throws, 0 when it throws none.
int errorNumber(const std::function<void()>& work);

// Fills the fixture company into a store.
void writeFixture(StoreWriter& writer);

// DEM of the fixture, now: who the store tests' writes are recorded for.
ChangeAuthor fixtureAuthor();

} // namespace korvexd::test
