/*
 * Hashes and checks passwords with libsodium's Argon2id in its text form, which carries salt and
 * cost. Each function that calls libsodium first runs ensureSodium, whose static local runs
 * sodium_init once and keeps the result. The three cost presets hand over libsodium's own limits,
 * and fromName picks one by its name.
 */
#include "store/PasswordHash.h"

#include "store/StoreError.h"

#include <sodium.h>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

void ensureSodium()
{
    // sodium_init is safe to call more than once; below zero means no usable randomness.
    static const int ready = sodium_init();
    // ready keeps a failed result, so every later call throws again.
    if (ready < 0)
        throw StoreError(u"libsodium lässt sich nicht initialisieren"_s);
}

} // namespace

PasswordCost PasswordCost::interactive()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordCost PasswordCost::moderate()
{
    return {crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE};
}

PasswordCost PasswordCost::minimum()
{
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

bool PasswordCost::fromName(const QString& name, PasswordCost* cost)
{
    // An unknown name leaves *cost unchanged.
    if (name == u"interactive"_s)
        *cost = interactive();
    else if (name == u"moderate"_s)
        *cost = moderate();
    else if (name == u"minimum"_s)
        *cost = minimum();
    else
        return false;
    return true;
}

QString hashPassword(const QString& password, const PasswordCost& cost)
{
    ensureSodium();
    const QByteArray bytes = password.toUtf8();
    // crypto_pwhash_STRBYTES includes the terminating zero the call writes, so out reads as a C
    // string.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()), cost.opsLimit,
                              cost.memLimit, crypto_pwhash_ALG_ARGON2ID13)
        != 0) {
        throw StoreError(u"Passwort-Hash: zu wenig Speicher für die eingestellten Kosten"_s);
    }
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString& storedHash, const QString& password)
{
    // Checked first, so a plain stored password is refused without calling libsodium.
    if (!isPasswordHash(storedHash))
        return false;
    ensureSodium();
    const QByteArray stored = storedHash.toLatin1();
    // A text this long would leave no room for the terminating zero that verification reads up to.
    if (stored.size() >= qsizetype(crypto_pwhash_STRBYTES))
        return false;
    char str[crypto_pwhash_STRBYTES] = {};
    std::copy(stored.cbegin(), stored.cend(), str);
    const QByteArray bytes = password.toUtf8();
    // Cost and salt come from str itself; only 0 means a match.
    return crypto_pwhash_str_verify(str, bytes.constData(), static_cast<unsigned long long>(bytes.size())) == 0;
}

bool isPasswordHash(const QString& stored)
{
    return stored.startsWith(QLatin1StringView(crypto_pwhash_argon2id_STRPREFIX));
}

} // namespace korvexd
