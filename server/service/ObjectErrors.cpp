/*
 * Throws the service errors for names an object lacks. Each message names the class first and the
 * member second.
 */
#include "service/ObjectErrors.h"

#include "service/Service.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd::errors {

void unknownProperty(const QString& className, const QString& name)
{
    throw ServiceError(UnknownProperty, u"<PROPERTY DOES NOT EXIST> %1 hat keine Eigenschaft %2"_s.arg(className, name));
}

void readOnlyProperty(const QString& className, const QString& name)
{
    // Reuses the UnknownProperty number, so a client tells a read-only property from a missing one
    // only by the text.
    throw ServiceError(UnknownProperty, u"Eigenschaft %2 von %1 ist nicht änderbar"_s.arg(className, name));
}

void unknownMethod(const QString& className, const QString& name)
{
    throw ServiceError(UnknownMethod, u"<METHOD DOES NOT EXIST> %1 hat keine Methode %2"_s.arg(className, name));
}

} // namespace korvexd::errors
