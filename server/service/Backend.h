#pragma once

#include "Service.h"
#include "store/PasswordHash.h"

#include <QString>

#include <functional>
#include <memory>

namespace korvexd {

// Sizes of the generated demo company; the defaults are the shipped demo data,
// larger values build sets for benchmarks.
struct DemoSize {
    int articles = 2000;
    int customers = 500;
    int suppliers = 100;
    int bigFilterEntries = 1200; // the one long article filter

    bool operator==(const DemoSize&) const = default;
};

struct ServiceSettings {
    // Cost of the password hashes made from now on (new passwords, a migration).
    PasswordCost passwordCost = PasswordCost::interactive();
    // Where the service reports bursts of failed sign-ons; nothing when empty. Called
    // from the workers that run the sessions' requests, possibly several at once.
    std::function<void(const QString&)> log;
    // Failed sign-ons and password look-ups per client address and per user code before
    // each further failure makes the next attempt wait (see SignOnThrottle).
    int signOnFreeFailures = 5;
};

// database is korvexd's --db value: an SQLite file path, or a postgresql:// URL (see
// store/StoreLocation.h).

// Opens (and on first start creates, from the versioned schema files) the store at
// database and serves the client's classes from it. publishFolder: the folder the tills
// read their assortments from (korvexd --publish-dir; see TillPublisher); empty:
// "SortimentKassa" only records the hand-over. Throws ServiceError.
std::unique_ptr<Service> openStoreService(const QString& database, const ServiceSettings& settings = {},
                                          const QString& publishFolder = {});

// Fills the store at database with the demo company, replacing earlier demo data.
void initDemoData(const QString& database, const DemoSize& size,
                  const PasswordCost& cost = PasswordCost::interactive());

// Sets a user's password (stored as a hash at cost). False when the company has no
// user with that code (7-bit form, as stored). Throws ServiceError.
bool setUserPassword(const QString& database, const QString& company, const QString& code,
                     const QString& password, const PasswordCost& cost = PasswordCost::interactive());

} // namespace korvexd
