/*
 * Checks one raw cell against its Field and turns it into the stored form, or returns a German
 * error. checkValue trims every type except text, handles empty cells, then branches by type:
 * numbers lose their leading zeros and become qint64, dates become dd.MM.yyyy, and texts pass
 * checkText on the way to the 7-bit form. displayValue turns a stored value back for output.
 */
#include "masterdata/FieldCheck.h"

#include "csv/CsvWriter.h"
#include "store/TextForm.h"

#include <QDate>

using namespace Qt::Literals::StringLiterals;

namespace korvexd::masterdata {
namespace {

// The characters of the 7-bit form that stand for umlauts: a text holding one would
// come back with the umlaut instead.
constexpr char16_t kTakenCharacters[] = u"{|}~[\\]\u00f5";

QString shown(const QString& text)
{
    // Quotes the value for a message, cutting it to 40 characters plus an ellipsis so a long cell
    // does not swamp the error.
    return u"\"%1\""_s.arg(text.size() > 40 ? text.left(40) + u"…"_s : text);
}

bool allDigits(const QString& text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return !text.isEmpty();
}

// The value of a text of at most 18 digits after its leading zeros (allDigits holds).
qint64 digitsValue(QStringView text)
{
    // Eighteen digits stay below 10^18, inside qint64; callers strip the leading zeros and cap the
    // length first.
    qint64 value = 0;
    for (const QChar c : text)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

// A date as spreadsheets write it in Germany: 1.1.2026, 01.01.26, 2026-01-01 (a two-digit
// year is of this century); invalid when it is none.
QDate germanDate(const QString& text)
{
    for (const QString& format : {u"d.M.yyyy"_s, u"yyyy-MM-dd"_s}) {
        if (const QDate date = QDate::fromString(text, format); date.isValid())
            return date;
    }
    const QDate shortYear = QDate::fromString(text, u"d.M.yy"_s);
    // Example: "01.01.26" parses as 1926 and becomes 2026, and a year of 99 gives 2099, not 1999.
    return shortYear.isValid() ? shortYear.addYears(100) : QDate(); // Qt reads "yy" as 19yy
}

// "J oder N", "J, N oder Z"
QString letterList(const QString& letters)
{
    QStringList each;
    for (const QChar c : letters)
        each.append(QString(c));
    // For "JNZ", last is "Z" and each holds J and N, which gives "J, N oder Z"; a single letter is
    // returned alone.
    const QString last = each.takeLast();
    return each.isEmpty() ? last : each.join(u", "_s) + u" oder "_s + last;
}

CheckedValue failed(const QString& error)
{
    return {QVariant(), error};
}

CheckedValue checkText(const Field& field, const QString& text)
{
    // The length is counted on the text as given, before toSevenBit maps it.
    if (text.size() > field.maxLength)
        return failed(u"%1 ist länger als %2 Zeichen"_s.arg(shown(text)).arg(field.maxLength));
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0))
            return failed(u"%1 enthält ein Steuerzeichen (Zeilenumbruch, Tabulator ...)"_s.arg(shown(text)));
        for (const char16_t taken : kTakenCharacters) {
            // Skipping zero drops the string literal's terminating null, which the range-for also
            // visits.
            if (taken != 0 && c == QChar(taken)) {
                return failed(
                    u"%1 enthält \"%2\", das korvexd als \"%3\" speichert: bitte ein anderes Zeichen"_s.arg(
                        shown(text), QString(c), textform::toDisplay(QString(c))));
            }
        }
    }
    return {textform::toSevenBit(text), QString()};
}

} // namespace

CheckedValue checkValue(const Field& field, const QString& rawText)
{
    // Texts keep their spaces, while every other type is trimmed, so " 42 " is read as 42 and a
    // cell of only spaces counts as empty.
    QString text = field.type == FieldType::Text ? rawText : rawText.trimmed();
    // An export's apostrophe before a text a spreadsheet would run (csv/CsvWriter.h).
    if (field.type == FieldType::Text && text.startsWith(u'\'') && csv::CsvWriter::looksLikeFormula(QStringView(text).mid(1)))
        text.remove(0, 1);
    if (text.isEmpty()) {
        if (!field.mayBeEmpty)
            return failed(u"Wert fehlt"_s);
        // An empty optional number becomes NULL; every other empty optional field stores an empty,
        // non-null text.
        if (field.type == FieldType::Number)
            return {QVariant(), QString()};
        return {QString(QLatin1StringView("")), QString()};
    }
    switch (field.type) {
    case FieldType::Number:
    case FieldType::Integer:
    {
        if (!allDigits(text))
            return failed(u"%1 ist keine Zahl"_s.arg(shown(text)));
        QStringView digits(text);
        // Leading zeros are dropped but one digit is kept: "0042" becomes "42" and "000" becomes
        // "0".
        while (digits.size() > 1 && digits.front() == u'0')
            digits = digits.mid(1);
        // Integer is capped at 18 digits, the most digitsValue can hold; Number uses the column's
        // own length.
        const int most = field.type == FieldType::Number ? field.maxLength : 18;
        if (digits.size() > most && most == kCodeDigits)
            return failed(u"%1 hat mehr als %2 Ziffern: mehr nimmt die Spalte \"Code\" des Programms nicht"_s.arg(
                shown(text)).arg(most));
        if (digits.size() > most)
            return failed(u"%1 hat mehr als %2 Ziffern"_s.arg(shown(text)).arg(most));
        return {digitsValue(digits), QString()};
    }
    case FieldType::Digits:
        if (!allDigits(text))
            return failed(u"%1 ist keine Zahl"_s.arg(shown(text)));
        // Digits keep their leading zeros and stay text, and those zeros count toward maxLength.
        if (text.size() > field.maxLength)
            return failed(u"%1 hat mehr als %2 Ziffern"_s.arg(shown(text)).arg(field.maxLength));
        return {text, QString()};
    case FieldType::Flag:
        // The value must be one letter from field.letters, compared case-sensitively, so "j" fails
        // where "J" is allowed.
        if (text.size() != 1 || !field.letters.contains(text.front()))
            return failed(u"%1 ist nicht %2"_s.arg(shown(text), letterList(field.letters)));
        return {text, QString()};
    case FieldType::Year:
        if (text.size() != 4 || !allDigits(text))
            return failed(u"%1 ist kein Jahr (vier Ziffern)"_s.arg(shown(text)));
        return {text, QString()};
    case FieldType::Date: {
        const QDate date = germanDate(text);
        if (!date.isValid())
            return failed(u"%1 ist kein Datum (TT.MM.JJJJ, T.M.JJJJ, TT.MM.JJ oder JJJJ-MM-TT)"_s.arg(shown(text)));
        // Every accepted form is stored one way: "2026-01-01" becomes "01.01.2026".
        return {date.toString(u"dd.MM.yyyy"_s), QString()};
    }
    case FieldType::Text:
        return checkText(field, text);
    }
    return failed(u"unbekannte Art von Spalte"_s);
}

QString displayValue(const Field& field, const QVariant& stored)
{
    if (stored.isNull())
        return QString();
    if (field.type == FieldType::Text)
        return textform::toDisplay(stored.toString());
    return stored.toString();
}

} // namespace korvexd::masterdata
