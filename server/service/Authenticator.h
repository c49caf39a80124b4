#pragma once

#include "service/SignOnThrottle.h"
#include "store/PasswordHash.h"
#include "store/StoreRecords.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace korvexd {

class Store;

// Who a session signed on as.
struct SignedOnUser {
    QString firma;
    QString code; // 7-bit form, as stored
    QString name; // 7-bit form, as stored at sign-on (recorded with the user's changes)
};

// The password check of korvexd, shared by all sessions: compares against the stored
// Argon2id hashes, loads the identity, and slows down guessing per client address and
// per user code. The stored hash never leaves this class. A success forgets the user
// code's failures, not the address's: a guesser with an account of their own cannot
// wipe the count by signing on between guesses.
//
// Called from several workers at once: the count of failures is guarded by a mutex, the
// password checks (the slow part) run outside it, in parallel. Attempts already past the
// wait check when a key starts waiting still finish, so a guesser with parallel
// connections gets at most one more guess per worker into a waiting time.
class Authenticator final {
public:
    using Log = std::function<void(const QString&)>; // called from any worker

    Authenticator(std::shared_ptr<Store> store, const PasswordCost& cost, Log log, SignOnThrottle throttle = SignOnThrottle());
    Q_DISABLE_COPY_MOVE(Authenticator)

    struct Outcome {
        QVariantMap identity;           // the names of docs/protocol.md
        std::optional<SignedOnUser> user; // set when the password was right and the user is active
    };
    // Throws SignOnRefused for an unknown code and a wrong password alike (the check
    // costs the same for both), TooManyAttempts while the address or code must wait.
    Outcome signOn(const QString& company, const QString& code, const QString& password, const QString& peerAddress);

    // The code of the first user (in code order) of the company whose password this is;
    // "" for none and for an empty password. Throws TooManyAttempts.
    QString userByPassword(const QString& company, const QString& password, const QString& peerAddress);

private:
    void requireNoWait(const QStringList& keys);
    void countFailure(const QStringList& keys, const QString& what, const QString& peerAddress);
    QVariantMap identityOf(const QString& company, const PersonRecord& person);

    std::shared_ptr<Store> m_store;
    Log m_log;
    std::mutex m_throttleMutex;
    SignOnThrottle m_throttle; // guarded by m_throttleMutex
    QString m_decoyHash; // verified against for unknown codes, so they take as long
};

} // namespace korvexd
