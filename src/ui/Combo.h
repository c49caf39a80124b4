#pragma once

#include <QString>
#include <QVariant>

namespace korvex {

// A drop-down combo with two columns. An entry's text holds both columns joined by a
// line feed; each entry also carries a value of its own. The current text is what the
// edit field shows (the first column of a picked entry, or what the user typed).
class Combo {
public:
    virtual ~Combo() = default;
    virtual void clear() = 0;
    virtual void addEntry(const QString& text) = 0;
    virtual int entryCount() const = 0;
    // Indexes count from 0; an index outside the list gives an empty text or value.
    virtual QString entryText(int index) const = 0;
    virtual QVariant entryData(int index) const = 0;
    virtual void setEntryData(int index, const QVariant& data) = 0;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
};

} // namespace korvex
