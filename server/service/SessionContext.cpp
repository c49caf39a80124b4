#include "service/SessionContext.h"

#include "service/Service.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

const QString& SessionContext::requireFirma() const
{
    if (firma.isEmpty())
        throw ServiceError(BadArguments, u"<UNDEFINED> FIRMA ist nicht gesetzt (S FIRMA=... fehlt)"_s);
    return firma;
}

void SessionContext::requireSignedOn() const
{
    if (!signedOn)
        throw ServiceError(NotSignedOn, u"nicht angemeldet"_s);
}

ChangeAuthor SessionContext::changeAuthor() const
{
    requireSignedOn();
    return {signedOn->code, signedOn->name, QDateTime::currentDateTimeUtc()};
}

} // namespace korvexd
