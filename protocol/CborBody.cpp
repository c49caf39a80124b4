#include "CborBody.h"

#include "WireValue.h"

#include <QCborStreamReader>
#include <QCborValue>

#include <QStringDecoder>

#include <algorithm>
#include <limits>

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
    if (body.isEmpty()) {
        *reason = QStringLiteral("leerer Rahmen");
        return std::nullopt;
    }
    QCborStreamReader reader(body);
    const QCborValue item = QCborValue::fromCbor(reader);
    if (reader.lastError() != QCborError::NoError) {
        *reason = QStringLiteral("ungültiges CBOR (%1) bei Byte %2").arg(cborErrorText(reader.lastError())).arg(reader.currentOffset());
        return std::nullopt;
    }
    if (reader.currentOffset() != body.size()) {
        *reason = QStringLiteral("%1 Bytes nach dem CBOR-Element").arg(body.size() - reader.currentOffset());
        return std::nullopt;
    }
    if (!item.isMap()) {
        *reason = QStringLiteral("Rahmen ist keine Map, sondern %1").arg(typeName(item));
        return std::nullopt;
    }
    return item.toMap();
}

namespace {

// Reads the flat subset of CBOR straight from the bytes. Every read checks the bounds;
// any item outside the subset (or a malformed one) fails the whole body.
class FlatReader final {
public:
    explicit FlatReader(const QByteArray& body)
        : m_p(reinterpret_cast<const uchar*>(body.constData()))
        , m_end(m_p + body.size())
    {
    }

    bool atEnd() const { return m_p == m_end; }
    qsizetype remaining() const { return m_end - m_p; }

    // The initial byte's major type and its argument (definite lengths only).
    bool head(int* major, quint64* argument)
    {
        if (m_p == m_end)
            return false;
        const uchar initial = *m_p++;
        *major = initial >> 5;
        const int info = initial & 0x1f;
        m_shortHead = info < 24;
        if (info < 24) {
            *argument = quint64(info);
            return true;
        }
        if (info > 27)
            return false; // indefinite lengths and reserved values
        const int size = 1 << (info - 24);
        if (m_end - m_p < size)
            return false;
        quint64 value = 0;
        for (int i = 0; i < size; ++i)
            value = (value << 8) | m_p[i];
        m_p += size;
        *argument = value;
        return true;
    }

    // The next `length` bytes of a text.
    bool bytes(quint64 length, QByteArrayView* bytes)
    {
        if (quint64(m_end - m_p) < length)
            return false;
        *bytes = QByteArrayView(m_p, qsizetype(length));
        m_p += length;
        return true;
    }

    // One protocol value whose head has been read.
    bool scalar(int major, quint64 argument, QVariant* value)
    {
        switch (major) {
        case 0:
            if (argument > quint64(std::numeric_limits<qint64>::max()))
                return false;
            *value = qint64(argument);
            return true;
        case 1: // -1 - argument
            if (argument > quint64(std::numeric_limits<qint64>::max()))
                return false;
            *value = -1 - qint64(argument);
            return true;
        case 3: {
            QByteArrayView utf8;
            if (!bytes(argument, &utf8))
                return false;
            // Nearly every text of the protocol is ASCII, which needs no decoder.
            if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return uchar(c) < 0x80; })) {
                *value = QString::fromLatin1(utf8);
                return true;
            }
            QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
            QString text = decoder(utf8);
            if (decoder.hasError())
                return false; // invalid UTF-8, which the general path refuses as well
            *value = std::move(text);
            return true;
        }
        case 7:
            // Only the one-byte forms: the longer ones are floats or not well-formed.
            if (!m_shortHead)
                return false;
            if (argument == 20 || argument == 21)
                *value = argument == 21;
            else if (argument == 22)
                *value = QVariant();
            else
                return false;
            return true;
        default:
            return false;
        }
    }

private:
    const uchar* m_p;
    const uchar* m_end;
    bool m_shortHead = false; // the last head held its argument in the initial byte
};

} // namespace

std::optional<QList<FlatEntry>> readFlatMap(const QByteArray& body)
{
    FlatReader reader(body);
    int major = 0;
    quint64 count = 0;
    if (!reader.head(&major, &count) || major != 5 || count > 64)
        return std::nullopt;
    QList<FlatEntry> entries;
    entries.reserve(qsizetype(count));
    for (quint64 i = 0; i < count; ++i) {
        FlatEntry entry;
        quint64 length = 0;
        QByteArrayView key;
        // Keys the protocol knows are ASCII; any other key is left to the general path.
        if (!reader.head(&major, &length) || major != 3 || !reader.bytes(length, &key)
            || std::any_of(key.begin(), key.end(), [](char c) { return uchar(c) >= 0x80; }))
            return std::nullopt;
        entry.key = key;
        for (const FlatEntry& e : std::as_const(entries)) {
            if (e.key == entry.key)
                return std::nullopt;
        }
        quint64 argument = 0;
        if (!reader.head(&major, &argument))
            return std::nullopt;
        if (major == 4) {
            if (argument > quint64(reader.remaining()))
                return std::nullopt;
            entry.isList = true;
            entry.list.reserve(qsizetype(argument));
            for (quint64 j = 0; j < argument; ++j) {
                QVariant v;
                int elementMajor = 0;
                quint64 elementArgument = 0;
                if (!reader.head(&elementMajor, &elementArgument) || !reader.scalar(elementMajor, elementArgument, &v))
                    return std::nullopt;
                entry.list.append(std::move(v));
            }
        } else if (!reader.scalar(major, argument, &entry.value)) {
            return std::nullopt;
        }
        entries.append(std::move(entry));
    }
    if (!reader.atEnd())
        return std::nullopt;
    return entries;
}

} // namespace korvex::protocol
