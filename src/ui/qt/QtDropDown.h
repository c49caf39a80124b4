#pragma once

#include "ui/Combo.h"

#include <QPointer>

class QComboBox;

namespace korvex {

// Combo over a plain drop-down QComboBox (no typing, one column): setting the text
// selects the entry with that text.
class QtDropDown final : public Combo {
public:
    explicit QtDropDown(QComboBox* box);

    void clear() override;
    void addEntry(const QString& text) override;
    int entryCount() const override;
    QString entryText(int index) const override;
    QVariant entryData(int index) const override;
    void setEntryData(int index, const QVariant& data) override;
    QString text() const override;
    void setText(const QString& text) override;

private:
    QPointer<QComboBox> m_box;
};

} // namespace korvex
