#pragma once

#include "db/client/DbClient.h"
#include "db/core/KorvexError.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace korvex::test {

// The scripted server behind FakeDbFactory, FakeDbObject and FakeDbResultSet.
//
// Every client operation appends one line to `log` before it answers:
//   "connect <connection string>", "disconnect", "new <class>", "open <class> <id>",
//   "get <class>.<property>", "set <class>.<property>=<value>",
//   "call <class>.<method>(<arg>, <arg>)", "save <class> <id>", "close <class>",
//   "query <class>.<query>", "execute <class>.<query>(<param>, ...)", "next <class>.<query>",
//   "column <class>.<query> <n>", "close <class>.<query>", "signon <company> <user>",
//   "userbypassword <company> <password>".
// failWhen(prefix, error) makes the operations whose line starts with prefix throw.
//
// Answers: connect() takes the next of connectAnswers, then `reachable`. openObject
// finds objects added with addObject (else throws NotFound). Methods: onCall when set
// and it answers; else "Xecute" answers from `xecute` (command -> written text, "" when
// unknown) and methods named "...LogicalToODBC" (any case) give their argument back.
// Queries answer from onQuery when set and it answers, else the rows set with setRows.
// signon checks like korvexd against the KX.ParPersEdv object "<company>||<user>"
// ("passwort", "Aktiv") and loads its department and personnel base objects;
// userbypassword answers from usersByPassword.
class FakeDbServer {
public:
    enum : int { NotFound = 5001 };

    FakeDbServer() = default;
    Q_DISABLE_COPY_MOVE(FakeDbServer)

    // A maker for cacheapi::Platform: every call makes a new FakeDbFactory on this server.
    DbFactoryMaker maker();

    void addObject(const QString& className, const QString& id, const QVariantMap& properties);
    // The stored properties (saves write back here); null when missing.
    QVariantMap* object(const QString& className, const QString& id);
    void setRows(const QString& className, const QString& query, const QList<QVariantList>& rows);
    // times < 0: every matching operation fails; else only the next `times` ones.
    void failWhen(const QString& logPrefix, const KorvexError& error, int times = -1);

    // Log lines that start with prefix.
    QStringList lines(const QString& prefix) const;

    QList<bool> connectAnswers;
    bool reachable = true;
    QHash<QString, QString> xecute;
    QHash<QString, QString> usersByPassword; // password -> user code
    std::function<std::optional<QVariant>(const QString& className, const QString& method,
                                          const QVariantList& args)>
        onCall;
    std::function<std::optional<QList<QVariantList>>(const QString& className, const QString& query,
                                                     const QVariantList& params)>
        onQuery;

    QStringList log;
    int factoriesMade = 0;
    int openHandles = 0; // objects and result sets handed out and not closed

    // Used by the fakes.
    void record(const QString& line);
    bool nextConnectAnswer();
    QVariant answerCall(const QString& className, const QString& method, const QVariantList& args);
    QList<QVariantList> answerQuery(const QString& className, const QString& query, const QVariantList& params);
    QVariantMap answerSignOn(const QString& company, const QString& user, const QString& password);
    static QString joined(const QVariantList& values);

private:
    struct Failure {
        QString prefix;
        KorvexError error;
        int remaining;
    };
    QHash<QString, QVariantMap> m_objects;
    QHash<QString, QList<QVariantList>> m_rows;
    QList<Failure> m_failures;
};

} // namespace korvex::test
