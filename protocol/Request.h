#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

// One request of the protocol: a CBOR map whose "op" names the operation, with the
// fields that operation takes (docs/protocol.md lists them).
namespace korvex::protocol {

enum class Op {
    Hello,   // version, namespace
    Open,    // class, id          -> handle
    New,     // class              -> handle
    Query,   // class, query       -> handle
    Get,     // handle, name       -> value
    Set,     // handle, name, value
    Call,    // handle, method, args -> value
    Save,    // handle
    Close,   // handle
    Execute, // handle, params
    Next,    // handle             -> value (boolean)
    Column,  // handle, column     -> value
    Rows,    // handle, max        -> rows (up to max rows from the cursor on)
    SignOn,  // company, user, password -> identity
    UserByPassword, // company, password -> value (user code, "" for none)
};

QString opName(Op op);

// Flat on purpose: each operation uses a few of these fields, the others stay empty.
struct Request {
    Op op = Op::Hello;
    qint64 version = 0;
    QString nameSpace;
    QString className;
    QString id;
    QString query;
    QString name; // property name, or method name for Call
    qint64 handle = 0;
    qint64 columnNumber = 0;
    qint64 maxRows = 0;
    QVariant value;
    QVariantList args; // method arguments, or query parameters for Execute
    QString company;
    QString user;
    QString password;

    static Request hello(const QString& nameSpace, qint64 version);
    static Request open(const QString& className, const QString& id);
    static Request newObject(const QString& className);
    static Request createQuery(const QString& className, const QString& query);
    static Request get(qint64 handle, const QString& name);
    static Request set(qint64 handle, const QString& name, const QVariant& value);
    static Request call(qint64 handle, const QString& method, const QVariantList& args);
    static Request save(qint64 handle);
    static Request close(qint64 handle);
    static Request execute(qint64 handle, const QVariantList& params);
    static Request next(qint64 handle);
    static Request column(qint64 handle, qint64 oneBased);
    static Request rows(qint64 handle, qint64 maxRows);
    static Request signOn(const QString& company, const QString& user, const QString& password);
    static Request userByPassword(const QString& company, const QString& password);
};

// A value or list that is not null, text, integer or boolean yields nullopt;
// *badValue then names it.
std::optional<QByteArray> encodeRequest(const Request& request, QString* badValue = nullptr);

struct RequestDecodeError {
    enum Kind {
        Malformed,  // not one CBOR map: the stream cannot be trusted, end the session
        BadRequest, // a map, but not a valid request: answer an error, go on
    };
    Kind kind;
    QString reason;
};

// Exactly one of the two is set.
struct DecodedRequest {
    std::optional<Request> request;
    std::optional<RequestDecodeError> error;
};

DecodedRequest decodeRequest(const QByteArray& body);

} // namespace korvex::protocol
