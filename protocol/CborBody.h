#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCborMap>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

namespace korvex::protocol {

// A frame body must be exactly one CBOR map: no parse error, nothing after the item.
// nullopt otherwise, with *reason saying what was wrong.
std::optional<QCborMap> parseBodyMap(const QByteArray& body, QString* reason);

// One entry of a flat map: a protocol value (invalid QVariant, QString, qint64, bool) or
// an array of them.
struct FlatEntry {
    QByteArrayView key; // ASCII, within the body read: valid while that lives
    bool isList = false;
    QVariant value;
    QVariantList list;
};

// The shape of nearly every message, read in one pass without building a QCborMap: one
// map of known length with distinct text keys, each holding a protocol value or an array
// of them, and nothing after it. nullopt for every other body, also a valid one: callers
// then take the general path (parseBodyMap), which gives the exact reason for a bad one.
std::optional<QList<FlatEntry>> readFlatMap(const QByteArray& body);

} // namespace korvex::protocol
