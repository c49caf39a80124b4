#pragma once

#include "service/ArticleSearch.h"
#include "service/Authenticator.h"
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

    // The company the server-side routines work for; BadArguments before it is set.
    const QString& requireFirma() const;
    // Throws NotSignedOn ("nicht angemeldet") for an anonymous session.
    void requireSignedOn() const;
    // The signed-on user, now: recorded with a change. Throws NotSignedOn.
    ChangeAuthor changeAuthor() const;
};

} // namespace korvexd
