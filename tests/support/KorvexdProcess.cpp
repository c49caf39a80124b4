/*
 * Runs the server binary as a child process for tests. The constructor starts it in a temporary
 * folder with an empty configuration and a port chosen by the system. It then waits for the
 * server's listening line to learn host and port, and it records any failure as text instead of
 * throwing. stderr goes to a log file in that folder, which log() reads back and start errors
 * include. The destructor stops the server, so each object owns exactly one server run; pause()
 * and stop() rely on signals, prctl and /proc.
 */
#include "KorvexdProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <csignal>

#include <sys/prctl.h>

namespace korvex::test {

namespace {

QString logFileName(const QTemporaryDir& dir)
{
    // The log lives in the temporary folder, so it is removed together with the folder.
    return dir.filePath(QStringLiteral("korvexd.log"));
}

} // namespace

KorvexdProcess::KorvexdProcess()
    : KorvexdProcess(Options{})
{
}

KorvexdProcess::KorvexdProcess(const Options& options)
{
    // A failed start does not throw: callers check isRunning() and errorText().
    start(options);
}

KorvexdProcess::~KorvexdProcess()
{
    // Stops the server with stop's default signal; if the server was already stopped, stop only
    // reports how it ended.
    stop();
}

QString KorvexdProcess::binaryPath()
{
    // The KORVEXD environment variable wins over the built-in path. With neither set, the path is
    // empty and available() is false.
    const QString fromEnv = qEnvironmentVariable("KORVEXD");
    if (!fromEnv.isEmpty())
        return fromEnv;
#ifdef KORVEXD_BINARY
    return QStringLiteral(KORVEXD_BINARY);
#else
    return {};
#endif
}

bool KorvexdProcess::available()
{
    const QString path = binaryPath();
    return !path.isEmpty() && QFile::exists(path);
}

bool KorvexdProcess::makeCertificate(const QString& certificatePath, const QString& keyPath, QString* error)
{
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certificatePath,
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
    // Fails when openssl does not finish within 60 s, crashes or exits non-zero; the message then
    // carries its merged output.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        *error = QStringLiteral("openssl could not make a certificate: ") + openssl.errorString() + QLatin1Char('\n')
            + QString::fromLocal8Bit(openssl.readAll());
        return false;
    }
    return true;
}

void KorvexdProcess::start(const Options& options)
{
    // Set before any check, so databasePath() answers even when the start fails.
    m_databasePath = options.databasePath.isEmpty() ? m_dir.filePath(QStringLiteral("korvex.sqlite")) : options.databasePath;
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: ") + m_dir.errorString();
        return;
    }
    if (!available()) {
        m_error = QStringLiteral("korvexd binary not found (set KORVEXD)");
        return;
    }

    // An empty configuration: the settings of a korvexd installed on this machine
    // (/etc/korvexd/korvexd.conf) must not reach the test's server.
    QStringList args{QStringLiteral("--config"), QStringLiteral("/dev/null"), QStringLiteral("--port"), QStringLiteral("0"),
                     QStringLiteral("--db"), databasePath()};
    // --init-demo replaces --create. A path containing a colon, or a file that already exists,
    // never gets --create.
    if (options.initDemo)
        args << QStringLiteral("--init-demo");
    else if (!databasePath().contains(u':') && !QFileInfo::exists(databasePath()))
        args << QStringLiteral("--create"); // a new, empty database of the test's
    // A negative size leaves the option out.
    const auto addSize = [&args](const char* option, int value) {
        if (value >= 0)
            args << QString::fromLatin1(option) << QString::number(value);
    };
    addSize("--demo-articles", options.demoArticles);
    addSize("--demo-customers", options.demoCustomers);
    addSize("--demo-suppliers", options.demoSuppliers);
    addSize("--demo-filter-entries", options.demoFilterEntries);
    if (!options.passwordCost.isEmpty())
        args << QStringLiteral("--password-cost") << options.passwordCost;
    if (options.signOnFailures > 0)
        args << QStringLiteral("--sign-on-failures") << QString::number(options.signOnFailures);
    if (options.tls) {
        const QString certificate = m_dir.filePath(QStringLiteral("korvexd-cert.pem"));
        const QString key = m_dir.filePath(QStringLiteral("korvexd-key.pem"));
        // When the certificate cannot be made, m_error is already set and the server is not
        // started.
        if (!makeCertificate(certificate, key, &m_error))
            return;
        m_certificatePath = certificate;
        args << QStringLiteral("--tls-cert") << certificate << QStringLiteral("--tls-key") << key;
    }
    args << options.extraArguments;

    m_process.setStandardErrorFile(logFileName(m_dir));
    // A test or bench that dies without its destructors (a sanitizer report, an abort,
    // exit()) must not leave its server running: the server gets SIGTERM with it.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Port 0 lets the system choose; the port actually used is read from the listening line below.
    m_process.start(binaryPath(), args);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("korvexd did not start: ") + m_process.errorString();
        return;
    }

    // The one stdout line the server prints once it listens.
    static const QRegularExpression listening(QStringLiteral("^korvexd listening on (.+):(\\d+)$"));
    const QDeadlineTimer deadline(options.startTimeoutMs);
    // Reads whole stdout lines until the listening line appears, waking at least every second to
    // see whether the process has ended. A match sets host and port and leaves m_error empty.
    while (!deadline.hasExpired()) {
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            const auto match = listening.match(line);
            if (match.hasMatch()) {
                m_host = match.captured(1);
                m_port = match.captured(2).toUShort();
                return;
            }
        }
        if (m_process.state() != QProcess::Running)
            break;
        m_process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
    }
    // On a timeout or an early exit, the error names the cause and adds the log, and the process
    // is killed, so isRunning stays false.
    m_error = m_process.state() == QProcess::Running
        ? QStringLiteral("korvexd printed no listening line in time")
        : QStringLiteral("korvexd ended with code %1").arg(m_process.exitCode());
    m_error += QStringLiteral("\n--- korvexd log ---\n") + log();
    m_process.kill();
    m_process.waitForFinished(5000);
}

bool KorvexdProcess::isRunning() const
{
    // The port is set only by the listening line, so a server that started but never listened does
    // not count as running.
    return m_port != 0 && m_process.state() == QProcess::Running;
}

QString KorvexdProcess::errorText() const
{
    return m_error;
}

QString KorvexdProcess::connectionString(const QString& nameSpace) const
{
    return QStringLiteral("cn_iptcp:%1[%2]:%3").arg(m_host).arg(m_port).arg(nameSpace);
}

QString KorvexdProcess::databasePath() const
{
    return m_databasePath;
}

qint64 KorvexdProcess::processId() const
{
    return m_process.processId();
}

bool KorvexdProcess::pause()
{
    // SIGSTOP takes effect asynchronously, so the call waits up to 5 s until every thread of the
    // process reports the stopped state. It returns false when the signal cannot be sent, a
    // thread's stat file cannot be read, or the time runs out.
    const QString tasks = QStringLiteral("/proc/%1/task").arg(m_process.processId());
    if (::kill(pid_t(m_process.processId()), SIGSTOP) != 0)
        return false;
    // A thread's state is the letter after the ")" that ends its name in its stat line.
    const auto stopped = [&tasks] {
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat(tasks + u'/' + task + QStringLiteral("/stat"));
            if (!stat.open(QIODevice::ReadOnly))
                return false;
            const QByteArray line = stat.readAll();
            const qsizetype end = line.lastIndexOf(')');
            // The stat line reads "pid (name) state ...", so the state sits two characters after
            // the last ")". The last one is used because the name itself may contain ")".
            if (end < 0 || end + 2 >= line.size() || line.at(end + 2) != 'T')
                return false;
        }
        return true;
    };
    const QDeadlineTimer deadline(5000);
    while (!stopped()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}

QString KorvexdProcess::log() const
{
    QFile file(logFileName(m_dir));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool KorvexdProcess::stop(int signalNumber)
{
    // Once stopped, or if the process had already ended, it only reports how the process ended:
    // true for a normal exit with code 0.
    if (m_stopped || m_process.state() == QProcess::NotRunning) {
        m_stopped = true;
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    m_stopped = true;
    ::kill(pid_t(m_process.processId()), signalNumber);
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
        return false;
    }
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

} // namespace korvex::test
