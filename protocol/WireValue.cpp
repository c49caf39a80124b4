/*
 * Converts values between QVariant and QCborValue for the four kinds the protocol carries (null,
 * text, integer, boolean). Anything else gives nullopt, so callers can refuse it instead of
 * sending or accepting it. The two list helpers apply the same conversion to each element and give
 * up as a whole on the first element that does not convert. typeName supplies type names for
 * messages: the Qt meta type name for a QVariant, and a German word for a CBOR kind.
 */
#include "WireValue.h"

#include <QCborArray>

namespace korvex::protocol {

std::optional<QCborValue> toWire(const QVariant& value)
{
    // An invalid QVariant is how null is held in C++, so it becomes CBOR null before the type
    // switch; its typeId would otherwise fall to the default and be refused.
    if (!value.isValid())
        return QCborValue(nullptr);
    switch (value.typeId()) {
    case QMetaType::Nullptr:
        return QCborValue(nullptr);
    case QMetaType::QString:
        return QCborValue(value.toString());
    case QMetaType::Bool:
        return QCborValue(value.toBool());
    // These narrower integer types widen to qint64 without loss, so each leaves as a plain CBOR
    // integer.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QCborValue(value.toLongLong());
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        // A value above qint64's maximum, such as 2^63, would turn negative in the cast, so it is
        // refused instead.
        if (v > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return QCborValue(qint64(v));
    }
    default:
        return std::nullopt;
    }
}

std::optional<QVariant> fromWire(const QCborValue& value)
{
    switch (value.type()) {
    case QCborValue::Null:
        // CBOR null comes back as an invalid QVariant, the same form toWire takes for null.
        return QVariant();
    case QCborValue::String:
        return QVariant(value.toString());
    case QCborValue::Integer:
        // toInteger yields qint64, so every decoded integer is a LongLong variant, whatever size
        // it had on the wire.
        return QVariant(value.toInteger());
    case QCborValue::False:
    case QCborValue::True:
        return QVariant(value.toBool());
    default:
        // Includes integers that do not fit 64 bits: QCborValue turns them into doubles.
        return std::nullopt;
    }
}

QString typeName(const QVariant& value)
{
    return QString::fromLatin1(value.metaType().name());
}

QString typeName(const QCborValue& value)
{
    switch (value.type()) {
    case QCborValue::Integer: return QStringLiteral("Ganzzahl");
    case QCborValue::ByteArray: return QStringLiteral("Bytefolge");
    case QCborValue::String: return QStringLiteral("Text");
    case QCborValue::Array: return QStringLiteral("Array");
    case QCborValue::Map: return QStringLiteral("Map");
    case QCborValue::False:
    case QCborValue::True: return QStringLiteral("Wahrheitswert");
    case QCborValue::Null: return QStringLiteral("null");
    case QCborValue::Undefined: return QStringLiteral("undefiniert");
    case QCborValue::Double: return QStringLiteral("Gleitkommazahl");
    case QCborValue::Invalid: return QStringLiteral("fehlend");
    // Tags and the remaining simple values end here.
    default: return value.isTag() ? QStringLiteral("Tag") : QStringLiteral("einfacher Wert");
    }
}

std::optional<QCborArray> listToWire(const QVariantList& values)
{
    QCborArray array;
    for (const QVariant& v : values) {
        const auto wire = toWire(v);
        // The first unconvertible element discards the whole array built so far.
        if (!wire)
            return std::nullopt;
        array.append(*wire);
    }
    return array;
}

std::optional<QVariantList> listFromWire(const QCborValue& array)
{
    // A non-array is refused like a bad element; it is not read as an empty list.
    if (!array.isArray())
        return std::nullopt;
    QVariantList values;
    for (const QCborValue& v : array.toArray()) {
        const auto value = fromWire(v);
        if (!value)
            return std::nullopt;
        values.append(*value);
    }
    return values;
}

} // namespace korvex::protocol
