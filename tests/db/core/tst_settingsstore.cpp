/*
 * Tests the settings stores: QtSettingsStore keeps each application's values in an INI file named
 * after the application, one group per section, and MemorySettingsStore keeps them in memory. The
 * tests check that text comes back exactly as written, that a missing, non-text or unreadable
 * entry gives the caller's default, and that a damaged file can still be written over. They also
 * check that values from the system-wide file show through where the user's file has none, while
 * writes go to the user's file only.
 */
#include "db/core/MemorySettingsStore.h"
#include "db/core/QtSettingsStore.h"

#include <QFile>
#include <QLibraryInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace korvex;

namespace {

// The application name is also the file name, so the tests open Cache Login.ini.
const QString App = QStringLiteral("Cache Login");
const QString Login = QStringLiteral("Login");

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // On failure QVERIFY returns from this helper only, so the calling test goes on, already
    // marked failed.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void roundTripInOneFilePerApplication()
    {
        QTemporaryDir dir;
        {
            // The writing store lives in this block so the file is opened only after it has been
            // destroyed.
            QtSettingsStore store(dir.path());
            store.setValue(App, Login, QStringLiteral("Server"), QStringLiteral("10.0.0.7"));
            store.setValue(App, QStringLiteral("Shop2"), QStringLiteral("Server"), QStringLiteral("shop2.local"));
            // Quotes, a comma and non-ASCII letters, then a leading @, which QSettings uses to
            // mark typed values, together with ; = and a backslash, then surrounding blanks: all
            // must come back as the same text.
            store.setValue(App, Login, QStringLiteral("Name"), QStringLiteral("Jürgen Größ, \"Chef\""));
            store.setValue(App, Login, QStringLiteral("Passwort"), QStringLiteral("@b;c=d\\e"));
            store.setValue(App, Login, QStringLiteral("Firma"), QStringLiteral("  1 "));
        }
        // Sections are INI groups and keys plain INI keys, so the file stays readable by hand.
        QFile file(dir.filePath(QStringLiteral("Cache Login.ini")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray ini = file.readAll();
        QVERIFY(ini.startsWith("[Login]\n"));
        QVERIFY(ini.contains("\nServer=10.0.0.7\n"));
        QVERIFY(ini.contains("[Shop2]\nServer=shop2.local\n"));

        // A fresh store reads what the file holds, not a cache of the writer.
        const QtSettingsStore store(dir.path());
        QCOMPARE(store.value(App, Login, QStringLiteral("Server")), QStringLiteral("10.0.0.7"));
        QCOMPARE(store.value(App, QStringLiteral("Shop2"), QStringLiteral("Server")), QStringLiteral("shop2.local"));
        QCOMPARE(store.value(App, Login, QStringLiteral("Name")), QStringLiteral("Jürgen Größ, \"Chef\""));
        QCOMPARE(store.value(App, Login, QStringLiteral("Passwort")), QStringLiteral("@b;c=d\\e"));
        QCOMPARE(store.value(App, Login, QStringLiteral("Firma")), QStringLiteral("  1 "));
        // Port was never written, so the given default comes back; without a default the result is
        // an empty text.
        QCOMPARE(store.value(App, Login, QStringLiteral("Port"), QStringLiteral("1973")), QStringLiteral("1973"));
        QCOMPARE(store.value(App, Login, QStringLiteral("ServerObjekt")), QString());
    }

    void writtenEmptyTextIsNotTheDefault()
    {
        QTemporaryDir dir;
        QtSettingsStore store(dir.path());
        store.setValue(App, Login, QStringLiteral("Name"), QString());
        // The empty text is stored as an entry, so it wins over the default x.
        QCOMPARE(store.value(App, Login, QStringLiteral("Name"), QStringLiteral("x")), QString());
    }

    void damagedFileReadsDefaults_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The explicit length keeps the bytes after the leading zero byte, where the constructor
        // without a length would stop.
        QTest::newRow("garbage bytes") << QByteArray("\x00\xff\xfe[[[\x01=\n\x80\x81garbage]=\"\"\"\\", 24);
        QTest::newRow("variant value") << QByteArray("[Login]\nServer=@Variant(\\0\\0\\0\\x7f\\0\\0)\n");
        QTest::newRow("truncated group") << QByteArray("[Log");
        QTest::newRow("invalid UTF-8") << QByteArray("[Login]\nServer=\xff\xfe\n[\xc3");
    }
    void damagedFileReadsDefaults()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("Cache Login.ini")), content);

        QtSettingsStore store(dir.path());
        // What a damaged entry reads as is not checked; the call only has to return.
        store.value(App, Login, QStringLiteral("Server"));
        QCOMPARE(store.value(App, Login, QStringLiteral("Port"), QStringLiteral("1973")), QStringLiteral("1973"));

        // Writing over a damaged file still leaves a readable value behind.
        store.setValue(App, Login, QStringLiteral("Port"), QStringLiteral("1972"));
        QCOMPARE(QtSettingsStore(dir.path()).value(App, Login, QStringLiteral("Port")), QStringLiteral("1972"));
    }

    void nonTextValuesReadAsDefault_data()
    {
        QTest::addColumn<QByteArray>("line");
        // QSettings reads an unquoted comma as a list and @ByteArray and @Size as typed values;
        // none of them is plain text, so the default comes back.
        QTest::newRow("list") << QByteArray("Server=a, b");
        QTest::newRow("byte array") << QByteArray("Server=@ByteArray(abc)");
        QTest::newRow("size") << QByteArray("Server=@Size(1 2)");
    }
    void nonTextValuesReadAsDefault()
    {
        QFETCH(QByteArray, line);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("Cache Login.ini")), "[Login]\n" + line + "\n");
        QCOMPARE(QtSettingsStore(dir.path()).value(App, Login, QStringLiteral("Server"), QStringLiteral("d")),
                 QStringLiteral("d"));
    }

    // An administrator's defaults for every user of the machine (Qt's system scope) fill
    // what the user's own file lacks; the program writes only the user's file.
    void systemWideDefaultsUnderTheUsersOwn()
    {
        // Where Qt looks on Debian, as docs/files.md says.
        QCOMPARE(QLibraryInfo::path(QLibraryInfo::SettingsPath), QStringLiteral("/etc/xdg"));
        QTemporaryDir user;
        QTemporaryDir system;
        // These paths tell QSettings where user and system INI files live for the rest of the run,
        // so the default-constructed stores below use the two temporary folders.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, user.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, system.path());
        const QString systemFile = system.filePath(QStringLiteral("Cache Login.ini"));
        writeFile(systemFile, "[Login]\nServerObjekt=255\nServer=korvex.example\nPort=1973\nTLS=1\n");
        writeFile(user.filePath(QStringLiteral("Cache Login.ini")), "[Login]\nPort=2000\n");

        // Server and ServerObjekt exist only in the system file, Port is in both with the user's
        // 2000 winning, and Shop2 is in neither.
        QtSettingsStore store;
        QCOMPARE(store.value(App, Login, QStringLiteral("Server")), QStringLiteral("korvex.example"));
        QCOMPARE(store.value(App, Login, QStringLiteral("ServerObjekt")), QStringLiteral("255"));
        QCOMPARE(store.value(App, Login, QStringLiteral("Port")), QStringLiteral("2000"));
        QCOMPARE(store.value(App, QStringLiteral("Shop2"), QStringLiteral("Server"), QStringLiteral("d")), QStringLiteral("d"));

        // The write lands in the user's file: a new store reads it back, and the system file still
        // holds the old server.
        store.setValue(App, Login, QStringLiteral("Server"), QStringLiteral("own.example"));
        QCOMPARE(QtSettingsStore().value(App, Login, QStringLiteral("Server")), QStringLiteral("own.example"));
        QFile file(systemFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("\nServer=korvex.example\n"));
    }

    void memoryStore()
    {
        MemorySettingsStore store;
        QCOMPARE(store.value(App, Login, QStringLiteral("Firma"), QStringLiteral("1")), QStringLiteral("1"));
        // contains tells a stored entry apart from a default handed back by value.
        QVERIFY(!store.contains(App, Login, QStringLiteral("Firma")));
        store.setValue(App, Login, QStringLiteral("Firma"), QStringLiteral("4"));
        QVERIFY(store.contains(App, Login, QStringLiteral("Firma")));
        QCOMPARE(store.value(App, Login, QStringLiteral("Firma"), QStringLiteral("1")), QStringLiteral("4"));
        QCOMPARE(store.value(App, QStringLiteral("Other"), QStringLiteral("Firma"), QStringLiteral("1")),
                 QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "tst_settingsstore.moc"
