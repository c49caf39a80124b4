#pragma once

#include <QSqlQuery>
#include <QVariant>

#include <optional>

// Conversions between optional numbers and SQL values.
namespace korvexd {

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
