/*
 * Checks and converts the values a client passes, reporting every failure as a ServiceError with
 * code BadArguments and a German message naming the value.
 */
#include "service/Arguments.h"

#include "service/Service.h"
#include "store/StoreValues.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd::args {
namespace {

[[noreturn]] void bad(const QString& message)
{
    throw ServiceError(BadArguments, message);
}

} // namespace

void expectCount(const QVariantList& values, qsizetype count, const QString& what)
{
    // For example, expectCount(values, 3, "X") with two values throws "X erwartet 3 Argumente,
    // erhalten 2".
    if (values.size() != count)
        bad(u"%1 erwartet %2 Argumente, erhalten %3"_s.arg(what).arg(count).arg(values.size()));
}

QString text(const QVariant& value, const QString& what)
{
    switch (value.typeId()) {
    // A null value, and also an index past the end (values.value gives an invalid QVariant), gives
    // "", not an error.
    case QMetaType::UnknownType:
        return QString();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(value.toLongLong());
    default:
        bad(u"%1: Text erwartet"_s.arg(what));
    }
}

QString text(const QVariantList& values, qsizetype i, const QString& what)
{
    return text(values.value(i), what);
}

std::optional<qint64> numberIn(const QString& text)
{
    return numberOfDigits(text);
}

qint64 integer(const QVariant& value, const QString& what)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toLongLong();
    // A text counts only if numberOfDigits makes a number of it, for example "12" gives 12; "12a"
    // falls through to the error.
    case QMetaType::QString:
        if (const auto number = numberIn(value.toString()))
            return *number;
        break;
    default:
        break;
    }
    bad(u"%1: Zahl erwartet"_s.arg(what));
}

qint64 integer(const QVariantList& values, qsizetype i, const QString& what)
{
    return integer(values.value(i), what);
}

QString filterType(const QString& typ)
{
    if (typ != u"A"_s && typ != u"K"_s && typ != u"L"_s)
        bad(u"Filtertyp \"%1\" unbekannt (A, K oder L)"_s.arg(typ));
    return typ;
}

QString storableText(const QString& text, qsizetype maxLength, const QString& what)
{
    if (text.size() > maxLength)
        bad(u"%1: höchstens %2 Zeichen"_s.arg(what).arg(maxLength));
    for (const QChar c : text) {
        // Rejects codes below 0x20, including tab and line breaks, and DEL. The length check
        // before it counts UTF-16 units.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            bad(u"%1: Steuerzeichen sind nicht erlaubt"_s.arg(what));
    }
    return text;
}

} // namespace korvexd::args
