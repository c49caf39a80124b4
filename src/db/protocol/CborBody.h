#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QString>

#include <optional>

namespace korvex::protocol {

// A frame body must be exactly one CBOR map: no parse error, nothing after the item.
// nullopt otherwise, with *reason saying what was wrong.
std::optional<QCborMap> parseBodyMap(const QByteArray& body, QString* reason);

} // namespace korvex::protocol
