#include "service/MethodObject.h"

#include "service/ObjectErrors.h"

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

} // namespace korvexd
