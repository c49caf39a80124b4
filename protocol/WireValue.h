#pragma once

#include <QCborValue>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

// The four kinds of value the protocol carries: null, text, integer, boolean.
// In C++ they are an invalid QVariant, QString, qint64 and bool.
namespace korvex::protocol {

// nullopt for a QVariant of any other type (double, date, byte array...).
std::optional<QCborValue> toWire(const QVariant& value);

// nullopt for a CBOR item of any other kind (float, bytes, array, map, tag, undefined,
// an integer beyond 64 bits).
std::optional<QVariant> fromWire(const QCborValue& value);

// For messages: the type name of a value that cannot travel.
QString typeName(const QVariant& value);
QString typeName(const QCborValue& value);

// A CBOR array of values; nullopt when any element is not a protocol value.
std::optional<QCborArray> listToWire(const QVariantList& values);
std::optional<QVariantList> listFromWire(const QCborValue& array);

} // namespace korvex::protocol
