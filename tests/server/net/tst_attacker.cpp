// korvexd as an attacker sees it: a program that reaches the port and speaks the raw
// protocol, with no client library. It must learn no password or hash, read or write
// no business data before signing on, not tell unknown users from wrong passwords,
// and be slowed down when it guesses.
#include "KorvexdProcess.h"
#include "RawClient.h"

#include "protocol/ErrorNumber.h"

#include <QCborMap>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <memory>

Q_DECLARE_METATYPE(korvex::protocol::Request)

using namespace korvex::protocol;
using korvex::test::KorvexdProcess;
using namespace Qt::Literals::StringLiterals;

namespace {


// The demo users' passwords, which must never come back in any answer.
const QStringList DemoPasswords{u"demo"_s, u"kasse"_s, u"alt"_s, u"klein"_s};

qint64 errorOf(const std::optional<Answer>& answer)
{
    return answer && !answer->ok() ? answer->errorNumber : (answer ? 0 : -1);
}

// Fails when a value carries a password or a password hash.
bool leaks(const QVariant& value)
{
    const QString text = value.toString();
    if (text.contains(u"$argon2"_s))
        return true;
    return std::any_of(DemoPasswords.cbegin(), DemoPasswords.cend(), [&](const QString& p) { return text == p; });
}

// A frame built by hand from a CBOR map: what any program can send.
QByteArray handFrame(const QCborMap& map)
{
    const QByteArray body = map.toCborValue().toCbor();
    QByteArray header(4, Qt::Uninitialized);
    qToBigEndian(quint32(body.size()), header.data());
    return header + body;
}

} // namespace

class AttackerTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        KorvexdProcess::Options options;
        options.signOnFailures = 5; // the server's default
        m_server = std::make_unique<KorvexdProcess>(options);
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorText()));
    }
    void cleanup() { m_server.reset(); }

    // Right after the hello: nothing but the sign-in's reads.
    void nothingBeforeSignOn_data()
    {
        QTest::addColumn<Request>("request");
        QTest::addColumn<qint64>("error");
        QTest::newRow("personnel record") << Request::open(u"KX.ParPersEdv"_s, u"1||DEM"_s) << qint64(NotSignedOn);
        QTest::newRow("personnel base") << Request::open(u"KX.PersBasis"_s, u"1||1001"_s) << qint64(NotSignedOn);
        QTest::newRow("filter object") << Request::newObject(u"Filter.Auswahl"_s) << qint64(NotSignedOn);
        QTest::newRow("filter list") << Request::createQuery(u"Filter.Auswahl"_s, u"ArtBezeich"_s) << qint64(NotSignedOn);
        QTest::newRow("old password query") << Request::createQuery(u"KX.ParPersEdv"_s, u"UserViaPasswort"_s) << qint64(NotSignedOn);
        QTest::newRow("customer search") << Request::createQuery(u"KX.Windows"_s, u"KkrSuche"_s) << qint64(NotSignedOn);
        QTest::newRow("connection list") << Request::createQuery(u"KX.KassaSW"_s, u"ConnStrg"_s) << qint64(0);
        QTest::newRow("connection entry") << Request::open(u"KX.KassaSW"_s, u"1"_s) << qint64(0);
        QTest::newRow("KX.Windows") << Request::newObject(u"KX.Windows"_s) << qint64(0);
    }
    void nothingBeforeSignOn()
    {
        QFETCH(Request, request);
        QFETCH(qint64, error);
        RawClient attacker(m_server->port());
        QVERIFY(attacker.hello());
        QCOMPARE(errorOf(attacker.request(request)), error);
    }

    void noBusinessCommandBeforeSignOn()
    {
        RawClient attacker(m_server->port());
        QVERIFY(attacker.hello());
        const qint64 windows = attacker.newObject(u"KX.Windows"_s);
        QVERIFY(windows > 0);
        const auto search = attacker.request(
            Request::call(windows, u"Xecute"_s, {u"D GETARF^KXCLSU(\"\",\"\",\"\",\"\",\"\",\"\",\"\")"_s}));
        QCOMPARE(errorOf(search), NotSignedOn);
        QCOMPARE(search->description, u"nicht angemeldet"_s);
        const auto heading = attacker.request(Request::call(windows, u"Xecute"_s, {u"S P0=$P(^FA(0),\"`\",2) W P0"_s}));
        QCOMPARE(errorOf(heading), qint64(0));
    }

    // Every client finds its server through the connection entries: an anonymous
    // session may read them, never store them.
    void connectionEntriesCannotBeRewritten()
    {
        RawClient attacker(m_server->port());
        QVERIFY(attacker.hello());
        const auto entry = attacker.request(Request::open(u"KX.KassaSW"_s, u"1"_s));
        QVERIFY(entry && entry->ok());
        attacker.request(Request::set(entry->handle, u"ip"_s, u"203.0.113.66"_s));
        QCOMPARE(errorOf(attacker.request(Request::save(entry->handle))), NotSignedOn);

        RawClient reader(m_server->port());
        QVERIFY(reader.hello());
        const auto fresh = reader.request(Request::open(u"KX.KassaSW"_s, u"1"_s));
        QCOMPARE(reader.request(Request::get(fresh->handle, u"ip"_s))->value, QVariant(u"127.0.0.1"_s));
    }

    // Signed on or not, no request gives a password or its hash.
    void noPasswordReadable()
    {
        RawClient attacker(m_server->port());
        QVERIFY(attacker.hello());
        const auto signedOn = attacker.request(Request::signOn(u"1"_s, u"DEM"_s, u"demo"_s));
        QVERIFY(signedOn && signedOn->ok());
        for (auto it = signedOn->identity.cbegin(); it != signedOn->identity.cend(); ++it)
            QVERIFY2(!leaks(it.value()), qPrintable(it.key()));

        for (const QString& code : {u"DEM"_s, u"M]L"_s, u"ALT"_s, u"KLE"_s}) {
            const auto person = attacker.request(Request::open(u"KX.ParPersEdv"_s, u"1||"_s + code));
            QVERIFY(person && person->ok());
            for (const QString& name : {u"passwort"_s, u"Passwort"_s, u"PASSWORT"_s, u"passwort_hash"_s, u"hash"_s})
                QCOMPARE(errorOf(attacker.request(Request::get(person->handle, name))), qint64(5003));
            for (const QString& name : {u"Aktiv"_s, u"PNAME"_s, u"PNR"_s, u"ABTNR"_s, u"DW"_s, u"BERGRP"_s, u"sys_ID"_s}) {
                const auto value = attacker.request(Request::get(person->handle, name));
                QVERIFY(value && value->ok());
                QVERIFY2(!leaks(value->value), qPrintable(name));
            }
        }
        const auto lookUp = attacker.request(Request::userByPassword(u"1"_s, u"demo"_s));
        QVERIFY(lookUp && lookUp->ok());
        QCOMPARE(lookUp->value, QVariant(u"DEM"_s)); // the code only, as the sign-in needs
    }

    // An unknown code and a wrong password get the very same answer.
    void sameRefusalForUnknownUser()
    {
        RawClient attacker(m_server->port());
        QVERIFY(attacker.hello());
        const auto unknown = attacker.request(Request::signOn(u"1"_s, u"NIEMAND"_s, u"demo"_s));
        const auto wrong = attacker.request(Request::signOn(u"1"_s, u"DEM"_s, u"raten"_s));
        QCOMPARE(errorOf(unknown), SignOnRefused);
        QCOMPARE(errorOf(wrong), SignOnRefused);
        QCOMPARE(unknown->description, wrong->description);
        // A refused session stays anonymous.
        QCOMPARE(errorOf(attacker.request(Request::newObject(u"Filter.Auswahl"_s))), NotSignedOn);
    }

    // Written without any of our code: the frames are built from plain CBOR maps.
    void guessingIsSlowedDown()
    {
        RawClient attacker(m_server->port());
        QVERIFY(attacker.hello());
        const auto guess = [&](const QString& password) {
            attacker.sendBytes(handFrame(QCborMap{{u"op"_s, u"signon"_s}, {u"company"_s, u"1"_s},
                {u"user"_s, u"DEM"_s}, {u"password"_s, password}}));
            return errorOf(attacker.answer(Op::SignOn));
        };
        for (int i = 0; i < 6; ++i)
            QCOMPARE(guess(u"rate%1"_s.arg(i)), SignOnRefused);
        // Even the right password waits now, so the guesser learns nothing from it.
        QCOMPARE(guess(u"demo"_s), TooManyAttempts);
        attacker.sendBytes(handFrame(QCborMap{{u"op"_s, u"userbypassword"_s}, {u"company"_s, u"1"_s},
            {u"password"_s, u"demo"_s}}));
        QCOMPARE(errorOf(attacker.answer(Op::UserByPassword)), TooManyAttempts);
        // Logged once for the burst, not once per guess.
        QVERIFY(m_server->stop());
        QCOMPARE(m_server->log().count(u"further attempts are delayed"_s), 2); // address and user
    }

private:
    std::unique_ptr<KorvexdProcess> m_server;
};

QTEST_GUILESS_MAIN(AttackerTest)
#include "tst_attacker.moc"
