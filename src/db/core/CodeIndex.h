#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

namespace korvex {

// Which codes (column 0 of the filter table) some row holds, and how many rows hold
// each. Codes of digits, the usual case, are kept as numbers: a set entry of eight bytes
// instead of a copied text in a hash node.
class CodeIndex final {
public:
    void add(QStringView code);
    void remove(QStringView code);
    bool contains(QStringView code) const;
    void clear();

private:
    // Up to 17 digits, leading zeros included, as one number: value * 32 + length.
    static std::optional<qint64> numberKey(QStringView code);
    bool holdsNumber(qint64 key) const;

    // Held by one row at least: keys that fit 32 bits (numbers of up to 8 digits, the
    // usual case) in half the room of the others.
    QSet<quint32> m_shortNumbers;
    QSet<qint64> m_numbers;
    QHash<qint64, int> m_repeats; // held by more than one row: how many rows more
    QHash<QString, int> m_others; // codes that are no such number: how many rows
};

} // namespace korvex
