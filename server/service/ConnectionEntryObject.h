#pragma once

#include "service/Service.h"
#include "store/StoreRecords.h"

#include <memory>

namespace korvexd {

struct SessionContext;

// A KX.KassaSW connection entry: its properties may be changed and sys_save stores
// them, in a signed-on session only (every client finds its server through them).
class ConnectionEntryObject final : public ServiceObject {
public:
    ConnectionEntryObject(std::shared_ptr<SessionContext> session, ConnectionEntry entry);

    QVariant property(const QString& name) override;
    void setProperty(const QString& name, const QVariant& value) override;
    QVariant call(const QString& method, const QVariantList& args) override;
    void save() override;

private:
    QString* textField(const QString& name);

    std::shared_ptr<SessionContext> m_session;
    ConnectionEntry m_entry;
};

} // namespace korvexd
