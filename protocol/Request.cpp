/*
 * Encodes and decodes requests as a CBOR map that holds "op" and the keys listed for that
 * operation in opShapes, and both directions walk that table. textField, integerField and
 * isListField sort each Field into a kind and point to the Request member that holds it. Decoding
 * first tries the one-pass flat reader. When that fails, it parses a QCborMap and reads field by
 * field with takeField, so a bad body gets an exact German reason. Bad CBOR comes back as
 * Malformed and a wrong shape as BadRequest.
 */
#include "Request.h"

#include "CborBody.h"
#include "CborWriter.h"
#include "WireValue.h"

#include <QCborArray>
#include <QCborMap>

#include <array>
#include <initializer_list>

namespace korvex::protocol {

namespace {

// One value per wire key. keyOf gives each one its text, and the three field helpers give the
// Request member it maps to.
enum class Field { Version, Namespace, Class, Id, Query, Name, Method, Handle, Value, Args, Params, Column, Max, Company, User, Password };

struct OpShape {
    Op op;
    const char* name;
    // Both the order in which fields are encoded and the keys a decoder requires.
    std::initializer_list<Field> fields;
};

// The shape of every request: its "op" text and the keys it carries.
const std::array<OpShape, 15> opShapes{{
    {Op::Hello, "hello", {Field::Version, Field::Namespace}},
    {Op::Open, "open", {Field::Class, Field::Id}},
    {Op::New, "new", {Field::Class}},
    {Op::Query, "query", {Field::Class, Field::Query}},
    {Op::Get, "get", {Field::Handle, Field::Name}},
    {Op::Set, "set", {Field::Handle, Field::Name, Field::Value}},
    {Op::Call, "call", {Field::Handle, Field::Method, Field::Args}},
    {Op::Save, "save", {Field::Handle}},
    {Op::Close, "close", {Field::Handle}},
    {Op::Execute, "execute", {Field::Handle, Field::Params}},
    {Op::Next, "next", {Field::Handle}},
    {Op::Column, "column", {Field::Handle, Field::Column}},
    {Op::Rows, "rows", {Field::Handle, Field::Max}},
    {Op::SignOn, "signon", {Field::Company, Field::User, Field::Password}},
    {Op::UserByPassword, "userbypassword", {Field::Company, Field::Password}},
}};

const OpShape& shapeOf(Op op)
{
    // A linear search over 15 entries. An Op missing from opShapes would reach Q_UNREACHABLE, so
    // every Op that is encoded or named needs a row.
    for (const OpShape& shape : opShapes) {
        if (shape.op == op)
            return shape;
    }
    Q_UNREACHABLE();
}

QLatin1StringView keyOf(Field field)
{
    switch (field) {
    case Field::Version: return QLatin1StringView("version");
    case Field::Namespace: return QLatin1StringView("namespace");
    case Field::Class: return QLatin1StringView("class");
    case Field::Id: return QLatin1StringView("id");
    case Field::Query: return QLatin1StringView("query");
    case Field::Name: return QLatin1StringView("name");
    case Field::Method: return QLatin1StringView("method");
    case Field::Handle: return QLatin1StringView("handle");
    case Field::Value: return QLatin1StringView("value");
    case Field::Args: return QLatin1StringView("args");
    case Field::Params: return QLatin1StringView("params");
    case Field::Column: return QLatin1StringView("column");
    case Field::Max: return QLatin1StringView("max");
    case Field::Company: return QLatin1StringView("company");
    case Field::User: return QLatin1StringView("user");
    case Field::Password: return QLatin1StringView("password");
    }
    Q_UNREACHABLE();
}

// The request member a field lives in, or nullptr when the field is of another kind.
template <typename R>
auto textField(R& r, Field field) -> decltype(&r.name)
{
    // A template so the same mapping serves a const Request (putField) and a mutable one
    // (takeField, decodeFlat): the return type follows the constness of r. Name and Method share
    // the member name.
    switch (field) {
    case Field::Namespace: return &r.nameSpace;
    case Field::Class: return &r.className;
    case Field::Id: return &r.id;
    case Field::Query: return &r.query;
    case Field::Name:
    case Field::Method: return &r.name;
    case Field::Company: return &r.company;
    case Field::User: return &r.user;
    case Field::Password: return &r.password;
    default: return nullptr;
    }
}

template <typename R>
auto integerField(R& r, Field field) -> decltype(&r.handle)
{
    // Returns nullptr for every non-integer field, which is how callers move on to the list and
    // value cases.
    switch (field) {
    case Field::Version: return &r.version;
    case Field::Handle: return &r.handle;
    case Field::Column: return &r.columnNumber;
    case Field::Max: return &r.maxRows;
    default: return nullptr;
    }
}

bool isListField(Field field)
{
    // Args and Params both live in request.args: call sends it as "args" and execute as "params".
    return field == Field::Args || field == Field::Params;
}

// Writes one field of the request; false when its value cannot travel.
bool putField(CborWriter& out, const Request& request, Field field, QString* badValue)
{
    // The key is written before the value is checked. If the value fails, encodeRequest drops all
    // the bytes, so the partial map never leaves.
    out.key(keyOf(field));
    if (const QString* text = textField(request, field)) {
        out.text(*text);
    } else if (const qint64* integer = integerField(request, field)) {
        out.integer(*integer);
    } else if (isListField(field)) {
        return out.values(request.args, badValue);
    } else if (!out.value(request.value)) {
        if (badValue)
            *badValue = typeName(request.value);
        return false;
    }
    return true;
}

// Reads one field; an empty result means success, else the reason for a BadRequest.
QString takeField(Request& request, const QCborMap& map, Field field)
{
    const QLatin1StringView key = keyOf(field);
    const auto found = map.constFind(key);
    // An empty returned string means success, so every failure path returns a non-empty German
    // reason.
    if (found == map.constEnd())
        return QStringLiteral("\"%1\" fehlt").arg(key);
    const QCborValue item = found.value();
    const auto wrongType = [&](const char* expected) {
        return QStringLiteral("\"%1\" muss %2 sein, nicht %3").arg(key, QLatin1StringView(expected), typeName(item));
    };
    if (QString* text = textField(request, field)) {
        if (!item.isString())
            return wrongType("Text");
        *text = item.toString();
    } else if (qint64* integer = integerField(request, field)) {
        // Only CBOR integers pass, so floats are refused even when they hold a whole number.
        if (!item.isInteger())
            return wrongType("eine Ganzzahl");
        *integer = item.toInteger();
    } else if (isListField(field)) {
        if (!item.isArray())
            return wrongType("ein Array");
        // listFromWire fails when any element is not null, text, integer or boolean.
        const auto list = listFromWire(item);
        if (!list)
            return QStringLiteral("\"%1\" enthält einen Wert, der nicht null, Text, Ganzzahl oder Wahrheitswert ist").arg(key);
        request.args = *list;
    } else {
        const auto value = fromWire(item);
        if (!value)
            return wrongType("null, Text, Ganzzahl oder Wahrheitswert");
        request.value = *value;
    }
    return {};
}

// Every factory starts here, so any member it does not set keeps Request's default.
Request make(Op op)
{
    Request r;
    r.op = op;
    return r;
}

} // namespace

QString opName(Op op)
{
    return QString::fromLatin1(shapeOf(op).name);
}

Request Request::hello(const QString& nameSpace, qint64 version)
{
    Request r = make(Op::Hello);
    r.nameSpace = nameSpace;
    r.version = version;
    return r;
}

Request Request::open(const QString& className, const QString& id)
{
    Request r = make(Op::Open);
    r.className = className;
    r.id = id;
    return r;
}

Request Request::newObject(const QString& className)
{
    Request r = make(Op::New);
    r.className = className;
    return r;
}

Request Request::createQuery(const QString& className, const QString& query)
{
    Request r = make(Op::Query);
    r.className = className;
    r.query = query;
    return r;
}

Request Request::get(qint64 handle, const QString& name)
{
    Request r = make(Op::Get);
    r.handle = handle;
    r.name = name;
    return r;
}

Request Request::set(qint64 handle, const QString& name, const QVariant& value)
{
    Request r = make(Op::Set);
    r.handle = handle;
    r.name = name;
    r.value = value;
    return r;
}

Request Request::call(qint64 handle, const QString& method, const QVariantList& args)
{
    Request r = make(Op::Call);
    r.handle = handle;
    r.name = method;
    r.args = args;
    return r;
}

Request Request::save(qint64 handle)
{
    Request r = make(Op::Save);
    r.handle = handle;
    return r;
}

Request Request::close(qint64 handle)
{
    Request r = make(Op::Close);
    r.handle = handle;
    return r;
}

Request Request::execute(qint64 handle, const QVariantList& params)
{
    Request r = make(Op::Execute);
    r.handle = handle;
    // The parameters go into args, which putField sends under the "params" key for this operation.
    r.args = params;
    return r;
}

Request Request::next(qint64 handle)
{
    Request r = make(Op::Next);
    r.handle = handle;
    return r;
}

// The column number is passed on unchanged; the name of the argument says it counts from one.
Request Request::column(qint64 handle, qint64 oneBased)
{
    Request r = make(Op::Column);
    r.handle = handle;
    r.columnNumber = oneBased;
    return r;
}

Request Request::rows(qint64 handle, qint64 maxRows)
{
    Request r = make(Op::Rows);
    r.handle = handle;
    r.maxRows = maxRows;
    return r;
}

Request Request::signOn(const QString& company, const QString& user, const QString& password)
{
    Request r = make(Op::SignOn);
    r.company = company;
    r.user = user;
    r.password = password;
    return r;
}

Request Request::userByPassword(const QString& company, const QString& password)
{
    Request r = make(Op::UserByPassword);
    r.company = company;
    r.password = password;
    return r;
}

std::optional<QByteArray> encodeRequest(const Request& request, QString* badValue)
{
    const OpShape& shape = shapeOf(request.op);
    CborWriter out;
    // The map holds one entry more than the shape for "op". For example, "get" announces 3
    // entries: op, handle and name.
    out.startMap(1 + shape.fields.size());
    out.key(QLatin1StringView("op"));
    // key() writes the operation name as a CBOR text, which gives the same bytes as text() because
    // every name is ASCII.
    out.key(QLatin1StringView(shape.name));
    for (Field field : shape.fields) {
        if (!putField(out, request, field, badValue))
            return std::nullopt;
    }
    return out.take();
}

namespace {

// A well-formed request in a flat map, read without QCborValue; nullopt for anything
// else, valid or not, which the general path decodes with its exact reason.
std::optional<Request> decodeFlat(const QByteArray& body)
{
    const auto entries = readFlatMap(body);
    if (!entries)
        return std::nullopt;
    // A linear search by key bytes. readFlatMap has already refused bodies with more than 64
    // entries or repeated keys, so the search stays short and each key is found at most once.
    const auto find = [&](QLatin1StringView key) -> const FlatEntry* {
        for (const FlatEntry& e : *entries) {
            if (e.key == QByteArrayView(key.data(), key.size()))
                return &e;
        }
        return nullptr;
    };
    const FlatEntry* op = find(QLatin1StringView("op"));
    // A missing "op", a list under "op" or an "op" that is not text falls back to the general
    // path, which reports the reason.
    if (!op || op->isList || op->value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString opText = op->value.toString();
    for (const OpShape& shape : opShapes) {
        if (opText != QLatin1StringView(shape.name))
            continue;
        Request request = make(shape.op);
        for (Field field : shape.fields) {
            const FlatEntry* e = find(keyOf(field));
            // A missing field, or a list where a scalar is expected (or the other way round), also
            // goes to the general path for its message.
            if (!e || e->isList != isListField(field))
                return std::nullopt;
            if (QString* text = textField(request, field)) {
                if (e->value.typeId() != QMetaType::QString)
                    return std::nullopt;
                *text = e->value.toString();
            } else if (qint64* integer = integerField(request, field)) {
                // FlatReader stores every integer as a qint64, so any other type here means the
                // entry was not an integer.
                if (e->value.typeId() != QMetaType::LongLong)
                    return std::nullopt;
                *integer = e->value.toLongLong();
            } else if (e->isList) {
                // FlatReader has already checked each element as a protocol value, so the list is
                // taken as it stands.
                request.args = e->list;
            } else {
                // This is Field::Value. An invalid QVariant stands for CBOR null, which is allowed
                // here.
                request.value = e->value;
            }
        }
        // Keys outside the shape are not looked at here, and the general path ignores them as
        // well.
        return request;
    }
    return std::nullopt;
}

} // namespace

DecodedRequest decodeRequest(const QByteArray& body)
{
    // On success the reason stays empty. On failure the body is parsed again from the start by the
    // general path.
    if (auto request = decodeFlat(body))
        return {std::move(request), std::nullopt};
    QString reason;
    const auto map = parseBodyMap(body, &reason);
    if (!map)
        return {std::nullopt, RequestDecodeError{RequestDecodeError::Malformed, reason}};

    const QCborValue opItem = map->value(QLatin1StringView("op"));
    if (!opItem.isString())
        return {std::nullopt, RequestDecodeError{RequestDecodeError::BadRequest, QStringLiteral("Text \"op\" fehlt")}};
    const QString op = opItem.toString();
    for (const OpShape& shape : opShapes) {
        if (op != QLatin1StringView(shape.name))
            continue;
        Request request = make(shape.op);
        for (Field field : shape.fields) {
            // Fields are read in table order, so the reason names the first one that is missing or
            // of the wrong type.
            reason = takeField(request, *map, field);
            if (!reason.isEmpty())
                return {std::nullopt, RequestDecodeError{RequestDecodeError::BadRequest, reason}};
        }
        return {request, std::nullopt};
    }
    // Reached only when no row of opShapes has this name.
    return {std::nullopt, RequestDecodeError{RequestDecodeError::BadRequest, QStringLiteral("unbekannte Operation \"%1\"").arg(op)}};
}

} // namespace korvex::protocol
