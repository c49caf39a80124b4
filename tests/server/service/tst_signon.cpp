/*
 * Tests sign-on to the service. Each test builds its own ServiceFixture over a database that
 * already holds the demo users, takes an anonymous or signed-on session from it, and checks the
 * error number a call throws through errorNumber, where 0 means no throw. The cases cover which
 * users get past the gate and what an anonymous session may still do. They also check that
 * refusals look alike and that repeated failures are throttled per user, per address and per
 * company. Further cases check SignOnThrottle directly on a fake clock, argon2id hashing, the
 * migration of plain passwords and setting a password.
 */
#include "ServiceFixture.h"

#include "service/Backend.h"
#include "service/SignOnThrottle.h"
#include "store/PasswordHash.h"
#include "store/SqlStore.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <atomic>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

using namespace korvexd;
using namespace korvexd::test;
using namespace Qt::Literals::StringLiterals;

using SessionWork = std::function<void(ServiceSession&)>;
// Registering the std::function type lets a QTest data column carry a callable, so each
// anonymousGate row can bring its own work.
Q_DECLARE_METATYPE(SessionWork)

namespace {

// Throttle counts are keyed on the address, so tests that pass another address stay apart from the
// failures counted against this one.
const QString Peer = u"127.0.0.1"_s;

// Reads the column straight through a RawDatabase, past the service, so the test sees what is
// actually stored; the ORDER BY gives a stable order.
QStringList storedPasswords(const QString& database)
{
    QStringList values;
    RawDatabase raw(database);
    QSqlQuery q(u"SELECT passwort_hash FROM personal ORDER BY firma, code"_s, raw.db());
    while (q.next())
        values.append(q.value(0).toString());
    return values;
}

} // namespace

class SignOnServiceTest : public QObject {
    Q_OBJECT

private slots:
    // Error 0 means signOn returns an identity. The active column is both that identity's flag and
    // whether the gate opens afterwards, so every refused row has it false, and the inactive rows
    // sign on without error yet stay behind the gate.
    void signOn_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("active");
        QTest::newRow("right password") << u"1"_s << u"DEM"_s << u"demo"_s << 0 << true;
        QTest::newRow("7-bit code") << u"1"_s << u"M]L"_s << u"kasse"_s << 0 << true;
        QTest::newRow("other company") << u"2"_s << u"DEM"_s << u"demo"_s << 0 << true;
        QTest::newRow("wrong password") << u"1"_s << u"DEM"_s << u"Demo"_s << int(SignOnRefused) << false;
        QTest::newRow("empty password") << u"1"_s << u"DEM"_s << u""_s << int(SignOnRefused) << false;
        QTest::newRow("unknown code") << u"1"_s << u"XYZ"_s << u"demo"_s << int(SignOnRefused) << false;
        QTest::newRow("unknown company") << u"9"_s << u"DEM"_s << u"demo"_s << int(SignOnRefused) << false;
        QTest::newRow("inactive") << u"1"_s << u"ALT"_s << u"alt"_s << 0 << false;
        QTest::newRow("lower-case j is inactive") << u"1"_s << u"KLE"_s << u"klein"_s << 0 << false;
    }
    void signOn()
    {
        QFETCH(QString, company);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(int, error);
        QFETCH(bool, active);
        ServiceFixture fx;
        auto session = fx.anonymousSession();
        QVariantMap identity;
        // The identity is filled only when signOn does not throw, so its flag is compared only for
        // error 0.
        QCOMPARE(errorNumber([&] { identity = session->signOn(company, code, password, Peer); }), error);
        if (error == 0)
            QCOMPARE(identity.value(u"active"_s).toBool(), active);
        // Only an active user with the right password gets past the gate.
        const int gate = errorNumber([&] { session->newObject(u"Filter.Auswahl"_s); });
        QCOMPARE(gate, active ? 0 : int(NotSignedOn));
    }

    void identityInDisplayForm()
    {
        ServiceFixture fx;
        const QVariantMap identity = fx.anonymousSession()->signOn(u"1"_s, u"DEM"_s, u"demo"_s, Peer);
        // A QVariantMap compares key by key, so any extra key in the identity, such as a password
        // field, fails the test as well as a wrong value.
        const QVariantMap expected{{u"name"_s, u"Jürgen Weiß"_s}, {u"personnelNumber"_s, u"1001"_s},
            {u"departmentNumber"_s, u"90"_s}, {u"departmentName"_s, u"Verwaltung Süd"_s},
            {u"mainDepartmentNumber"_s, u"9"_s}, {u"dw"_s, u"1"_s}, {u"group"_s, u"ADMIN"_s},
            {u"fax"_s, u"089 4711-190"_s}, {u"email"_s, u"j.weiss@korvex-demo.de"_s}, {u"active"_s, true}};
        QCOMPARE(identity, expected);
    }

    // An unknown code and a wrong password must not be told apart.
    void sameRefusalForUnknownAndWrong()
    {
        ServiceFixture fx;
        auto session = fx.anonymousSession();
        QString unknown, wrong;
        try {
            session->signOn(u"1"_s, u"XYZ"_s, u"demo"_s, Peer);
        } catch (const ServiceError& e) {
            // Number and description are joined, so the two refusals must agree in both.
            unknown = QString::number(e.number()) + e.description();
        }
        try {
            session->signOn(u"1"_s, u"DEM"_s, u"falsch"_s, Peer);
        } catch (const ServiceError& e) {
            wrong = QString::number(e.number()) + e.description();
        }
        // If neither call threw, both strings would be empty and compare equal; this rules that
        // out.
        QVERIFY(!unknown.isEmpty());
        QCOMPARE(unknown, wrong);
    }

    void failedSignOnSignsOff()
    {
        ServiceFixture fx;
        auto session = fx.newSession();
        // The session comes from newSession rather than anonymousSession; after the refused
        // attempt the gate still answers NotSignedOn.
        QCOMPARE(errorNumber([&] { session->signOn(u"1"_s, u"DEM"_s, u"falsch"_s, Peer); }), int(SignOnRefused));
        QCOMPARE(errorNumber([&] { session->newObject(u"Filter.Auswahl"_s); }), int(NotSignedOn));
    }

    // Before sign-on only what the sign-in needs is served; all else answers NotSignedOn.
    void anonymousGate_data()
    {
        QTest::addColumn<SessionWork>("work");
        QTest::addColumn<int>("number");
        // The lambda takes the number before the work but streams the work first, to match the
        // column order.
        const auto row = [](const char* tag, int number, SessionWork work) { QTest::newRow(tag) << work << number; };
        // Wraps one command line in an Xecute call on a new KX.Windows object.
        const auto xecute = [](const QString& line) {
            return [line](ServiceSession& s) { s.newObject(u"KX.Windows"_s)->call(u"Xecute"_s, {line}); };
        };
        // Rows expecting 0 are what the sign-in needs before a user is known: the connection list
        // and entry, the heading, the session command, clearing the screen and the look-up by
        // password. Reading a connection entry is served, but saving one is not.
        row("connection list", 0, [](ServiceSession& s) {
            auto rs = s.createResultSet(u"KX.KassaSW"_s, u"ConnStrg"_s);
            rs->execute({qint64(0), u""_s});
            rs->next();
        });
        row("connection entry", 0, [](ServiceSession& s) { s.openObject(u"KX.KassaSW"_s, u"1"_s)->property(u"ip"_s); });
        row("heading", 0, xecute(u"S P0=$P(^FA(0),\"`\",2) W P0"_s));
        row("session command", 0, xecute(u"S FIRMA=1,FIL=0,PERSONAL=\"DEM\""_s));
        row("clear screen", 0, xecute(u"D ^%XTT"_s));
        row("user by password", 0, [](ServiceSession& s) { s.userByPassword(u"1"_s, u"demo"_s, Peer); });
        row("saving a connection entry", NotSignedOn, [](ServiceSession& s) {
            auto entry = s.openObject(u"KX.KassaSW"_s, u"1"_s);
            entry->setProperty(u"ip"_s, u"10.6.6.6"_s);
            entry->save();
        });
        row("personnel record", NotSignedOn, [](ServiceSession& s) { s.openObject(u"KX.ParPersEdv"_s, u"1||DEM"_s); });
        row("department", NotSignedOn, [](ServiceSession& s) { s.openObject(u"KX.ParPersAbt"_s, u"1||90"_s); });
        row("personnel base", NotSignedOn, [](ServiceSession& s) { s.openObject(u"KX.PersBasis"_s, u"1||1001"_s); });
        row("filter object", NotSignedOn, [](ServiceSession& s) { s.newObject(u"Filter.Auswahl"_s); });
        row("filter list", NotSignedOn, [](ServiceSession& s) { s.createResultSet(u"Filter.Auswahl"_s, u"ArtBezeich"_s); });
        row("partner search", NotSignedOn, [](ServiceSession& s) { s.createResultSet(u"KX.Windows"_s, u"KkrSuche"_s); });
        row("customer groups", NotSignedOn, [](ServiceSession& s) { s.createResultSet(u"KX.ParKundenGruppen"_s, u"Gruppen"_s); });
        row("article search", NotSignedOn, xecute(u"D GETARF^KXCLSU(\"\",\"\",\"\",\"\",\"\",\"\",\"\")"_s));
        row("departments", NotSignedOn, xecute(u"d ABTNR^KXCLSU"_s));
    }
    void anonymousGate()
    {
        QFETCH(SessionWork, work);
        QFETCH(int, number);
        ServiceFixture fx;
        auto session = fx.anonymousSession();
        QCOMPARE(errorNumber([&] { work(*session); }), number);
        // For gated rows the same work must then pass once signed on with the session variables
        // set, so the refusal is shown to come from the gate and not from the work being invalid.
        if (number == NotSignedOn) {
            ServiceFixture::signOn(*session);
            fx.xecute(*session, u"S FIRMA=1,FIL=0,PERSONAL=\"DEM\""_s);
            QCOMPARE(errorNumber([&] { work(*session); }), 0);
        }
    }

    void passwordIsNoProperty()
    {
        ServiceFixture fx;
        auto person = fx.session().openObject(u"KX.ParPersEdv"_s, u"1||DEM"_s);
        // All three spellings answer UnknownProperty, so the stored hash cannot be read under
        // either column name.
        for (const QString& name : {u"passwort"_s, u"Passwort"_s, u"passwort_hash"_s})
            QCOMPARE(errorNumber([&] { person->property(name); }), int(UnknownProperty));
        // The query that once answered the user for a password is gone; userByPassword took its place.
        QCOMPARE(errorNumber([&] { fx.session().createResultSet(u"KX.ParPersEdv"_s, u"UserViaPasswort"_s); }),
                 int(UnknownQuery));
    }

    void userByPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        // userByPassword returns the matching user's code, or an empty string when nobody matches;
        // "Demo" matches nobody because the comparison is case-sensitive.
        QTest::newRow("demo") << u"demo"_s << u"DEM"_s;
        QTest::newRow("7-bit code") << u"kasse"_s << u"M]L"_s;
        QTest::newRow("case-sensitive") << u"Demo"_s << u""_s;
        QTest::newRow("empty finds nobody") << u""_s << u""_s;
    }
    void userByPassword()
    {
        QFETCH(QString, password);
        QFETCH(QString, code);
        ServiceFixture fx;
        QCOMPARE(fx.anonymousSession()->userByPassword(u"1"_s, password, Peer), code);
    }

    // Five failures are free; the sixth makes that user wait at that address, even with
    // the right password. The same user from another address, and another user from the
    // guesser's address, are not held up: a guesser cannot lock the real user out.
    void repeatedFailuresWait()
    {
        ServiceFixture fx;
        auto session = fx.anonymousSession();
        // All six wrong passwords are refused plainly; only the next attempt is held.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(errorNumber([&] { session->signOn(u"1"_s, u"DEM"_s, u"rate"_s, Peer); }), int(SignOnRefused));
        // The right password still gets TooManyAttempts, so the wait is checked before the
        // password.
        QCOMPARE(errorNumber([&] { session->signOn(u"1"_s, u"DEM"_s, u"demo"_s, Peer); }), int(TooManyAttempts));
        for (int i = 0; i < 10; ++i) {
            // Each of the ten sign-ons from another address uses a new session and passes, because
            // the user's count is keyed with the address.
            QCOMPARE(errorNumber([&] { fx.anonymousSession()->signOn(u"1"_s, u"DEM"_s, u"demo"_s, u"10.0.0.8"_s); }),
                     0);
        }
        // Another user from the same address passes, and that success does not clear DEM's count
        // there, as the next line shows.
        QCOMPARE(errorNumber([&] { session->signOn(u"1"_s, u"M]L"_s, u"kasse"_s, Peer); }), 0);
        QCOMPARE(errorNumber([&] { session->signOn(u"1"_s, u"DEM"_s, u"demo"_s, Peer); }), int(TooManyAttempts));
    }

    // An address that fails for many users waits on its own, for every user; the users
    // from elsewhere go on.
    void addressFailingForManyUsersWaits()
    {
        ServiceFixture fx;
        const QString guesser = u"10.6.6.6"_s;
        auto session = fx.anonymousSession();
        // Six codes, two of them unknown, fail once each. No user key comes near its limit, but
        // the address key collects all six.
        for (const QString& code : {u"DEM"_s, u"M]L"_s, u"ALT"_s, u"KLE"_s, u"AAA"_s, u"BBB"_s})
            QCOMPARE(errorNumber([&] { session->signOn(u"1"_s, code, u"sommer2025"_s, guesser); }), int(SignOnRefused));
        QCOMPARE(errorNumber([&] { session->signOn(u"1"_s, u"CCC"_s, u"x"_s, guesser); }), int(TooManyAttempts));
        QCOMPARE(errorNumber([&] { session->signOn(u"1"_s, u"DEM"_s, u"demo"_s, guesser); }), int(TooManyAttempts));
        // The password look-up from that address waits too, not only signOn.
        QCOMPARE(errorNumber([&] { session->userByPassword(u"1"_s, u"demo"_s, guesser); }), int(TooManyAttempts));
        // DEM from Peer is not affected by the guesser's count.
        QCOMPARE(errorNumber([&] { fx.anonymousSession()->signOn(u"1"_s, u"DEM"_s, u"demo"_s, Peer); }), 0);
    }

    // Password look-ups that find nobody wait per company and in all, however many
    // addresses they come from; one that finds its user counts nothing.
    void lookUpsWaitPerCompanyAndInAll()
    {
        ServiceFixture fx;
        auto session = fx.anonymousSession();
        // Each call comes from its own address 10.9.0.from, so no address count builds up. The
        // lambda returns the error number as text on failure, otherwise the code found, which is
        // empty on a miss.
        const auto lookUp = [&](const QString& company, const QString& password, int from) {
            QString code;
            const int error = errorNumber(
                [&] { code = session->userByPassword(company, password, u"10.9.0.%1"_s.arg(from)); });
            return error != 0 ? QString::number(error) : code;
        };
        // A look-up that finds its user comes first and counts nothing toward the limits below.
        QCOMPARE(lookUp(u"1"_s, u"demo"_s, 1), u"DEM"_s);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(lookUp(u"1"_s, u"raten%1"_s.arg(i), 10 + i), QString());
        QCOMPARE(lookUp(u"1"_s, u"demo"_s, 30), QString::number(TooManyAttempts)); // the company waits
        QCOMPARE(lookUp(u"2"_s, u"demo"_s, 31), QString::number(TooManyAttempts)); // and all look-ups
        // signOn for company 1 from a new address still passes: the look-up wait does not hold up
        // sign-on.
        QCOMPARE(errorNumber([&] { session->signOn(u"1"_s, u"DEM"_s, u"demo"_s, u"10.9.0.32"_s); }), 0);
    }

    // Each attempt counts as failed before its password is checked: guesses sent side by
    // side get the free failures and one more, however many run at once.
    void parallelGuessesCountedBeforeTheCheck()
    {
        ServiceFixture fx;
        constexpr int guesses = 16;
        std::vector<std::unique_ptr<ServiceSession>> sessions;
        for (int i = 0; i < guesses; ++i)
            sessions.push_back(fx.anonymousSession());
        std::atomic<int> refused = 0;
        std::atomic<int> waiting = 0;
        std::vector<std::thread> threads;
        // The latch releases all threads together, so the sixteen sign-ons overlap.
        std::latch start(guesses);
        for (int i = 0; i < guesses; ++i) {
            threads.emplace_back([&, i] {
                const auto connection = fx.service().connectThread(); // as each korvexd thread holds one
                start.arrive_and_wait();
                const int error = errorNumber([&] { sessions[i]->signOn(u"1"_s, u"DEM"_s, u"raten"_s, Peer); });
                (error == SignOnRefused ? refused : waiting) += 1;
            });
        }
        for (std::thread& t : threads)
            t.join();
        // Exactly six are refused whatever the interleaving; this holds only because each attempt
        // raises the count before its password is checked.
        QCOMPARE(refused.load(), 6);
        QCOMPARE(waiting.load(), guesses - 6);
    }

    void throttleDelays()
    {
        qint64 now = 0;
        // The clock lambda captures now by reference, so advancing now moves the throttle's time
        // without sleeping.
        SignOnThrottle throttle([&now] { return now; });
        const QString address = SignOnThrottle::addressKey(u"10.1.1.1"_s);
        const QString user = SignOnThrottle::userKey(u"1"_s, u"DEM"_s, u"10.1.1.1"_s);
        // failed returns false for the first five failures; the sixth returns true.
        for (int i = 0; i < 5; ++i)
            QVERIFY(!throttle.failed(user));
        QCOMPARE(throttle.waitMs(user), 0);
        QVERIFY(throttle.failed(user)); // the burst starts: logged once
        // The wait is 1000 ms at six failures and 2000 ms at seven; after twenty more it stops at
        // 30 s.
        QCOMPARE(throttle.waitMs(user), 1000);
        QVERIFY(!throttle.failed(user));
        QCOMPARE(throttle.waitMs(user), 2000);
        for (int i = 0; i < 20; ++i)
            throttle.failed(user);
        QCOMPARE(throttle.waitMs(user), 30 * 1000); // a user is never locked out for long
        for (int i = 0; i < 30; ++i)
            throttle.failed(address);
        // Thirty address failures give a five-minute wait.
        QCOMPARE(throttle.waitMs(address), 5 * 60 * 1000);
        now += 5 * 60 * 1000;
        // Once five minutes have passed the wait is over, though the failures are still counted
        // until the quiet period below.
        QCOMPARE(throttle.waitMs(address), 0);
        // A success clears the user's wait at once.
        throttle.succeeded(user);
        QCOMPARE(throttle.waitMs(user), 0);
        now += 15 * 60 * 1000; // quiet long enough: the address starts afresh
        QCOMPARE(throttle.failures(address), 0);
        // After the reset the address again gets five failures free.
        for (int i = 0; i < 5; ++i)
            QVERIFY(!throttle.failed(address));
        QCOMPARE(throttle.waitMs(address), 0);
        // A failure counted in advance and taken back leaves the count as it was.
        QVERIFY(throttle.failed(address));
        QVERIFY(throttle.waitMs(address) > 0);
        throttle.takeBack(address);
        QCOMPARE(throttle.failures(address), 5);
        QCOMPARE(throttle.waitMs(address), 0);
    }

    void passwordHashes()
    {
        // The cheapest cost is used; the hash text carries the argon2id prefix.
        const QString hash = hashPassword(u"Grüße"_s, PasswordCost::minimum());
        QVERIFY(hash.startsWith(u"$argon2id$"_s));
        QVERIFY(verifyPassword(hash, u"Grüße"_s));
        QVERIFY(!verifyPassword(hash, u"grüße"_s));
        // Two hashes of the same password differ, so each carries its own salt.
        QVERIFY(hash != hashPassword(u"Grüße"_s, PasswordCost::minimum())); // salted
        QVERIFY(!verifyPassword(u"Grüße"_s, u"Grüße"_s)); // a plain text matches nothing
        // An empty stored value never verifies, not even against an empty password.
        QVERIFY(!verifyPassword(u""_s, u""_s));
    }

    // A database of schema version 1 kept plain passwords: opening it hashes them in place.
    void migrationHashesPlainPasswords()
    {
        if (onPostgres())
            QSKIP("SQLite files only: a PostgreSQL database starts at schema version 4");
        ServiceFixture fx;
        const QString path = fx.database();
        // Puts the fresh database back into version 1 shape: later columns and tables dropped, the
        // hash column renamed back to passwort, two users given plain passwords, the old index
        // recreated and user_version set to 1.
        runSql(path, {u"ALTER TABLE filter DROP COLUMN letzte_pos"_s, // added by later versions
                      u"ALTER TABLE sortiment_kassa DROP COLUMN anzahl"_s,
                      u"DROP TABLE filter_stand"_s, u"DROP TABLE filter_verlauf"_s,
                      u"ALTER TABLE personal RENAME COLUMN passwort_hash TO passwort"_s,
                      u"UPDATE personal SET passwort = 'demo' WHERE code = 'DEM'"_s,
                      u"UPDATE personal SET passwort = 'kasse' WHERE code = 'M]L'"_s,
                      u"CREATE INDEX personal_passwort ON personal (firma, passwort)"_s, u"PRAGMA user_version = 1"_s});
        // Opening the store runs the migration.
        auto service = openStoreService(path, {PasswordCost::minimum(), {}});
        const QStringList stored = storedPasswords(path);
        // All five rows must hold hashes afterwards: the two plain ones and the three that were
        // left as they were.
        QCOMPARE(stored.size(), 5);
        for (const QString& value : stored)
            QVERIFY2(isPasswordHash(value), qPrintable(value));
        auto session = service->openSession(u"KORVEX"_s);
        // The plain passwords still sign on once hashed.
        QCOMPARE(errorNumber([&] { session->signOn(u"1"_s, u"DEM"_s, u"demo"_s, Peer); }), 0);
        QCOMPARE(errorNumber([&] { session->signOn(u"1"_s, u"M]L"_s, u"kasse"_s, Peer); }), 0);
    }

    void setPassword()
    {
        ServiceFixture fx;
        QVERIFY(setUserPassword(fx.database(), u"1"_s, u"DEM"_s, u"neu geheim"_s, PasswordCost::minimum()));
        // An unknown user code makes setUserPassword return false.
        QVERIFY(!setUserPassword(fx.database(), u"1"_s, u"NIEMAND"_s, u"x"_s, PasswordCost::minimum()));
        auto session = fx.anonymousSession();
        // The old password is refused after the change; only the new one signs on.
        QCOMPARE(errorNumber([&] { session->signOn(u"1"_s, u"DEM"_s, u"demo"_s, Peer); }), int(SignOnRefused));
        QCOMPARE(errorNumber([&] { session->signOn(u"1"_s, u"DEM"_s, u"neu geheim"_s, Peer); }), 0);
    }
};

QTEST_GUILESS_MAIN(SignOnServiceTest)
#include "tst_signon.moc"
