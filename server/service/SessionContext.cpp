#include "service/SessionContext.h"

#include "service/Service.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

// The permission group whose users may change what every client relies on.
const QString kAdminGroup = u"ADMIN"_s;

} // namespace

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

bool SessionContext::admits(const Demand& demand) const
{
    if (!signedOn)
        return demand.access == Access::Anyone;
    return std::all_of(demand.companies.cbegin(), demand.companies.cend(),
               [&](const QString& company) { return company == signedOn->firma; })
        && (demand.access != Access::Admin || signedOn->group == kAdminGroup);
}

void SessionContext::admit(const Demand& demand, const QString& what) const
{
    if (demand.access != Access::Anyone)
        requireSignedOn();
    if (!signedOn)
        return;
    for (const QString& company : demand.companies) {
        if (company != signedOn->firma) {
            throw ServiceError(ForeignCompany,
                u"%1: Zugriff auf Firma \"%2\" verweigert, die Sitzung ist bei Firma %3 angemeldet"_s.arg(
                    what, company.left(20), signedOn->firma));
        }
    }
    if (demand.access == Access::Admin && signedOn->group != kAdminGroup) {
        throw ServiceError(NotPermitted,
            u"%1: keine Berechtigung, das dürfen nur Benutzer der Berechtigungsgruppe %2"_s.arg(what, kAdminGroup));
    }
}

ChangeAuthor SessionContext::changeAuthor() const
{
    requireSignedOn();
    return {signedOn->code, signedOn->name, QDateTime::currentDateTimeUtc()};
}

} // namespace korvexd
