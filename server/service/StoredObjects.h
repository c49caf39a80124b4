#pragma once

#include "service/DeclaredObject.h"

#include <memory>

namespace korvexd {

struct SessionContext;

// Opens the stored objects of the personnel and connection classes by id
// ("<company>||<key>", or the number of a KX.KassaSW entry).
// Throws UnknownObject when there is no object with that id.
using SessionPtr = std::shared_ptr<SessionContext>;
std::unique_ptr<DeclaredObject> openPerson(const SessionPtr& session, const QString& id);
std::unique_ptr<DeclaredObject> openDepartment(const SessionPtr& session, const QString& id);
std::unique_ptr<DeclaredObject> openPersBasis(const SessionPtr& session, const QString& id);
// A connection entry is readable by every session (see ConnectionEntryObject).
std::unique_ptr<DeclaredObject> openConnectionEntry(const SessionPtr& session, const QString& id);

// The company a compound id "<company>||<key>" names, as the openers above take it;
// empty for an id of another form (which names no object).
QString companyOfId(const QString& id);

} // namespace korvexd
