#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <optional>

// Conversions between optional numbers and SQL values, and of numbers given as text.
namespace korvexd {

// A number as a user types it: digits (at most 18) with blanks around. Anything else,
// and an empty text, is none.
inline std::optional<qint64> numberOfDigits(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 18)
        return std::nullopt;
    for (const QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return trimmed.toLongLong();
}

inline QVariant sqlValue(const std::optional<qint64>& value)
{
    return value ? QVariant(*value) : QVariant();
}

inline std::optional<qint64> optionalNumber(const QSqlQuery& row, int column)
{
    const QVariant value = row.value(column);
    if (value.isNull())
        return std::nullopt;
    return value.toLongLong();
}

} // namespace korvexd
