#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QVariantList>

// Statements over many numbers or rows at once, so that a save of thousands of entries
// costs tens of statements, not thousands (a round trip each on PostgreSQL). Only a few
// statement texts come of it, so each is prepared once per connection.
namespace korvexd {

class SqlConnection;

namespace batch {

// Numbers one statement asks for; a shorter piece is padded with its last number.
inline constexpr qsizetype kNumbersPerStatement = 64;

// " IN (?, ?, ...)" with kNumbersPerStatement placeholders, to end a statement with.
QString inNumbers();

// The numbers, among numbers, that head + inNumbers() + tail (values bound first)
// answers in its first column; it runs once per kNumbersPerStatement numbers. Also for
// a DELETE whose tail is " RETURNING nr".
QSet<qint64> numbersFound(SqlConnection& connection, const QString& head, const QVariantList& values,
    const QList<qint64>& numbers, const QString& tail = QString());

// Runs "head VALUES (?, ...), (?, ...), ..." over rows (each of the same number of
// values), up to kNumbersPerStatement rows a statement, in order.
void insertRows(SqlConnection& connection, const QString& head, const QList<QVariantList>& rows);

} // namespace batch
} // namespace korvexd
