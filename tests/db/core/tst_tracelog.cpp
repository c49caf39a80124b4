/*
 * Checks the trace log writer: formatLine and formatEntry build one semicolon-separated entry from
 * a time, procedure, kind, extra text and level; writeAt and write append such entries to a file;
 * defaultPath picks the folder from the environment. Each test builds its own TraceLog on a path
 * inside a QTemporaryDir, so no run sees another's file. The file tests read the bytes back with
 * readAll and compare them whole, including the quotes and CRLF around each entry.
 */
#include "db/core/TraceLog.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace korvex;

namespace {

// Returns an empty array when the file cannot be opened, so a missing log compares as empty
// instead of stopping the test.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Shared by several format rows and the append test, so their expected lines share one date and
// time prefix.
const QDateTime March5{QDate(2026, 3, 5), QTime(14, 7, 9, 870)};

} // namespace

class TraceLogTest : public QObject {
    Q_OBJECT

private slots:
    void line_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<int>("level");
        QTest::addColumn<QByteArray>("expected");

        // Each expected line is the entry wrapped in double quotes and ended by CRLF. An empty
        // extra still keeps its field, which gives the two adjacent semicolons.
        QTest::newRow("empty extra, level 40")
            << March5 << "FMPass.BuAusst_Click" << "Start" << "" << 40
            << QByteArray("\"05.03.26 14:07:09.39;FMPass.BuAusst_Click;Start;;40\"\r\n");
        QTest::newRow("level 0") << March5 << "cacheapi.Connect" << "Ende" << "" << 0
                                 << QByteArray("\"05.03.26 14:07:09.39;cacheapi.Connect;Ende;;0\"\r\n");
        QTest::newRow("level 255, extra text")
            << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)) << "cacheapi.Ende" << "Ende ENDE"
            << "es folgt end" << 255
            << QByteArray("\"31.12.25 23:59:58.1258;cacheapi.Ende;Ende ENDE;es folgt end;255\"\r\n");
        // The non-ASCII letter is expected as its two UTF-8 bytes. The literal is split after the
        // hex escape because a following f would otherwise be read as one more hex digit.
        QTest::newRow("midnight, umlaut as UTF-8")
            << QDateTime(QDate(2026, 1, 2), QTime(0, 0, 0)) << "FMServer.Lock_Timer" << "Prüfung" << "" << 0
            << QByteArray("\"02.01.26 00:00:00.10;FMServer.Lock_Timer;Pr\xc3\xbc" "fung;;0\"\r\n");
    }
    void line()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, procedure);
        QFETCH(QString, kind);
        QFETCH(QString, extra);
        QFETCH(int, level);
        QFETCH(QByteArray, expected);

        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // level comes from an int column and is cast to quint8, so the rows stay within 0 to 255.
        buffer.write(TraceLog::formatLine(when, procedure, kind, extra, quint8(level)));
        QCOMPARE(buffer.data(), expected);
        // formatEntry is the same text without the framing. mid(1, size - 4) drops the opening
        // quote at the front and the closing quote plus CRLF, three bytes, at the end, so a
        // 50-byte line yields its 46 inner bytes.
        QCOMPARE(TraceLog::formatEntry(when, procedure, kind, extra, quint8(level)).toUtf8(),
                 expected.mid(1, expected.size() - 4));
    }

    void appendsOneLinePerEntry()
    {
        // The file already holds a line before the log opens it, so the final comparison proves
        // that writeAt appends rather than truncates.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("KORVEX Listora.nlt"));
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("old\r\n");
        existing.close();

        const TraceLog log(path);
        // {} as extra leaves that field empty, giving the ;; in the first expected line.
        log.writeAt(March5, QStringLiteral("cacheapi.Ende"), QStringLiteral("Start ENDE"), {}, 0);
        log.writeAt(March5, QStringLiteral("cacheapi.Ende"), QStringLiteral("Ende ENDE"),
                    QStringLiteral("es folgt end"), 0);
        QCOMPARE(readAll(path), QByteArray("old\r\n"
                                           "\"05.03.26 14:07:09.39;cacheapi.Ende;Start ENDE;;0\"\r\n"
                                           "\"05.03.26 14:07:09.39;cacheapi.Ende;Ende ENDE;es folgt end;0\"\r\n"));
    }

    void writeUsesCurrentTime()
    {
        QTemporaryDir dir;
        const TraceLog log(dir.filePath(QStringLiteral("t.nlt")));
        log.write(QStringLiteral("FMPass.Form_Load"), QStringLiteral("Start/Ende"));
        // The current time is not known beforehand, so only its shape is checked. Two to four
        // digits after the seconds cover both lengths seen in line_data (.39 and .1258). The fixed
        // tail shows write's defaults: an empty extra and level 0.
        static const QRegularExpression line(
            QStringLiteral("^\"\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{2,4};"
                           "FMPass\\.Form_Load;Start/Ende;;0\"\r\n$"));
        QVERIFY(line.match(QString::fromUtf8(readAll(log.filePath()))).hasMatch());
    }

    // Root ignores permission bits, so the failures are made from the file system's shape.
    void unwritablePathIsSilent_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("parent is a file") << "plain/KORVEX Listora.nlt";
        QTest::newRow("path is a folder") << "folder";
        QTest::newRow("missing folder") << "missing/KORVEX Listora.nlt";
    }
    void unwritablePathIsSilent()
    {
        // Each row makes opening the log fail through the file system's shape: a regular file
        // where a folder should be, a folder where the file should be, or a missing folder.
        QFETCH(QString, relative);
        QTemporaryDir dir;
        QFile plain(dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));

        const TraceLog log(dir.filePath(relative));
        // write has to return without throwing on such a path; an exception here would end the
        // test.
        log.write(QStringLiteral("FMPass.BuAusst_Click"), QStringLiteral("Start"), {}, 40);
        // No log file appears, and the plain file used as a parent keeps its zero size, so nothing
        // was written into it either.
        QVERIFY(!QFileInfo(log.filePath()).isFile());
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("plain"))).size(), 0);
    }

    void defaultPath_data()
    {
        QTest::addColumn<QByteArray>("temp");
        QTest::addColumn<QByteArray>("tmpdir");
        QTest::addColumn<QString>("expected");

        // The rows show the order. Temp wins over TMPDIR, a trailing slash is not doubled, an
        // empty Temp is skipped like an unset one, and /tmp is used when neither is set.
        QTest::newRow("Temp first") << QByteArray("/var/t") << QByteArray("/x") << "/var/t/KORVEX Listora.nlt";
        QTest::newRow("trailing slash") << QByteArray("/var/t/") << QByteArray() << "/var/t/KORVEX Listora.nlt";
        QTest::newRow("TMPDIR next") << QByteArray() << QByteArray("/x") << "/x/KORVEX Listora.nlt";
        QTest::newRow("empty Temp counts as unset") << QByteArray("") << QByteArray("/x") << "/x/KORVEX Listora.nlt";
        QTest::newRow("/tmp last") << QByteArray() << QByteArray() << "/tmp/KORVEX Listora.nlt";
    }
    void defaultPath()
    {
        QFETCH(QByteArray, temp);
        QFETCH(QByteArray, tmpdir);
        QFETCH(QString, expected);

        const QByteArray savedTemp = qgetenv("Temp");
        const QByteArray savedTmpdir = qgetenv("TMPDIR");
        // qgetenv gives an empty array both for an unset and for an empty variable, so whether
        // each variable was set is recorded separately for the restore.
        const bool hadTemp = qEnvironmentVariableIsSet("Temp");
        const bool hadTmpdir = qEnvironmentVariableIsSet("TMPDIR");
        auto set = [](const char* name, const QByteArray& value) {
            // A null array means unset. QByteArray("") is empty but not null, so the empty-Temp
            // row really sets the variable to an empty value.
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        set("Temp", temp);
        set("TMPDIR", tmpdir);
        const QString path = TraceLog::defaultPath(QStringLiteral("KORVEX Listora"));
        set("Temp", hadTemp ? savedTemp : QByteArray());
        set("TMPDIR", hadTmpdir ? savedTmpdir : QByteArray());
        QCOMPARE(path, expected);
    }
};

QTEST_GUILESS_MAIN(TraceLogTest)
#include "tst_tracelog.moc"
