/*
 * Keeps entries and their data in two parallel lists of equal length: addEntry() appends to both
 * and clear() empties both, so an index means the same entry in each. The current text is separate
 * and need not match any entry.
 */
#include "FakeCombo.h"

namespace korvex::test {

void FakeCombo::clear()
{
    entries.clear();
    data.clear();
    // Counts the calls, so a test can check how often the list was rebuilt.
    ++clearCount;
}

void FakeCombo::addEntry(const QString& text)
{
    entries.append(text);
    data.append(QVariant());
}

int FakeCombo::entryCount() const
{
    return int(entries.size());
}

QString FakeCombo::entryText(int index) const
{
    return entries.value(index);
}

QVariant FakeCombo::entryData(int index) const
{
    return data.value(index);
}

void FakeCombo::setEntryData(int index, const QVariant& value)
{
    // An index out of range is ignored.
    if (index >= 0 && index < data.size())
        data[index] = value;
}

QString FakeCombo::text() const
{
    return current;
}

void FakeCombo::setText(const QString& text)
{
    current = text;
}

} // namespace korvex::test
