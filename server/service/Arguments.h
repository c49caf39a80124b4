#pragma once

#include <QString>
#include <QVariantList>

#include <optional>

// Checks of the values a client passes to methods, queries and properties. Texts may
// arrive as text, integer or null (= ""); anything else is BadArguments.
namespace korvexd::args {

void expectCount(const QVariantList& values, qsizetype count, const QString& what);

// Text of value i; integers become their decimal text, null becomes "".
QString text(const QVariantList& values, qsizetype i, const QString& what);
QString text(const QVariant& value, const QString& what);

// The company named by value i, as every method and query takes it: its text without
// blanks around.
QString company(const QVariantList& values, qsizetype i, const QString& what);

// Integer of value i: an integer, or a text of digits (blanks around are allowed).
qint64 integer(const QVariantList& values, qsizetype i, const QString& what);
qint64 integer(const QVariant& value, const QString& what);

// A number typed by a user: digits with optional blanks around. Empty or not a
// number gives nothing.
std::optional<qint64> numberIn(const QString& text);

// A filter type: "A", "K" or "L"; anything else is BadArguments.
QString filterType(const QString& typ);

// A free text that may be stored: at most maxLength characters, no control characters.
QString storableText(const QString& text, qsizetype maxLength, const QString& what);

} // namespace korvexd::args
