#pragma once

#include "ui/Combo.h"

#include <QStringList>
#include <QVariantList>

namespace korvex::test {

// A combo that keeps its entries in lists; tests read them back directly.
class FakeCombo final : public Combo {
public:
    void clear() override;
    void addEntry(const QString& text) override;
    int entryCount() const override;
    QString entryText(int index) const override;
    QVariant entryData(int index) const override;
    void setEntryData(int index, const QVariant& data) override;
    QString text() const override;
    void setText(const QString& text) override;

    QStringList entries;
    QVariantList data;
    QString current;
    int clearCount = 0;
};

} // namespace korvex::test
