#pragma once

#include "service/Service.h"
#include "store/StoreRecords.h"

#include <memory>

namespace korvexd {

class Store;

// A KX.KassaSW connection entry: its properties may be changed and sys_save stores them.
class ConnectionEntryObject final : public ServiceObject {
public:
    ConnectionEntryObject(std::shared_ptr<Store> store, ConnectionEntry entry);

    QVariant property(const QString& name) override;
    void setProperty(const QString& name, const QVariant& value) override;
    QVariant call(const QString& method, const QVariantList& args) override;
    void save() override;

private:
    QString* textField(const QString& name);

    std::shared_ptr<Store> m_store;
    ConnectionEntry m_entry;
};

} // namespace korvexd
