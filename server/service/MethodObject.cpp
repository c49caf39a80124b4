/*
 * Gives method-only objects their fixed behaviour: any property read or write is UnknownProperty,
 * and save does nothing. Only calls have a demand of their own, taken from the subclass's
 * callDemand.
 */
#include "service/MethodObject.h"

namespace korvexd {

MethodObject::MethodObject(QString className)
    : m_className(std::move(className))
{
}

QVariant MethodObject::property(const QString& name)
{
    errors::unknownProperty(m_className, name);
}

void MethodObject::setProperty(const QString& name, const QVariant&)
{
    errors::unknownProperty(m_className, name);
}

void MethodObject::save()
{
    // Methods store at once; there is nothing left to save.
}

Demand MethodObject::demand(Operation operation, const QString& name, const QVariantList& values) const
{
    if (operation == Operation::Call)
        return callDemand(name, values);
    return Demand{Access::SignedOn, {}};
}

} // namespace korvexd
