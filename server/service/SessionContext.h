#pragma once

#include "service/ArticleSearch.h"

#include <QString>

#include <memory>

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

    // The company the server-side routines work for; BadArguments before it is set.
    const QString& requireFirma() const;
};

} // namespace korvexd
