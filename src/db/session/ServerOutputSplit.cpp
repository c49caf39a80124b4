/*
 * Splits server output into a 1-based field list that grows in steps of ten.
 */
#include "ServerOutputSplit.h"

namespace korvex {

namespace {

constexpr int BoundStep = 10;

void store(QStringList& fields, int& count, const QString& field)
{
    ++count;
    // Example: the first store makes count 1 in an 11-entry list; the eleventh needs index 11 and
    // grows the list to 21.
    while (count > fields.size() - 1)
        fields.resize(fields.size() + BoundStep);
    fields[count] = field;
}

} // namespace

int SplitServerOutput(const QString& output, const QString& delimiter, QStringList& fields)
{
    fields = QStringList(BoundStep + 1);
    int count = 0;
    const bool canMatch = delimiter.size() == 1;
    QString current;
    for (const QChar c : output) {
        if (canMatch && c == delimiter.front()) {
            store(fields, count, current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        store(fields, count, current);
    return count;
}

} // namespace korvex
