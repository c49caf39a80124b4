/*
 * Turns protocol answers into CBOR maps and back, each map led by a boolean "ok". The static
 * constructors fill only the fields of their kind. encodeAnswer writes a map whose declared entry
 * count matches the keys it then writes. A success map never names its kind, so decodeAnswer needs
 * the request's Op, which expectedKind turns into the kind to read. Decoding first tries a quick
 * read of a flat map, and falls back to a full QCborMap parse that can report why a body was
 * refused.
 */
#include "Answer.h"

#include "CborBody.h"
#include "CborWriter.h"
#include "WireValue.h"

#include <QCborArray>
#include <QCborMap>

namespace korvex::protocol {

namespace {

// These keys serve only the QCborMap decode path; encodeAnswer and decodeFlat spell the same keys
// as literals, so a renamed key must change in all three places.
const QString okKey = QStringLiteral("ok");
const QString valueKey = QStringLiteral("value");
const QString handleKey = QStringLiteral("handle");
const QString versionKey = QStringLiteral("version");
const QString serverKey = QStringLiteral("server");
const QString rowsKey = QStringLiteral("rows");
const QString identityKey = QStringLiteral("identity");
const QString errorKey = QStringLiteral("error");
const QString descriptionKey = QStringLiteral("description");

// Sets only the kind; every other field keeps Answer's default, which the callers below overwrite
// for their own kind.
Answer make(Answer::Kind kind)
{
    Answer a;
    a.kind = kind;
    return a;
}

// Both fields must be present with the right types; an "ok": false map with an integer "error" but
// no text "description" is refused rather than decoded with empty text.
std::optional<Answer> decodeError(const QCborMap& map, QString* reason)
{
    const QCborValue number = map.value(errorKey);
    const QCborValue description = map.value(descriptionKey);
    if (!number.isInteger() || !description.isString()) {
        *reason = QStringLiteral("error answer without integer \"error\" and text \"description\"");
        return std::nullopt;
    }
    return Answer::error(number.toInteger(), description.toString());
}

// The kind comes from the request, not from the map, and each case checks only its own keys; any
// further keys in the map are ignored.
std::optional<Answer> decodeSuccess(const QCborMap& map, Answer::Kind kind, QString* reason)
{
    Answer answer = make(kind);
    switch (kind) {
    case Answer::Kind::Done:
        break;
    case Answer::Kind::Value: {
        const auto value = fromWire(map.value(valueKey));
        if (!value) {
            *reason = QStringLiteral("\"value\" is %1").arg(typeName(map.value(valueKey)));
            return std::nullopt;
        }
        answer.value = *value;
        break;
    }
    case Answer::Kind::Handle:
        // toInteger(0) yields 0 for a non-integer, but the isInteger test is still needed to tell
        // such a value apart; the sign test refuses 0 and negatives such as -3.
        answer.handle = map.value(handleKey).toInteger(0);
        if (!map.value(handleKey).isInteger() || answer.handle <= 0) {
            *reason = QStringLiteral("no positive integer \"handle\"");
            return std::nullopt;
        }
        break;
    case Answer::Kind::Hello:
        if (!map.value(versionKey).isInteger()) {
            *reason = QStringLiteral("no integer \"version\"");
            return std::nullopt;
        }
        answer.version = map.value(versionKey).toInteger();
        // "server" is not checked here: a missing or non-text entry becomes an empty string,
        // whereas decodeFlat refuses such a map and leaves it to this path.
        answer.server = map.value(serverKey).toString();
        break;
    case Answer::Kind::Rows: {
        const QCborValue rows = map.value(rowsKey);
        if (!rows.isArray()) {
            *reason = QStringLiteral("no array \"rows\"");
            return std::nullopt;
        }
        for (const QCborValue& row : rows.toArray()) {
            // A single row that is not an array of values fails the whole answer; no rows read
            // before it are kept.
            const auto values = row.isArray() ? listFromWire(row) : std::nullopt;
            if (!values) {
                *reason = QStringLiteral("a row of \"rows\" is not an array of values");
                return std::nullopt;
            }
            answer.rows.append(*values);
        }
        break;
    }
    case Answer::Kind::Identity: {
        const QCborValue item = map.value(identityKey);
        if (!item.isMap()) {
            *reason = QStringLiteral("no map \"identity\"");
            return std::nullopt;
        }
        const QCborMap identity = item.toMap();
        for (auto it = identity.cbegin(); it != identity.cend(); ++it) {
            const auto value = fromWire(it.value());
            if (!it.key().isString() || !value) {
                *reason = QStringLiteral("\"identity\" holds a key that is not text or a value that cannot travel");
                return std::nullopt;
            }
            answer.identity.insert(it.key().toString(), *value);
        }
        break;
    }
    // expectedKind never yields Error, and "ok": false maps go to decodeError before this function
    // is called.
    case Answer::Kind::Error:
        Q_UNREACHABLE();
    }
    return answer;
}

} // namespace

Answer Answer::done()
{
    return make(Kind::Done);
}

Answer Answer::withValue(const QVariant& value)
{
    Answer a = make(Kind::Value);
    a.value = value;
    return a;
}

Answer Answer::withHandle(qint64 handle)
{
    Answer a = make(Kind::Handle);
    a.handle = handle;
    return a;
}

Answer Answer::hello(qint64 version, const QString& server)
{
    Answer a = make(Kind::Hello);
    a.version = version;
    a.server = server;
    return a;
}

Answer Answer::withRows(QList<QVariantList> rows)
{
    Answer a = make(Kind::Rows);
    a.rows = std::move(rows);
    return a;
}

Answer Answer::withIdentity(const QVariantMap& identity)
{
    Answer a = make(Kind::Identity);
    a.identity = identity;
    return a;
}

Answer Answer::error(qint64 number, const QString& description)
{
    Answer a = make(Kind::Error);
    a.errorNumber = number;
    a.description = description;
    return a;
}

// Every Op needs a case here; an Op left out would reach Q_UNREACHABLE.
Answer::Kind expectedKind(Op op)
{
    switch (op) {
    case Op::Hello: return Answer::Kind::Hello;
    case Op::Open:
    case Op::New:
    case Op::Query: return Answer::Kind::Handle;
    case Op::Get:
    case Op::Call:
    case Op::Next:
    case Op::Column:
    case Op::UserByPassword: return Answer::Kind::Value;
    case Op::SignOn: return Answer::Kind::Identity;
    case Op::Set:
    case Op::Save:
    case Op::Close:
    case Op::Execute: return Answer::Kind::Done;
    case Op::Rows: return Answer::Kind::Rows;
    }
    Q_UNREACHABLE();
}

// The count given to success() must equal the keys written after it, "ok" included: Hello writes
// ok, version and server, so 3. On failure badValue, if given, names the type that could not be
// written; for Rows, out.values sets it itself.
std::optional<QByteArray> encodeAnswer(const Answer& answer, QString* badValue)
{
    CborWriter out;
    const auto key = [&out](const char* name) { out.key(QLatin1StringView(name)); };
    // {"ok": true, ...} with this many entries in all.
    const auto success = [&](quint64 entries) {
        out.startMap(entries);
        key("ok");
        out.boolean(true);
    };
    switch (answer.kind) {
    case Answer::Kind::Done:
        success(1);
        break;
    case Answer::Kind::Value:
        success(2);
        key("value");
        if (!out.value(answer.value)) {
            if (badValue)
                *badValue = typeName(answer.value);
            return std::nullopt;
        }
        break;
    case Answer::Kind::Handle:
        success(2);
        key("handle");
        out.integer(answer.handle);
        break;
    case Answer::Kind::Hello:
        success(3);
        key("version");
        out.integer(answer.version);
        key("server");
        out.text(answer.server);
        break;
    case Answer::Kind::Rows:
        success(2);
        key("rows");
        // The array's length is declared before its rows, so each row written must complete or the
        // whole encoding is dropped.
        out.startArray(quint64(answer.rows.size()));
        for (const QVariantList& row : answer.rows) {
            if (!out.values(row, badValue))
                return std::nullopt;
        }
        break;
    case Answer::Kind::Identity:
        success(2);
        key("identity");
        out.startMap(quint64(answer.identity.size()));
        for (auto it = answer.identity.cbegin(); it != answer.identity.cend(); ++it) {
            out.text(it.key());
            if (!out.value(it.value())) {
                if (badValue)
                    *badValue = typeName(it.value());
                return std::nullopt;
            }
        }
        break;
    case Answer::Kind::Error:
        out.startMap(3);
        key("ok");
        out.boolean(false);
        key("error");
        out.integer(answer.errorNumber);
        key("description");
        out.text(answer.description);
        break;
    }
    return out.take();
}

namespace {

// A well-formed answer in a flat map (all but rows and identity), read without
// QCborValue; nullopt for anything else, which the general path decodes with its
// exact reason.
std::optional<Answer> decodeFlat(const QByteArray& body, Op op)
{
    // Any body readFlatMap does not take ends the fast path here; decodeAnswer then parses it the
    // general way.
    const auto entries = readFlatMap(body);
    if (!entries)
        return std::nullopt;
    // The first entry with the key wins; a missing key and a list-valued entry both give null, so
    // a list where a scalar belongs sends the body to the general path.
    const auto find = [&](const char* key) -> const QVariant* {
        for (const FlatEntry& e : *entries) {
            if (e.key == key)
                return e.isList ? nullptr : &e.value;
        }
        return nullptr;
    };
    // The type must match exactly: a "version" held as a double is not LongLong, so the flat path
    // gives up and the general path decides.
    const auto is = [](const QVariant* v, QMetaType::Type type) { return v && v->typeId() == type; };
    const QVariant* ok = find("ok");
    if (!is(ok, QMetaType::Bool))
        return std::nullopt;
    if (!ok->toBool()) {
        const QVariant* number = find("error");
        const QVariant* description = find("description");
        if (!is(number, QMetaType::LongLong) || !is(description, QMetaType::QString))
            return std::nullopt;
        return Answer::error(number->toLongLong(), description->toString());
    }
    // Rows and Identity answers reach the default case and are left to the general path, since
    // their values are lists or maps.
    switch (expectedKind(op)) {
    case Answer::Kind::Done:
        return Answer::done();
    case Answer::Kind::Value: {
        const QVariant* value = find("value");
        // Only next demands a type here; other value answers accept whatever scalar readFlatMap
        // produced.
        if (!value || (op == Op::Next && !is(value, QMetaType::Bool)))
            return std::nullopt;
        return Answer::withValue(*value);
    }
    case Answer::Kind::Handle: {
        const QVariant* handle = find("handle");
        if (!is(handle, QMetaType::LongLong) || handle->toLongLong() <= 0)
            return std::nullopt;
        return Answer::withHandle(handle->toLongLong());
    }
    case Answer::Kind::Hello: {
        const QVariant* version = find("version");
        const QVariant* server = find("server");
        if (!is(version, QMetaType::LongLong) || !is(server, QMetaType::QString))
            return std::nullopt;
        return Answer::hello(version->toLongLong(), server->toString());
    }
    default:
        return std::nullopt;
    }
}

} // namespace

// A nullopt from decodeFlat is no verdict, only a hand-over to the general path. When parsing
// fails, the general path writes reason without a null check, so callers must pass one.
std::optional<Answer> decodeAnswer(const QByteArray& body, Op op, QString* reason)
{
    if (auto answer = decodeFlat(body, op))
        return answer;
    const auto map = parseBodyMap(body, reason);
    if (!map)
        return std::nullopt;
    const QCborValue ok = map->value(okKey);
    if (!ok.isBool()) {
        *reason = QStringLiteral("no boolean \"ok\"");
        return std::nullopt;
    }
    if (!ok.toBool())
        return decodeError(*map, reason);
    // decodeSuccess accepts any value for Value answers, so the boolean rule of next is checked
    // after it, matching the check decodeFlat makes on its own path.
    auto answer = decodeSuccess(*map, expectedKind(op), reason);
    // "next" answers whether a row followed: a boolean, nothing else.
    if (answer && op == Op::Next && answer->value.typeId() != QMetaType::Bool) {
        *reason = QStringLiteral("\"value\" of next is not a boolean");
        return std::nullopt;
    }
    return answer;
}

} // namespace korvex::protocol
