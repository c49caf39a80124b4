// One method call round trip over loopback, beside a raw framed TCP echo measured in
// the same run: how much korvexd's protocol, session and client add to bare TCP.
//
//   bench_roundtrip [iterations]      (default 20000)
//
// The korvexd side is its network layer over the tests' stand-in service (Test.Echo), in
// a thread of this process; with the environment variable KORVEXD naming a korvexd
// binary, the real server with its demo data is measured too (Filter.Auswahl GetBezeich,
// and ArtPosLesen, the main window grid's filter-entry read).
#include "FakeService.h"
#include "FrameEchoServer.h"
#include "KorvexdProcess.h"
#include "ServerThread.h"
#include "ServerWorker.h"

#include "db/net/TcpDbFactory.h"
#include "protocol/Frame.h"
#include "protocol/Protocol.h"
#include "protocol/Request.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <cstdio>
#include <functional>

using namespace korvex::protocol;

namespace {

double microsecondsPerCall(int iterations, const std::function<void()>& roundTrip)
{
    for (int i = 0; i < iterations / 10; ++i) // warm-up
        roundTrip();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < iterations; ++i)
        roundTrip();
    return double(timer.nsecsElapsed()) / 1000.0 / iterations;
}

void report(const char* what, double micros, double baseline)
{
    std::printf("%-44s %9.1f us/call %10.0f calls/s   x%.2f\n", what, micros, 1e6 / micros, micros / baseline);
}

// The real korvexd named by KORVEXD, started on a free port with a temporary database
// and the default (interactive) password cost; *signOnMicros gets the time of a sign-on,
// *entryMicros that of a filter-entry read (the grid's ArtPosLesen, cursor by cursor).
double measureRealServer(int iterations, double* signOnMicros, double* entryMicros)
{
    korvex::test::KorvexdProcess::Options options;
    options.passwordCost = QStringLiteral("interactive");
    options.tls = false;
    korvex::test::KorvexdProcess server(options);
    if (!server.isRunning()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorText()));
        return -1;
    }
    korvex::TcpDbFactory factory;
    if (!factory.connect(server.connectionString()))
        return -1;
    // Argon2id at the interactive cost: a few sign-ons are enough to measure.
    *signOnMicros = microsecondsPerCall(10, [&] {
        factory.signOn(QStringLiteral("1"), QStringLiteral("DEM"), QStringLiteral("demo"));
    });
    auto filter = factory.newObject(QStringLiteral("Filter.Auswahl"));
    const double micros = microsecondsPerCall(iterations, [&] {
        filter->call(QStringLiteral("GetBezeich"), {QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("100001")});
    });
    QString cursor;
    *entryMicros = microsecondsPerCall(iterations, [&] {
        const QString answer = filter->call(QStringLiteral("ArtPosLesen"), {QStringLiteral("1"), QStringLiteral("1"), cursor}).toString();
        cursor = answer.left(answer.indexOf(QLatin1Char('|'))); // "" after the last entry starts again
    });
    filter->close();
    return micros;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int iterations = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    if (iterations <= 0) {
        std::fprintf(stderr, "usage: bench_roundtrip [iterations]\n");
        return 2;
    }

    korvex::test::FakeService service;
    Worker<FrameEchoServer> echo([] { return new FrameEchoServer; });
    korvex::test::ServerThread korvexd(service);

    // Baseline: the same bytes a method call sends, framed, echoed back.
    const QByteArray request = encodeFrame(*encodeRequest(Request::call(1, QStringLiteral("Echo"), {QStringLiteral("100001")})));
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, echo->port());
    raw.waitForConnected(5000);
    raw.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    FrameReader reader(MaxAnswerBody);
    const double echoMicros = microsecondsPerCall(iterations, [&] {
        raw.write(request);
        QByteArray body;
        while (reader.next(&body) != FrameReader::Result::Frame) {
            raw.waitForReadyRead(5000);
            reader.append(raw.readAll());
        }
    });

    korvex::TcpDbFactory factory;
    factory.connect(korvexd.connectionString());
    auto object = factory.newObject(QStringLiteral("Test.Echo"));
    const double callMicros = microsecondsPerCall(iterations, [&] { object->call(QStringLiteral("Echo"), {QStringLiteral("100001")}); });

    std::printf("loopback round trips, %d iterations each\n", iterations);
    report("raw framed TCP echo (baseline)", echoMicros, echoMicros);
    report("method call via TcpDbFactory + korvexd_net", callMicros, echoMicros);
    const QString binary = qEnvironmentVariable("KORVEXD");
    if (!binary.isEmpty()) {
        double signOnMicros = -1;
        double entryMicros = -1;
        const double realMicros = measureRealServer(iterations, &signOnMicros, &entryMicros);
        if (realMicros > 0) {
            report("GetBezeich on the real korvexd (SQLite)", realMicros, echoMicros);
            report("ArtPosLesen on the real korvexd (SQLite)", entryMicros, echoMicros);
            report("sign-on on the real korvexd (Argon2id)", signOnMicros, echoMicros);
        }
        else
            std::printf("the real korvexd (%s) could not be measured\n", qPrintable(binary));
    }

    object.reset();
    factory.disconnect();
    raw.abort();
    return 0;
}
