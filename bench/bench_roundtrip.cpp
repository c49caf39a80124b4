// One method call round trip over loopback, beside a raw framed TCP echo measured in
// the same run: how much korvexd's protocol, session and client add to bare TCP.
//
//   bench_roundtrip [iterations]      (default 20000)
//
// The korvexd side is its network layer over a one-method service, in a thread of this
// process; with the environment variable KORVEXD naming a korvexd binary, the real
// server with its demo data is measured too (Filter.Auswahl GetBezeich).
#include "FrameEchoServer.h"

#include "db/net/TcpDbFactory.h"
#include "db/protocol/Frame.h"
#include "db/protocol/Protocol.h"
#include "db/protocol/Request.h"
#include "net/KorvexServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>
#include <functional>

using namespace korvex::protocol;

namespace {

class EchoObject final : public korvexd::ServiceObject {
public:
    QVariant property(const QString&) override { return {}; }
    void setProperty(const QString&, const QVariant&) override {}
    QVariant call(const QString&, const QVariantList& args) override { return args.value(0); }
    void save() override {}
};

class EchoSession final : public korvexd::ServiceSession {
public:
    std::unique_ptr<korvexd::ServiceObject> openObject(const QString&, const QString&) override { return nullptr; }
    std::unique_ptr<korvexd::ServiceObject> newObject(const QString&) override { return std::make_unique<EchoObject>(); }
    std::unique_ptr<korvexd::ServiceResultSet> createResultSet(const QString&, const QString&) override { return nullptr; }
};

class EchoService final : public korvexd::Service {
public:
    bool hasNamespace(const QString&) const override { return true; }
    std::unique_ptr<korvexd::ServiceSession> openSession(const QString&) override { return std::make_unique<EchoSession>(); }
};

// Runs a server object on a thread of its own, so the measuring thread can block.
template <typename T>
class Worker final {
public:
    explicit Worker(std::function<T*()> make)
    {
        m_thread.start();
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        QMetaObject::invokeMethod(m_context, [&] { m_object = make(); }, Qt::BlockingQueuedConnection);
    }
    ~Worker()
    {
        QMetaObject::invokeMethod(m_context, [this] { delete m_object; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        delete m_context;
    }
    Q_DISABLE_COPY_MOVE(Worker)

    T* operator->() const { return m_object; }

private:
    QThread m_thread;
    QObject* m_context = nullptr;
    T* m_object = nullptr;
};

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
// and the default (interactive) password cost; *signOnMicros gets the time of a sign-on.
double measureRealServer(int iterations, const QString& binary, double* signOnMicros)
{
    const QString db = QDir::temp().filePath(QStringLiteral("korvex-bench-%1.sqlite").arg(QCoreApplication::applicationPid()));
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(binary, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"), db, QStringLiteral("--init-demo")});
    static const QRegularExpression listening(QStringLiteral("listening on .+:(\\d+)"));
    QString port;
    while (port.isEmpty() && server.waitForReadyRead(60000)) {
        const auto match = listening.match(QString::fromUtf8(server.readLine()));
        if (match.hasMatch())
            port = match.captured(1);
    }
    double micros = -1;
    if (!port.isEmpty()) {
        korvex::TcpDbFactory factory;
        if (factory.connect(QStringLiteral("cn_iptcp:127.0.0.1[%1]:KORVEX").arg(port))) {
            // Argon2id at the interactive cost: a few sign-ons are enough to measure.
            *signOnMicros = microsecondsPerCall(10, [&] {
                factory.signOn(QStringLiteral("1"), QStringLiteral("DEM"), QStringLiteral("demo"));
            });
            auto filter = factory.newObject(QStringLiteral("Filter.Auswahl"));
            micros = microsecondsPerCall(iterations, [&] {
                filter->call(QStringLiteral("GetBezeich"), {QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("100001")});
            });
            filter->close();
        }
    }
    server.terminate();
    server.waitForFinished(10000);
    QFile::remove(db);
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

    EchoService service;
    Worker<FrameEchoServer> echo([] { return new FrameEchoServer; });
    Worker<korvexd::KorvexServer> korvexd([&service] {
        auto* server = new korvexd::KorvexServer(service, korvexd::ServerLimits{}, [](const QString&) {});
        server->listen(QHostAddress::LocalHost, 0);
        return server;
    });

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
    factory.connect(QStringLiteral("cn_iptcp:127.0.0.1[%1]:KORVEX").arg(korvexd->port()));
    auto object = factory.newObject(QStringLiteral("Bench.Echo"));
    const double callMicros = microsecondsPerCall(iterations, [&] { object->call(QStringLiteral("Echo"), {QStringLiteral("100001")}); });

    std::printf("loopback round trips, %d iterations each\n", iterations);
    report("raw framed TCP echo (baseline)", echoMicros, echoMicros);
    report("method call via TcpDbFactory + korvexd_net", callMicros, echoMicros);
    const QString binary = qEnvironmentVariable("KORVEXD");
    if (!binary.isEmpty()) {
        double signOnMicros = -1;
        const double realMicros = measureRealServer(iterations, binary, &signOnMicros);
        if (realMicros > 0) {
            report("GetBezeich on the real korvexd (SQLite)", realMicros, echoMicros);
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
