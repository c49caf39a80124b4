#pragma once

#include "service/ArticleSearch.h"
#include "service/Authenticator.h"
#include "service/Demand.h"
#include "protocol/ErrorNumber.h"
#include "store/StoreRecords.h"

#include <QString>

#include <memory>
#include <optional>

namespace korvexd {

class Store;

// What one client connection's commands have set, shared by the session and every
// object it hands out (objects may outlive the session object by a moment).
struct SessionContext {
    std::shared_ptr<Store> store;
    QString firma;    // set by "S FIRMA=..."; empty before
    QString filiale;
    QString personal;
    ArticleSearch articleSearch;
    // Empty until a sign-on succeeds; a failed sign-on empties it again.
    std::optional<SignedOnUser> signedOn;
    // Counts the sign-on requests. Each one ends the identity before it, and with it the
    // handles opened under that identity (GatedObject, GatedResultSet).
    quint64 signOns = 0;

    // The company the server-side routines work for; BadArguments before it is set.
    const QString& requireFirma() const;
    // Throws NotSignedOn ("nicht angemeldet") for an anonymous session.
    void requireSignedOn() const;
    // The one check of every request (what names it, for the descriptions): NotSignedOn
    // when it needs a sign-on the session lacks, ForeignCompany when it names a company
    // other than the signed-on one, NotPermitted when it needs a permission group the user
    // lacks. An anonymous session is served what anyone may ask, naming any company: it
    // is the sign-in, before there is a company to compare with.
    void admit(const Demand& demand, const QString& what) const;
    // True when admit() would let the demand pass; it throws nothing.
    bool admits(const Demand& demand) const;
    // The rule of admit() the demand breaks, none when it passes; *foreignCompany: the
    // company it named, for ForeignCompany.
    std::optional<korvex::protocol::ErrorNumber> refusal(const Demand& demand, QString* foreignCompany) const;
    // The signed-on user, now: recorded with a change. Throws NotSignedOn.
    ChangeAuthor changeAuthor() const;
};

} // namespace korvexd
