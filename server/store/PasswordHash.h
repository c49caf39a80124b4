#pragma once

#include <QString>

#include <cstddef>

// Passwords are stored as salted Argon2id hashes in libsodium's self-describing text
// form ("$argon2id$v=19$m=...,t=...,p=1$salt$hash"): each hash carries its own salt and
// cost, so a hash made at one cost verifies under any other setting.
namespace korvexd {

struct PasswordCost {
    unsigned long long opsLimit;
    std::size_t memLimit; // bytes

    // libsodium's interactive limits (about 0.1 s and 64 MiB per hash): the default.
    static PasswordCost interactive();
    // Its moderate limits (about 0.7 s and 256 MiB): for installations that can afford it.
    static PasswordCost moderate();
    // The smallest the library allows: only for tests and throw-away demo databases.
    static PasswordCost minimum();
    // "interactive", "moderate" or "minimum"; false for anything else.
    static bool fromName(const QString& name, PasswordCost* cost);
};

// A new hash with a fresh random salt. Throws StoreError only when the
// system cannot give the memory the cost asks for.
QString hashPassword(const QString& password, const PasswordCost& cost);

// True when password matches the stored hash. A stored text that is not a hash of
// this form matches nothing.
bool verifyPassword(const QString& storedHash, const QString& password);

// Whether a stored text is a hash of this form (not a plain password of old).
bool isPasswordHash(const QString& stored);

} // namespace korvexd
