/*
 * Checks sign-on passwords against stored hashes and throttles failed attempts per client address
 * and per user code. Every attempt first passes requireNoWait on its keys, and every failure goes
 * through countFailure, which may start a wait and logs keys that just began waiting. A successful
 * sign-on clears only the user key and builds the identity map from the person, department and
 * personnel records. Throttle state is touched only under m_throttleMutex; store reads and hash
 * checks run outside it.
 */
#include "service/Authenticator.h"

#include "service/Service.h"
#include "service/StoreCall.h"
#include "store/Store.h"
#include "store/TextForm.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

[[noreturn]] void refuse()
{
    throw ServiceError(SignOnRefused, u"Anmeldung abgelehnt: Personalcode oder Passwort falsch"_s);
}

[[noreturn]] void missing(const QString& className, const QString& id)
{
    throw ServiceError(UnknownObject, u"<LOAD> %1 mit der ID \"%2\" existiert nicht"_s.arg(className, id));
}

} // namespace

// The decoy hash is made once here at the configured cost, so checking an unknown code costs as
// much as checking a real one.
Authenticator::Authenticator(std::shared_ptr<Store> store, const PasswordCost& cost, Log log, SignOnThrottle throttle)
    : m_store(std::move(store))
    , m_log(std::move(log))
    , m_throttle(std::move(throttle))
    , m_decoyHash(hashPassword(u"decoy"_s, cost))
{
}

void Authenticator::requireNoWait(const QStringList& keys)
{
    // The longest wait of all the keys decides. It is rounded up to whole seconds, so 1500 ms
    // shows as 2 and 1 ms as 1.
    qint64 wait = 0;
    {
        const std::lock_guard lock(m_throttleMutex);
        for (const QString& key : keys)
            wait = std::max(wait, m_throttle.waitMs(key));
    }
    if (wait > 0) {
        throw ServiceError(TooManyAttempts,
            u"Zu viele fehlgeschlagene Anmeldungen; bitte in %1 Sekunden noch einmal versuchen"_s.arg((wait + 999) / 1000));
    }
}

void Authenticator::countFailure(const QStringList& keys, const QString& what, const QString& peerAddress)
{
    QStringList nowWaiting;
    {
        const std::lock_guard lock(m_throttleMutex);
        for (const QString& key : keys) {
            // Only keys for which failed reports that they now start waiting are logged, so a
            // burst shows once per key, not once per guess.
            if (m_throttle.failed(key))
                nowWaiting.append(key);
        }
    }
    // Logging happens after the lock is released, so a slow log cannot hold up other workers'
    // throttle checks.
    if (!m_log)
        return;
    for (const QString& key : std::as_const(nowWaiting))
        m_log(u"%1 from %2 failed repeatedly (%3); further attempts are delayed"_s.arg(what, peerAddress, key));
}

QVariantMap Authenticator::identityOf(const QString& company, const PersonRecord& person)
{
    // Missing-record IDs are the company, "||" and the number, for example company "1" and
    // department 42 give "1||42".
    const QString firmaKey = company + u"||"_s;
    const auto department = callStore([&] { return m_store->department(company, person.abtnr); });
    if (!department)
        missing(u"KX.ParPersAbt"_s, firmaKey + QString::number(person.abtnr));
    const auto basis = callStore([&] { return m_store->persBasis(company, person.pnr); });
    if (!basis)
        missing(u"KX.PersBasis"_s, firmaKey + QString::number(person.pnr));
    return {
        {u"name"_s, textform::toDisplay(person.pname)},
        {u"personnelNumber"_s, QString::number(person.pnr)},
        {u"departmentNumber"_s, QString::number(department->abtnr)},
        {u"departmentName"_s, textform::toDisplay(department->bezeichnung)},
        {u"mainDepartmentNumber"_s, QString::number(department->habtnr)},
        {u"dw"_s, person.dw},
        {u"group"_s, person.bergrp},
        {u"fax"_s, basis->fax},
        {u"email"_s, textform::toDisplay(basis->email)},
        {u"active"_s, person.aktiv == u"J"_s},
    };
}

Authenticator::Outcome Authenticator::signOn(const QString& company, const QString& code, const QString& password,
                                             const QString& peerAddress)
{
    const QString firma = company.trimmed();
    // keys.at(1) is the user key, which succeeded clears later; the address key at index 0 stays.
    const QStringList keys{SignOnThrottle::addressKey(peerAddress), SignOnThrottle::userKey(firma, code)};
    requireNoWait(keys);

    const auto person = callStore([&] { return m_store->person(firma, code); });
    // A user without a password (imported, none set yet) is checked against the decoy,
    // as an unknown code is: both take as long, and both are refused.
    const bool hasPassword = person && isPasswordHash(person->passwordHash);
    const QString& hash = hasPassword ? person->passwordHash : m_decoyHash;
    // The hash is verified even with no person or no password hash. The "&& hasPassword" after it
    // makes a match against the decoy still a refusal.
    const bool matches = callStore([&] { return verifyPassword(hash, password); }) && hasPassword;
    if (!matches) {
        countFailure(keys, u"sign-on"_s, peerAddress);
        refuse();
    }
    {
        const std::lock_guard lock(m_throttleMutex);
        // Only the user code's count is cleared, so failures counted against the address keep
        // running.
        m_throttle.succeeded(keys.at(1));
    }
    Outcome outcome;
    outcome.identity = identityOf(firma, *person);
    // An inactive user with the right password gets the identity but no user, so the session is
    // not signed on.
    if (outcome.identity.value(u"active"_s).toBool())
        outcome.user = SignedOnUser{firma, code, person->pname};
    return outcome;
}

QString Authenticator::userByPassword(const QString& company, const QString& password, const QString& peerAddress)
{
    // An empty password returns at once, before the throttle check, and counts no failure.
    if (password.isEmpty())
        return QString();
    const QStringList keys{SignOnThrottle::addressKey(peerAddress)};
    requireNoWait(keys);
    const QList<PersonRecord> people = callStore([&] { return m_store->people(company.trimmed()); });
    // Each person's hash is verified in turn until the first match, so the cost grows with the
    // company's number of users. A miss counts only against the address.
    for (const PersonRecord& person : people) {
        if (callStore([&] { return verifyPassword(person.passwordHash, password); }))
            return person.code;
    }
    countFailure(keys, u"password look-up"_s, peerAddress);
    return QString();
}

} // namespace korvexd
