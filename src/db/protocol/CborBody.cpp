#include "CborBody.h"

#include "WireValue.h"

#include <QCborStreamReader>
#include <QCborValue>

namespace korvex::protocol {

std::optional<QCborMap> parseBodyMap(const QByteArray& body, QString* reason)
{
    if (body.isEmpty()) {
        *reason = QStringLiteral("empty frame");
        return std::nullopt;
    }
    QCborStreamReader reader(body);
    const QCborValue item = QCborValue::fromCbor(reader);
    if (reader.lastError() != QCborError::NoError) {
        *reason = QStringLiteral("invalid CBOR: ") + reader.lastError().toString();
        return std::nullopt;
    }
    if (reader.currentOffset() != body.size()) {
        *reason = QStringLiteral("%1 bytes after the CBOR item").arg(body.size() - reader.currentOffset());
        return std::nullopt;
    }
    if (!item.isMap()) {
        *reason = QStringLiteral("frame is not a map but %1").arg(typeName(item));
        return std::nullopt;
    }
    return item.toMap();
}

} // namespace korvex::protocol
