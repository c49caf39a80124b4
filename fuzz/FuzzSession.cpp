// Fuzz target: one whole korvexd session fed from bytes. A real KorvexServer over the
// SQLite service with a small demo company listens on loopback; each input is sent
// on a fresh connection, after a valid hello and sign-on (so the requests reach what a
// signed-on session is served) unless the first byte is odd (then the bytes must carry
// their own hello, and the session stays anonymous unless they sign on). The answers
// are read until the server is quiet or closes; then the connection ends and the
// server must have let the session go.
//
// Company 2 lives beside the demo company, with a marker text in its filter and its
// personnel base: no session of company 1 may ever read the marker (unless the input
// itself carries it) or change company 2's rows. korvexd publishes to a tills' folder,
// where company 1's sessions may write into their company's folder only.
#include "FuzzCheck.h"

#include "net/KorvexServer.h"
#include "service/Backend.h"

#include "protocol/Frame.h"
#include "protocol/Protocol.h"
#include "protocol/Request.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace korvex::protocol;

namespace {

const QByteArray kForeignMarker = "QXZFREMD7731";

// Company 2's rows that company 1 must not change, as one text.
QString foreignState(QSqlDatabase& db)
{
    QSqlQuery q(db);
    FUZZ_CHECK(q.exec(u"SELECT (SELECT COUNT(*) FROM filter WHERE firma = '2'),"
                      u" (SELECT COUNT(*) FROM filter_eintrag e JOIN filter f ON f.id = e.filter_id"
                      u"  WHERE f.firma = '2'),"
                      u" (SELECT COUNT(*) FROM sortiment_kassa WHERE firma = '2'),"
                      u" (SELECT COUNT(*) FROM kassasw WHERE firma = '2'),"
                      u" (SELECT ip FROM kassasw WHERE id = 9),"
                      u" (SELECT COUNT(*) FROM filter_stand WHERE firma = '2'),"
                      u" (SELECT COUNT(*) FROM filter_verlauf WHERE firma = '2'),"
                      u" (SELECT bezeichnung FROM filter WHERE firma = '2' AND nr = '1')"_s)
                && q.next());
    QStringList values;
    for (int i = 0; i < 8; ++i)
        values.append(q.value(i).toString());
    return values.join(u'|');
}

struct Fixture {
    int argc = 1;
    char name[16] = "fuzz_session";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    QTemporaryDir dir;
    std::unique_ptr<korvexd::Service> service;
    std::unique_ptr<korvexd::KorvexServer> server;
    QSqlDatabase foreign;
    QString foreignRows;
    QDir tills;

    Fixture()
    {
        const QString path = dir.filePath(u"fuzz.sqlite"_s);
        korvexd::DemoSize size;
        size.articles = 60;
        size.customers = 20;
        size.suppliers = 10;
        size.bigFilterEntries = 30;
        // The cheapest hashes keep a sign-on as fast as any other request; fuzzed wrong
        // passwords must not make the address wait, or the next input's sign-on would fail.
        korvexd::initDemoData(path, size, korvexd::PasswordCost::minimum());
        korvexd::ServiceSettings settings;
        settings.passwordCost = korvexd::PasswordCost::minimum();
        settings.signOnFreeFailures = std::numeric_limits<int>::max();
        tills = QDir(dir.filePath(u"tills"_s));
        FUZZ_CHECK(QDir().mkpath(tills.path()));
        service = korvexd::openStoreService(path, settings, tills.path());
        foreign = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"fuzz_foreign"_s);
        foreign.setDatabaseName(path);
        FUZZ_CHECK(foreign.open());
        const QString marker = QString::fromLatin1(kForeignMarker);
        for (const QString& sql : {u"INSERT INTO firma (firma, name) VALUES ('2', 'Zweitfirma')"_s,
                 u"INSERT INTO filter (firma, typ, nr, bezeichnung, letzte_pos)"
                 u" VALUES ('2', 'A', '1', '%1', 1)"_s.arg(marker),
                 u"INSERT INTO filter_eintrag (filter_id, pos, nr)"
                 u" SELECT id, 1, 100001 FROM filter WHERE firma = '2'"_s,
                 u"INSERT INTO persbasis (firma, pnr, fax, email) VALUES ('2', 1001, '%1', '%1')"_s.arg(marker),
                 u"INSERT INTO kassasw (id, name, firma, fil, ip, port, namespace, typ)"
                 u" VALUES (9, 'Zweitfirma', '2', '0', '10.2.2.2', '1973', 'KORVEX', 0)"_s}) {
            QSqlQuery q(foreign);
            FUZZ_CHECK(q.exec(sql));
        }
        foreignRows = foreignState(foreign);
        korvexd::ServerLimits limits;
        limits.maxRequestBody = 64 * 1024;
        limits.maxHandles = 50;
        limits.memoryBudget = 64 * 1024 * 1024;
        limits.frameTimeoutMs = 200;
        limits.handshakeTimeoutMs = 200;
        server = std::make_unique<korvexd::KorvexServer>(*service, limits, [](const QString&) {});
        FUZZ_CHECK(server->listen(QHostAddress::LocalHost, 0));
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Runs the event loop until `done` or the time is up.
template <typename Done>
bool pump(Done done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fixture& f = fixture();
    QByteArray bytes;
    if (size == 0 || data[0] % 2 == 0) {
        bytes = encodeFrame(*encodeRequest(Request::hello(u"KORVEX"_s, Version)))
            + encodeFrame(*encodeRequest(Request::signOn(u"1"_s, u"DEM"_s, u"demo"_s)));
    }
    if (size > 0)
        bytes.append(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, f.server->port());
    FUZZ_CHECK(pump([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 2000));
    socket.write(bytes);
    // Read answers until none came for a little while, or the server closed.
    FrameReader answers(MaxAnswerBody);
    QByteArray received;
    QElapsedTimer quiet;
    quiet.start();
    pump([&] {
        if (socket.bytesAvailable() > 0) {
            const QByteArray chunk = socket.readAll();
            received.append(chunk);
            answers.append(chunk);
            QByteArray body;
            while (answers.next(&body) == FrameReader::Result::Frame) {
            }
            quiet.restart();
        }
        return socket.state() != QAbstractSocket::ConnectedState || quiet.elapsed() > 30;
    }, 3000);
    socket.abort();
    // The server must let the session go: nothing of it may stay behind.
    FUZZ_CHECK(pump([&] { return f.server->sessionCount() == 0; }, 3000));
    FUZZ_CHECK(f.server->memoryBudget().inUse() == 0);
    // Company 2 stays out of reach: nothing of it read, nothing of it changed.
    if (!bytes.toUpper().contains(kForeignMarker))
        FUZZ_CHECK(!received.contains(kForeignMarker));
    FUZZ_CHECK(foreignState(f.foreign) == f.foreignRows);
    const QStringList published = f.tills.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    FUZZ_CHECK(published.isEmpty() || published == QStringList{u"1"_s});
    return 0;
}
