#pragma once

#include "service/Demand.h"
#include "service/Service.h"

namespace korvexd {

// A served object that declares what each operation on it demands. The session hands
// it out only behind a GatedObject, which checks the demand before the operation runs;
// a class cannot be served without declaring it.
class DeclaredObject : public ServiceObject {
public:
    enum class Operation { Get, Set, Call, Save };

    // What the operation needs: name is the property or method, values the value set or
    // the method's arguments. Throws as the operation itself would for a property or
    // method the class does not have.
    virtual Demand demand(Operation operation, const QString& name, const QVariantList& values) const = 0;
};

} // namespace korvexd
