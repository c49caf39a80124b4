#pragma once

#include "store/StoreRecords.h"

#include <QList>
#include <QString>
#include <QVariantList>

// The arguments of Filter.Auswahl's methods and queries (see docs/data-model.md): the
// company first, the filter number, the type, descriptions and lists of entry numbers.
// Each throws BadArguments naming the method for a value it refuses.
namespace korvexd::filterargs {

// Argument 0; blanks around do not count.
QString company(const QVariantList& args, const QString& method);
// A filter number as the filter list shows it; blanks around do not count.
QString filterNumber(const QVariantList& args, qsizetype i, const QString& method, bool required);
// The number of a filter to be made: digits only, at most 18.
QString newFilterNumber(const QVariantList& args, qsizetype i, const QString& method);
// Company (0), filter number (1) and type (2) of an existing filter.
FilterRef filter(const QVariantList& args, const QString& method);
// A filter's description in the 7-bit form: 1 to 100 characters, blanks around dropped.
QString description(const QVariantList& args, qsizetype i, const QString& method);

// Entry numbers separated by character 255 (kEntrySeparator), each once, in their order;
// empty items are skipped.
QList<qint64> numberList(const QVariantList& args, qsizetype i, const QString& method);
QString listText(const QList<qint64>& numbers);

} // namespace korvexd::filterargs
