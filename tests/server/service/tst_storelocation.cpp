/*
 * Checks StoreLocation::parse on the text given to --db. reads parses each table row and compares
 * every field and display() with it. refuses expects parse to fail, with a message that names the
 * problem and never repeats the password.
 */
#include "store/StoreLocation.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using korvexd::StoreLocation;

// korvexd's --db value: a path stays SQLite, a postgresql:// URL names a PostgreSQL
// database, and a password on the command line is refused.
class TestStoreLocation final : public QObject {
    Q_OBJECT

private slots:
    void reads_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("shown");
        // A plain path is kept whole as the path; the PostgreSQL fields stay empty and the port 0.
        QTest::newRow("file") << u"/var/lib/korvex/korvex.sqlite"_s << false << QString() << 0 << QString() << QString()
                              << QString() << u"/var/lib/korvex/korvex.sqlite"_s;
        QTest::newRow("url") << u"postgresql://korvex@db.example:5433/listora"_s << true << u"db.example"_s << 5433
                             << u"korvex"_s << u"listora"_s << QString() << u"postgresql://korvex@db.example:5433/listora"_s;
        QTest::newRow("short scheme, defaults") << u"postgres:///listora"_s << true << QString() << 0 << QString()
                                                << u"listora"_s << QString() << u"postgresql:///listora"_s;
        // Query keywords are percent-decoded and quoted into options. A host keyword does not
        // replace the host from the URL, which stays h.
        QTest::newRow("libpq keywords") << u"postgresql://k@h/d?sslmode=require&host=/run/post%20gresql"_s << true
                                        << u"h"_s << 0 << u"k"_s << u"d"_s
                                        << u"sslmode='require' host='/run/post gresql'"_s
                                        << u"postgresql://k@h/d (sslmode='require' host='/run/post gresql')"_s;
    }

    void reads()
    {
        QFETCH(QString, text);
        StoreLocation location;
        QString error;
        QVERIFY2(StoreLocation::parse(text, &location, &error), qPrintable(error));
        QFETCH(bool, postgres);
        QCOMPARE(location.kind == StoreLocation::Kind::Postgres, postgres);
        // For PostgreSQL the path stays empty.
        QCOMPARE(location.path, postgres ? QString() : text);
        QTEST(location.host, "host");
        QTEST(location.port, "port");
        QTEST(location.user, "user");
        QTEST(location.database, "database");
        QTEST(location.options, "options");
        // display shows the URL, with any options appended in parentheses.
        QTEST(location.display(), "shown");
    }

    void refuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // A password is refused both in the user part and as a keyword.
        QTest::newRow("password in the URL") << u"postgresql://korvex:geheim@h/d"_s << u"Passwort"_s;
        QTest::newRow("password as keyword") << u"postgresql://korvex@h/d?password=geheim"_s << u"Passwort"_s;
        QTest::newRow("two path parts") << u"postgresql://korvex@h/d/e"_s << u"ein Datenbankname"_s;
        // The decoded key x=y is not a libpq keyword.
        QTest::newRow("not a keyword") << u"postgresql://korvex@h/d?x%3Dy=1"_s << u"Verbindungsschlüsselwort von libpq"_s;
        // A port above 65535 makes the text no valid URL.
        QTest::newRow("bad port") << u"postgresql://korvex@h:99999/d"_s << u"keine PostgreSQL-URL"_s;
    }

    void refuses()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        StoreLocation location;
        QString error;
        QVERIFY(!StoreLocation::parse(text, &location, &error));
        QVERIFY2(error.contains(message), qPrintable(error));
        // Whatever the failure, the password must not appear in the message.
        QVERIFY2(!error.contains(u"geheim"_s), qPrintable(error));
    }
};

QTEST_APPLESS_MAIN(TestStoreLocation)
#include "tst_storelocation.moc"
