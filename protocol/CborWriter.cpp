/*
 * Writes CBOR items straight into one growing byte array that take() hands over. head is the only
 * place that builds an initial byte: key, text, integer and the map and array starts all go
 * through it, so its lengths always take the shortest form. Callers write a map or array head with
 * its count and then exactly that many items. value and values return false for a QVariant that
 * has no protocol form.
 */
#include "CborWriter.h"

#include "WireValue.h"

#include <QtEndian>

#include <limits>

namespace korvex::protocol {

CborWriter::CborWriter()
{
    m_bytes.reserve(128);
}

// The initial byte and the shortest argument that holds the number (RFC 8949, 3.).
void CborWriter::head(quint8 major, quint64 argument)
{
    // The major type fills the top three bits, so major 3 (text) gives 0x60 and major 5 (map)
    // gives 0xa0; the low five bits hold the argument or say how many bytes follow.
    const char type = char(major << 5);
    if (argument < 24) {
        m_bytes.append(char(type | char(argument)));
    } else if (argument <= 0xff) {
        // For example, integer 200 gives 0x18 0xc8: info 24 means one argument byte follows.
        m_bytes.append(char(type | 24));
        m_bytes.append(char(argument));
    } else if (argument <= 0xffff) {
        char bytes[3] = {char(type | 25)};
        qToBigEndian(quint16(argument), bytes + 1);
        m_bytes.append(bytes, sizeof bytes);
    } else if (argument <= 0xffffffffU) {
        char bytes[5] = {char(type | 26)};
        qToBigEndian(quint32(argument), bytes + 1);
        m_bytes.append(bytes, sizeof bytes);
    } else {
        char bytes[9] = {char(type | 27)};
        qToBigEndian(argument, bytes + 1);
        m_bytes.append(bytes, sizeof bytes);
    }
}

void CborWriter::key(QLatin1StringView asciiKey)
{
    // The key is written byte for byte with no UTF-8 conversion, so it must be plain ASCII for the
    // length to count characters and bytes alike.
    head(3, quint64(asciiKey.size()));
    m_bytes.append(asciiKey.data(), asciiKey.size());
}

void CborWriter::text(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    head(3, quint64(utf8.size()));
    m_bytes.append(utf8);
}

// For example, -5 is written as head(1, 4), which is the byte 0x24. For the lowest qint64, -1 -
// value gives the highest qint64, so the subtraction cannot overflow.
void CborWriter::integer(qint64 value)
{
    // A negative n travels as major type 1 with the argument -1 - n.
    if (value < 0)
        head(1, quint64(-1 - value));
    else
        head(0, quint64(value));
}

bool CborWriter::value(const QVariant& value)
{
    if (!value.isValid()) {
        null();
        return true;
    }
    switch (value.typeId()) {
    case QMetaType::Nullptr:
        null();
        return true;
    case QMetaType::QString:
        text(*static_cast<const QString*>(value.constData()));
        return true;
    case QMetaType::Bool:
        boolean(value.toBool());
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        integer(value.toLongLong());
        return true;
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        // Values above the qint64 range are refused because integer and the readers only carry
        // signed 64-bit numbers.
        if (v > qulonglong(std::numeric_limits<qint64>::max()))
            return false;
        integer(qint64(v));
        return true;
    }
    default:
        return false;
    }
}

bool CborWriter::values(const QVariantList& list, QString* badValue)
{
    startArray(quint64(list.size()));
    bool all = true;
    // The loop goes on after a failure, so *badValue ends up naming the last element that could
    // not be written.
    for (const QVariant& v : list) {
        if (!value(v)) {
            all = false;
            if (badValue)
                *badValue = typeName(v);
        }
    }
    return all;
}

} // namespace korvex::protocol
