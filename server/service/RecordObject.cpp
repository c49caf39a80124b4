/*
 * Serves one stored record read-only. Properties come from a fixed hash, and writes are refused.
 * The conversion methods named for the class turn a single text argument into display form.
 */
#include "service/RecordObject.h"

#include "service/Arguments.h"
#include "service/ObjectErrors.h"
#include "store/TextForm.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

RecordObject::RecordObject(QString className, QString id, QHash<QString, QVariant> properties,
    QStringList conversionMethods)
    : m_className(std::move(className))
    , m_properties(std::move(properties))
    , m_conversionMethods(std::move(conversionMethods))
{
    // The id is inserted after the given properties, so it replaces any sys_ID among them.
    m_properties.insert(u"sys_ID"_s, id);
}

QVariant RecordObject::property(const QString& name)
{
    const auto it = m_properties.constFind(name);
    if (it == m_properties.cend())
        errors::unknownProperty(m_className, name);
    return *it;
}

void RecordObject::setProperty(const QString& name, const QVariant&)
{
    if (!m_properties.contains(name))
        errors::unknownProperty(m_className, name);
    // A known property is refused as read-only and an unknown one as unknown, so the client learns
    // which case applies.
    errors::readOnlyProperty(m_className, name);
}

QVariant RecordObject::call(const QString& method, const QVariantList& args)
{
    if (!m_conversionMethods.contains(method))
        errors::unknownMethod(m_className, method);
    args::expectCount(args, 1, method);
    return textform::toDisplay(args::text(args, 0, method));
}

Demand RecordObject::demand(Operation, const QString&, const QVariantList&) const
{
    return Demand{Access::SignedOn, {}};
}

void RecordObject::save()
{
    // Nothing can have changed: every property is read-only.
}

} // namespace korvexd
