#pragma once

#include <QString>
#include <QStringList>

namespace korvex {

// Splits a command's written output at a one-character delimiter (a longer or empty
// delimiter never matches). fields[0] stays unused; fields are stored from index 1 and
// the upper bound (fields.size() - 1) starts at 10 and grows by 10. Empty fields between
// delimiters are kept; a trailing delimiter adds no empty field. Returns the count.
int SplitServerOutput(const QString& output, const QString& delimiter, QStringList& fields);

} // namespace korvex
