#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>

// Starts a real korvexd for a test and stops it again.
//
//   KorvexdProcess server;                        // demo data, free loopback port
//   QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
//   factory.connect(server.connectionString());   // "cn_iptcp:127.0.0.1[40123]:KORVEX"
//
// The binary is the one named by the environment variable KORVEXD (CTest sets it for
// every test made with korvex_add_test), else the one this helper was built against.
// Each instance gets its own temporary folder holding the SQLite file and the server's
// log (stderr goes to a file, so a chatty server can never block on a full pipe).
// The server is started with "--config /dev/null --port 0 --db <temp file>
// --password-cost minimum --sign-on-failures 1000" and,
// by default, "--init-demo"; the port it prints ("korvexd listening on HOST:PORT") is read back.
// The destructor sends SIGTERM and waits for a clean exit (SIGKILL after 10 s).
namespace korvex::test {

class KorvexdProcess final {
public:
    struct Options {
        bool initDemo = true;
        // Sizes of the demo data; -1 keeps the server's default.
        int demoArticles = -1;
        int demoCustomers = -1;
        int demoSuppliers = -1;
        int demoFilterEntries = -1;
        // Password hashes of the demo users: the cheapest cost keeps start and sign-on fast.
        QString passwordCost = QStringLiteral("minimum");
        // Tests sign on wrongly on purpose, all from the loopback address: the server's
        // delays after failed sign-ons would hold the next test up. The attacker test
        // sets the server's default (5) again.
        int signOnFailures = 1000;
        // Serve TLS with a throw-away certificate made by `openssl` for 127.0.0.1 and
        // localhost. Defaults to on when the environment sets KORVEX_TEST_TLS (CTest runs
        // the end-to-end tests once more that way).
        bool tls = !qEnvironmentVariableIsEmpty("KORVEX_TEST_TLS");
        QStringList extraArguments; // appended as given, e.g. {"--idle-timeout", "2"}
        QString databasePath;       // empty: a fresh file in the temporary folder
        int startTimeoutMs = 120000; // demo initialisation of large sets takes a while
    };

    KorvexdProcess();
    explicit KorvexdProcess(const Options& options);
    ~KorvexdProcess();
    Q_DISABLE_COPY_MOVE(KorvexdProcess)

    // True when a binary to start is known. The build always makes one: a test that
    // needs the server fails without it (the start reports why), it never skips.
    static bool available();
    static QString binaryPath();

    bool isRunning() const;
    QString errorText() const; // why the start failed, with the server's log

    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    QString connectionString(const QString& nameSpace = QStringLiteral("KORVEX")) const;
    // The server's certificate (PEM) when it serves TLS, else empty: a client pins it.
    QString certificatePath() const { return m_certificatePath; }
    // Makes a throw-away self-signed certificate and key for 127.0.0.1 with openssl;
    // false (and *error) when openssl fails.
    static bool makeCertificate(const QString& certificatePath, const QString& keyPath, QString* error);
    QString databasePath() const;
    qint64 processId() const;

    // Stops the server with SIGSTOP and waits (up to 5 s) until every thread of it has
    // stopped: kill() returns before the signal has stopped threads running on other
    // cores. False when it did not stop in time. SIGCONT (or stop()) lets it go on.
    bool pause();

    // The server's stderr so far (session and error lines).
    QString log() const;

    // Sends the signal (SIGTERM by default), then waits for the exit. True when the
    // server ended by itself with code 0.
    bool stop(int signalNumber = SIGTERM);

private:
    void start(const Options& options);

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_host;
    quint16 m_port = 0;
    QString m_databasePath;
    QString m_certificatePath;
    QString m_error;
    bool m_stopped = false;
};

} // namespace korvex::test
