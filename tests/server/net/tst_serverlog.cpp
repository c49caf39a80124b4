// korvexd's log: under systemd its stderr is the journal's stream, which stamps the
// lines itself.
#include "net/ServerLog.h"

#include <QTemporaryFile>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class TestServerLog final : public QObject {
    Q_OBJECT

private slots:
    void journalIsTheStreamItNames_data();
    void journalIsTheStreamItNames();
};

namespace {

QByteArray streamName(int descriptor)
{
    struct stat status {};
    if (fstat(descriptor, &status) != 0)
        return {};
    return QByteArray::number(qulonglong(status.st_dev)) + ':' + QByteArray::number(qulonglong(status.st_ino));
}

} // namespace

void TestServerLog::journalIsTheStreamItNames_data()
{
    QTest::addColumn<QByteArray>("journalStream");
    QTest::addColumn<bool>("journal");
    QTemporaryFile other;
    QVERIFY(other.open());
    QTest::newRow("stderr") << streamName(STDERR_FILENO) << true;
    // A service's child that writes to a file inherits JOURNAL_STREAM but not the stream.
    QTest::newRow("another file") << streamName(other.handle()) << false;
    QTest::newRow("unset") << QByteArray() << false;
    QTest::newRow("garbage") << QByteArray("journal") << false;
}

void TestServerLog::journalIsTheStreamItNames()
{
    QFETCH(QByteArray, journalStream);
    QFETCH(bool, journal);
    if (journalStream.isEmpty())
        qunsetenv("JOURNAL_STREAM");
    else
        qputenv("JOURNAL_STREAM", journalStream);
    QCOMPARE(korvexd::stderrIsJournal(), journal);
    qunsetenv("JOURNAL_STREAM");
}

QTEST_GUILESS_MAIN(TestServerLog)
#include "tst_serverlog.moc"
