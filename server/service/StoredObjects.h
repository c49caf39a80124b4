#pragma once

#include "service/Service.h"

#include <memory>

namespace korvexd {

class Store;
struct SessionContext;

// Opens the stored objects of the personnel and connection classes by id
// ("<company>||<key>", or the number of a KX.KassaSW entry).
// Throws UnknownObject when there is no object with that id.
std::unique_ptr<ServiceObject> openPerson(const std::shared_ptr<Store>& store, const QString& id);
std::unique_ptr<ServiceObject> openDepartment(const std::shared_ptr<Store>& store, const QString& id);
std::unique_ptr<ServiceObject> openPersBasis(const std::shared_ptr<Store>& store, const QString& id);
// A connection entry is readable by every session; storing changes needs a signed-on one.
std::unique_ptr<ServiceObject> openConnectionEntry(const std::shared_ptr<SessionContext>& session, const QString& id);

} // namespace korvexd
