#pragma once

#include "service/MethodObject.h"

#include <memory>

namespace korvexd {

struct SessionContext;

// KX.Windows: "Xecute" runs one of the accepted command lines in the session.
class WindowsObject final : public MethodObject {
public:
    explicit WindowsObject(std::shared_ptr<SessionContext> session);

    QVariant call(const QString& method, const QVariantList& args) override;

private:
    std::shared_ptr<SessionContext> m_session;
};

} // namespace korvexd
