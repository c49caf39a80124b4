#pragma once

#include "Request.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// The answer to one request: a CBOR map with "ok" and, on success, what the operation
// returns ("value", "handle", "rows", "identity" for a sign-on, or "version" and "server"
// for the hello), on failure the
// error's "error" number and "description".
namespace korvex::protocol {

struct Answer {
    enum class Kind { Done, Value, Handle, Hello, Rows, Identity, Error };

    Kind kind = Kind::Done;
    QVariant value;
    qint64 handle = 0;
    qint64 version = 0;
    QString server;
    QList<QVariantList> rows;
    QVariantMap identity; // names to values (docs/protocol.md lists them)
    qint64 errorNumber = 0;
    QString description;

    bool ok() const { return kind != Kind::Error; }

    static Answer done();
    static Answer withValue(const QVariant& value);
    static Answer withHandle(qint64 handle);
    static Answer hello(qint64 version, const QString& server);
    static Answer withRows(QList<QVariantList> rows);
    static Answer withIdentity(const QVariantMap& identity);
    static Answer error(qint64 number, const QString& description);
};

// What a successful answer to each operation carries.
Answer::Kind expectedKind(Op op);

// nullopt when the value cannot travel; *badValue then names its type.
std::optional<QByteArray> encodeAnswer(const Answer& answer, QString* badValue = nullptr);

// Decodes the answer to a request of operation op. Either an error answer or the
// success shape that op expects; anything else is a protocol violation (*reason).
std::optional<Answer> decodeAnswer(const QByteArray& body, Op op, QString* reason);

} // namespace korvex::protocol
