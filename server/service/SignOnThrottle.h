#pragma once

#include <QHash>
#include <QString>

#include <functional>

namespace korvexd {

struct SignOnLimits {
    int freeFailures = 5;
    qint64 firstDelayMs = 1000;
    qint64 maxAddressDelayMs = 5 * 60 * 1000;
    qint64 maxUserDelayMs = 30 * 1000;   // a user at one address, and the password look-ups
    qint64 forgetAfterMs = 15 * 60 * 1000;
    int maxKeys = 10000; // beyond it the keys failing longest ago are forgotten first
};

// Slows down password guessing. Failures are counted per key; after `freeFailures`
// failures in a row each further failure makes the key wait, twice as long as the time
// before, up to its cap. The keys (Authenticator decides what counts where):
//  - "user:<company>|<code>@<address>": a user's failures from one client address, so
//    that a guesser elsewhere cannot make the real user wait; short cap;
//  - "address:<address>": an address failing for many users; long cap;
//  - "lookup:<company>" and "lookup:*": password look-ups that found nobody, per company
//    and in all, however many addresses they come from; short cap.
// A key with no failure for `forgetAfterMs` starts afresh, and so does a success.
// Not thread-safe: its owner (Authenticator) guards it.
class SignOnThrottle final {
public:
    using Limits = SignOnLimits;
    using Clock = std::function<qint64()>; // milliseconds, never going back

    explicit SignOnThrottle(Clock clock = {}, Limits limits = Limits());

    static QString addressKey(const QString& address);
    static QString userKey(const QString& company, const QString& code, const QString& address);
    static QString lookupKey(const QString& company);
    static QString allLookupsKey();

    // How long the key must still wait before an attempt is checked; 0 = go ahead.
    qint64 waitMs(const QString& key);
    // The failures in a row counted for the key now.
    int failures(const QString& key);
    // Counts a failure; true when it is the one that starts the waiting (log it once).
    bool failed(const QString& key);
    // Takes back a failure counted before the attempt was checked, which then succeeded.
    void takeBack(const QString& key);
    void succeeded(const QString& key);

private:
    struct Entry {
        int failures = 0;
        qint64 lastFailure = 0;
        qint64 blockedUntil = 0;
    };
    qint64 now() const;
    qint64 capOf(const QString& key) const;
    void forgetOld(qint64 now);

    Clock m_clock;
    Limits m_limits;
    QHash<QString, Entry> m_entries;
};

} // namespace korvexd
