#pragma once

#include "service/MethodObject.h"

#include <memory>

namespace korvexd {

class Store;

// Filter.Auswahl: reads, checks and changes the entries of the filters.
class FilterObject final : public MethodObject {
public:
    explicit FilterObject(std::shared_ptr<Store> store);

    QVariant call(const QString& method, const QVariantList& args) override;

private:
    QString readEntry(const QString& method, const QString& typ, const QVariantList& args);
    QString describe(const QVariantList& args);
    void addEntry(const QVariantList& args);
    void removeEntry(const QVariantList& args);
    void handOverToTills(const QVariantList& args);

    std::shared_ptr<Store> m_store;
};

} // namespace korvexd
