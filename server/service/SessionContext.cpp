/*
 * Enforces a session's access rules: refusal() finds the rule a request breaks, admit() turns that
 * into a thrown ServiceError with a German description, and admits() reports it as a bool. Every
 * check reads the shared signedOn identity, so its outcome follows the latest sign-on.
 * requireFirma, requireSignedOn and changeAuthor each guard one precondition the same way.
 */
#include "service/SessionContext.h"

#include "service/Service.h"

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

// refusal writes through foreignCompany without a check whenever a named company differs, so
// callers pass the address of a local string. Companies are compared with signedOn->firma, the
// sign-on's company, not with the session's firma field.
std::optional<korvex::protocol::ErrorNumber> SessionContext::refusal(const Demand& demand,
    QString* foreignCompany) const
{
    if (!signedOn)
        return demand.access == Access::Anyone ? std::nullopt : std::optional(NotSignedOn);
    for (const QString& company : demand.companies) {
        if (company != signedOn->firma) {
            *foreignCompany = company;
            return ForeignCompany;
        }
    }
    // Only the group name ADMIN passes an Admin demand; any other group, an empty one included,
    // gets NotPermitted.
    if (demand.access == Access::Admin && signedOn->group != kAdminGroup)
        return NotPermitted;
    return std::nullopt;
}

bool SessionContext::admits(const Demand& demand) const
{
    QString company;
    return !refusal(demand, &company);
}

void SessionContext::admit(const Demand& demand, const QString& what) const
{
    QString company;
    // No refusal maps to 0, which falls to default and returns. NotSignedOn is raised through
    // requireSignedOn, so it carries the same description as that method's other callers.
    switch (refusal(demand, &company).value_or(korvex::protocol::ErrorNumber(0))) {
    case NotSignedOn:
        requireSignedOn();
        break;
    case ForeignCompany:
        // Reached only with signedOn set, since refusal returns ForeignCompany only after its
        // signed-on check; the named company is cut to 20 characters in the message.
        throw ServiceError(ForeignCompany,
            u"%1: Zugriff auf Firma \"%2\" verweigert, die Sitzung ist bei Firma %3 angemeldet"_s.arg(
                what, company.left(20), signedOn->firma));
    case NotPermitted:
        throw ServiceError(NotPermitted,
            u"%1: keine Berechtigung, das dürfen nur Benutzer der Berechtigungsgruppe %2"_s.arg(what, kAdminGroup));
    default:
        break;
    }
}

ChangeAuthor SessionContext::changeAuthor() const
{
    requireSignedOn();
    // The time is taken at this call, in UTC, not at sign-on.
    return {signedOn->code, signedOn->name, QDateTime::currentDateTimeUtc()};
}

} // namespace korvexd
