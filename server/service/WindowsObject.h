#pragma once

#include "service/MethodObject.h"
#include "service/XecuteCommand.h"

#include <memory>

namespace korvexd {

struct SessionContext;

// KX.Windows: "Xecute" runs one of the accepted command lines in the session; each
// command line's shape declares who may run it and which company it names.
class WindowsObject final : public MethodObject {
public:
    explicit WindowsObject(std::shared_ptr<SessionContext> session);

    QVariant call(const QString& method, const QVariantList& args) override;

protected:
    Demand callDemand(const QString& method, const QVariantList& args) const override;

private:
    static XecuteCommand command(const QVariantList& args);

    std::shared_ptr<SessionContext> m_session;
};

} // namespace korvexd
