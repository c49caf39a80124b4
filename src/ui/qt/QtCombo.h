#pragma once

#include "ui/Combo.h"

#include <QComboBox>
#include <QPointer>
#include <QStringList>

class QStandardItemModel;

namespace korvex {

// An editable QComboBox whose drop-down list shows two columns with headers.
// An entry text "first\nsecond" fills the two columns; the edit field shows the first.
class QtCombo final : public Combo {
public:
    QtCombo(QComboBox* box, const QStringList& headers);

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
    QStandardItemModel* m_model;
};

} // namespace korvex
