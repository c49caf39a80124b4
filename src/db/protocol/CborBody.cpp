/*
 * Checks that a frame body is exactly one CBOR map and says in German why it is not.
 * cborErrorText() maps Qt's decode errors to German text, falling back to "Fehler" with the
 * numeric code. parseBodyMap() rejects, in this order, an empty body, a decode error (with its
 * byte offset), bytes left over after the item, and a top-level item that is not a map.
 */
#include "CborBody.h"

#include "WireValue.h"

#include <QCborStreamReader>
#include <QCborValue>

namespace korvex::protocol {

namespace {

// Qt's own texts are English; the peer reads these details in German.
QString cborErrorText(QCborError error)
{
    switch (error.c) {
    case QCborError::EndOfFile: return QStringLiteral("Daten enden vorzeitig");
    case QCborError::IllegalType: return QStringLiteral("unzulässiger Typ");
    case QCborError::IllegalNumber: return QStringLiteral("unzulässige Zahl");
    case QCborError::IllegalSimpleType: return QStringLiteral("unzulässiger einfacher Wert");
    case QCborError::InvalidUtf8String: return QStringLiteral("ungültiges UTF-8");
    case QCborError::DataTooLarge: return QStringLiteral("Daten zu groß");
    case QCborError::NestingTooDeep: return QStringLiteral("zu tief verschachtelt");
    case QCborError::UnsupportedType: return QStringLiteral("nicht unterstützter Typ");
    default: return QStringLiteral("Fehler %1").arg(int(error.c));
    }
}

} // namespace

std::optional<QCborMap> parseBodyMap(const QByteArray& body, QString* reason)
{
    // An empty body gets its own reason instead of going through the decoder.
    if (body.isEmpty()) {
        *reason = QStringLiteral("leerer Rahmen");
        return std::nullopt;
    }
    QCborStreamReader reader(body);
    // fromCbor reads a single item and leaves the reader just past it, which is what the offset
    // check below relies on.
    const QCborValue item = QCborValue::fromCbor(reader);
    if (reader.lastError() != QCborError::NoError) {
        *reason = QStringLiteral("ungültiges CBOR (%1) bei Byte %2").arg(cborErrorText(reader.lastError())).arg(reader.currentOffset());
        return std::nullopt;
    }
    // For a 10-byte body whose map ends at offset 7, the reason reads "3 Bytes nach dem
    // CBOR-Element".
    if (reader.currentOffset() != body.size()) {
        *reason = QStringLiteral("%1 Bytes nach dem CBOR-Element").arg(body.size() - reader.currentOffset());
        return std::nullopt;
    }
    // A well-formed single item of another type, such as an array, is still refused, and the
    // reason names its type.
    if (!item.isMap()) {
        *reason = QStringLiteral("Rahmen ist keine Map, sondern %1").arg(typeName(item));
        return std::nullopt;
    }
    return item.toMap();
}

} // namespace korvex::protocol
