#pragma once

#include "protocol/ErrorNumber.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <exception>
#include <memory>
#include <optional>

// The seam between korvexd's network layer (frames, sessions, handles, limits) and
// its business (classes, methods, queries, commands, store). Values are QVariant
// holding null, QString, qint64 or bool.
//
// Threads: Service::hasNamespace and openSession are called on the network threads, while
// requests of other sessions run. A ServiceSession and everything it hands out are used
// by one thread at a time (a session's requests run one after the other, each on
// whichever worker takes it or, for ServiceObject::callAtOnce, on the session's network
// thread, and they may be destroyed on that thread or on a worker), but different
// sessions run at the same time: whatever sessions share (the store, the password check
// and its failure counts, the log) must be thread-safe.
namespace korvexd {

// The wire's error numbers (protocol/ErrorNumber.h) by their bare names, as korvexd's
// code throws them in ServiceErrors.
using enum korvex::protocol::ErrorNumber;

// An error answered to the client as number + description (see docs/protocol.md).
class ServiceError : public std::exception {
public:
    ServiceError(int number, QString description)
        : m_number(number), m_description(std::move(description)), m_what(m_description.toUtf8())
    {
    }
    int number() const { return m_number; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    int m_number;
    QString m_description;
    QByteArray m_what;
};

class ServiceObject {
public:
    virtual ~ServiceObject() = default;
    virtual QVariant property(const QString& name) = 0;
    virtual void setProperty(const QString& name, const QVariant& value) = 0;
    virtual QVariant call(const QString& method, const QVariantList& args) = 0;
    virtual void save() = 0; // sys_save
    // The answer of call(method, args) when the object can give it at once from what it
    // holds, with neither the store nor any other wait; such a call is answered on the
    // session's network thread. nullopt: call() must run. Throws as call() would.
    virtual std::optional<QVariant> callAtOnce(const QString& method, const QVariantList& args);
    // Memory held now (charged to the server's memory budget).
    virtual qint64 heldBytes() const { return 0; }
};

inline std::optional<QVariant> ServiceObject::callAtOnce(const QString&, const QVariantList&)
{
    return std::nullopt;
}

class ServiceResultSet {
public:
    virtual ~ServiceResultSet() = default;
    virtual void execute(const QVariantList& params) = 0;
    virtual bool next() = 0;
    virtual QVariant column(int oneBased) = 0;
    // All columns of the current row, in order (NoCurrentRow as column() does).
    virtual QVariantList currentRow() = 0;
    // Up to max rows from the cursor on, as that many next() and currentRow() calls would
    // read them; fewer than max means the end was reached and the cursor stands past it,
    // otherwise on the last row answered.
    virtual QList<QVariantList> nextRows(qsizetype max);
    // Memory held for rows now (charged to the server's memory budget).
    virtual qint64 heldBytes() const { return 0; }
};

inline QList<QVariantList> ServiceResultSet::nextRows(qsizetype max)
{
    QList<QVariantList> rows;
    while (rows.size() < max && next())
        rows.append(currentRow());
    return rows;
}

// One per client connection: holds what commands set (company, branch, user), who
// signed on, and the running article search cursor. Destroyed when the connection ends.
class ServiceSession {
public:
    virtual ~ServiceSession() = default;
    // Checks the password on the server and signs the session on; the answer is the
    // identity by the names of docs/protocol.md. peerAddress is the client's address
    // (for slowing down guessing). Throws SignOnRefused, TooManyAttempts.
    virtual QVariantMap signOn(const QString& company, const QString& user, const QString& password,
                               const QString& peerAddress);
    // The code of the company's user with this password, "" when none.
    virtual QString userByPassword(const QString& company, const QString& password, const QString& peerAddress);
    virtual std::unique_ptr<ServiceObject> openObject(const QString& className, const QString& id) = 0;
    virtual std::unique_ptr<ServiceObject> newObject(const QString& className) = 0;
    virtual std::unique_ptr<ServiceResultSet> createResultSet(const QString& className, const QString& query) = 0;
};

// A service without users (a test stand-in) offers no sign-on.
inline QVariantMap ServiceSession::signOn(const QString&, const QString&, const QString&, const QString&)
{
    throw ServiceError(BadRequest, QStringLiteral("Ungültige Anfrage: dieser Dienst bietet keine Anmeldung"));
}

inline QString ServiceSession::userByPassword(const QString&, const QString&, const QString&)
{
    throw ServiceError(BadRequest, QStringLiteral("Ungültige Anfrage: dieser Dienst bietet keine Anmeldung"));
}

class Service {
public:
    virtual ~Service() = default;
    virtual bool hasNamespace(const QString& name) const = 0;
    virtual std::unique_ptr<ServiceSession> openSession(const QString& nameSpace) = 0;
};

} // namespace korvexd
