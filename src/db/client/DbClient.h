#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

// The database client as the windows and the session use it: a factory that connects
// and hands out server objects and result sets. Values are QVariant holding null,
// QString, qint64 or bool. Every operation may throw korvex::KorvexError. An object or
// result set dropped while open is closed on the way ("sys_close", errors ignored), so
// its owner's scope decides how long the server keeps it.
namespace korvex {

class DbObject {
public:
    virtual ~DbObject() = default;
    virtual QVariant property(const QString& name) = 0;
    virtual void setProperty(const QString& name, const QVariant& value) = 0;
    // Calls a server method with its arguments in order and returns its result.
    virtual QVariant call(const QString& method, const QVariantList& args = {}) = 0;
    virtual void save() = 0;  // "sys_save"
    virtual void close() = 0; // "sys_close": releases the server-side instance
};

class DbResultSet {
public:
    virtual ~DbResultSet() = default;
    virtual void execute(const QVariantList& params) = 0;
    // Moves to the next row; the first call moves to the first row. False past the end.
    virtual bool next() = 0;
    virtual QVariant column(int oneBased) = 0;
    virtual void close() = 0; // "sys_close"
};

class DbFactory {
public:
    virtual ~DbFactory() = default;
    // Connection string "cn_iptcp:host[port]:namespace". True when connected.
    virtual bool connect(const QString& connectionString) = 0;
    virtual void disconnect() = 0;
    virtual bool isConnected() = 0;
    virtual std::unique_ptr<DbObject> openObject(const QString& className, const QString& id) = 0;
    virtual std::unique_ptr<DbObject> newObject(const QString& className) = 0;
    virtual std::unique_ptr<DbResultSet> createResultSet(const QString& className, const QString& query) = 0;
    // Signs the server session on; the server checks the password and keeps it. Returns
    // the identity by the names of docs/protocol.md ("name", "personnelNumber", ...,
    // "active"); a wrong password or unknown user raises protocol::SignOnRefused
    // (protocol/ErrorNumber.h).
    virtual QVariantMap signOn(const QString& company, const QString& user, const QString& password) = 0;
    // The code (7-bit form) of the user of the company with this password; empty when none.
    virtual QString userByPassword(const QString& company, const QString& password) = 0;
};

// Makes a fresh factory; the session makes one for every connection attempt.
using DbFactoryMaker = std::function<std::unique_ptr<DbFactory>()>;

} // namespace korvex
