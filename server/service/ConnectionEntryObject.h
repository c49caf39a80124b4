#pragma once

#include "service/DeclaredObject.h"
#include "store/StoreRecords.h"

#include <memory>

namespace korvexd {

struct SessionContext;

// A KX.KassaSW connection entry: anyone may read it and change the opened instance (the
// sign-in picks its server from them), but every client finds its server through them,
// so only an administrator (permission group ADMIN) of the entry's company may store a
// change, and only for that company.
class ConnectionEntryObject final : public DeclaredObject {
public:
    ConnectionEntryObject(std::shared_ptr<SessionContext> session, ConnectionEntry entry);

    QVariant property(const QString& name) override;
    void setProperty(const QString& name, const QVariant& value) override;
    QVariant call(const QString& method, const QVariantList& args) override;
    void save() override;
    Demand demand(Operation operation, const QString& name, const QVariantList& values) const override;

private:
    QString* textField(const QString& name);

    std::shared_ptr<SessionContext> m_session;
    ConnectionEntry m_entry;
    const QString m_storedFirma; // the company the stored entry belongs to
};

} // namespace korvexd
