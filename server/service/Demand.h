#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace korvexd {

// Who may make a request.
enum class Access {
    Anyone,   // an anonymous session too: what the sign-in needs
    SignedOn, // a signed-on session
    Admin,    // a signed-on user of the permission group ADMIN
};

// What a request needs before it may run: who may make it, and the companies it names.
// Every served class, method, query and command line declares it; the session checks it
// for every request in one place (SessionContext::admit), so a company other than the
// signed-on one is refused whatever the request.
struct Demand {
    Access access = Access::SignedOn;
    QStringList companies;
};

// The position of the method argument or query parameter that names the company, or
// NoCompany. A new method or query declares it beside its name.
constexpr qsizetype NoCompany = -1;

// The demand of a call whose value at index company names the company, taken as the
// served methods and queries take it (args::company). A value missing there names none:
// the call then refuses its argument count itself.
Demand demandOf(Access access, qsizetype company, const QVariantList& values);

} // namespace korvexd
