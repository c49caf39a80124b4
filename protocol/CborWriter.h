#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QStringView>
#include <QVariant>
#include <QVariantList>

// Writes the few CBOR items a message holds (maps and arrays of known length, text,
// integers, booleans, null) straight into bytes: the same bytes as QCborValue::toCbor
// would give (shortest heads, definite lengths, text as UTF-8, entries in the order
// written), without building a QCborMap first or writing through a QBuffer.
namespace korvex::protocol {

class CborWriter final {
public:
    CborWriter();

    void startMap(quint64 entries) { head(5, entries); }
    void startArray(quint64 elements) { head(4, elements); }
    void key(QLatin1StringView asciiKey);
    void text(QStringView text);
    void integer(qint64 value);
    void boolean(bool value) { m_bytes.append(char(value ? 0xf5 : 0xf4)); }
    void null() { m_bytes.append(char(0xf6)); }
    // A protocol value (see WireValue.h); false, writing nothing, when it cannot travel.
    bool value(const QVariant& value);
    // An array of protocol values; false when one cannot travel: then *badValue (if
    // given) names the type of the last one that cannot, as listToWire's callers do.
    bool values(const QVariantList& values, QString* badValue);

    QByteArray take() { return std::move(m_bytes); }

private:
    void head(quint8 major, quint64 argument);

    QByteArray m_bytes;
};

} // namespace korvex::protocol
