/*
 * Sets up a throw-away PostgreSQL cluster in a temporary folder for one test. The constructor
 * finds the newest installation, checks the folder, hands the folder to an unprivileged account
 * when running as root, picks a loopback port, runs initdb and then starts postgres. Each failing
 * step writes its reason to m_error and stops there, and errorText() adds the server's log file to
 * that reason. start() and stop() can be called again on the same data folder and port.
 * createDatabase() needs a running server. Short-lived helper programs run through run(), while
 * the server itself stays in m_server until stop() or the destructor.
 */
#include "PgCluster.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>
#include <QVersionNumber>

#include <csignal>

#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace korvex::test {

namespace {

// initdb creates this folder. start() checks that it exists to tell whether initialisation
// succeeded.
QString dataFolder(const QTemporaryDir& dir)
{
    return dir.filePath(u"data"_s);
}

// The server appends both of its output channels to this single file, and log() reads it back
// whole.
QString logFile(const QTemporaryDir& dir)
{
    return dir.filePath(u"postgres.log"_s);
}

// Listening on port 0 lets the system pick a free loopback port. The probe closes when it goes out
// of scope, so postgres can bind the port later. Returns 0 when listening fails, and init()
// reports that case.
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// The unprivileged account the server runs as when this process is root.
QString unprivilegedUser()
{
    // The first of these accounts that exists wins. The result is empty when neither exists.
    for (const char* name : {"postgres", "nobody"}) {
        if (::getpwnam(name) != nullptr)
            return QString::fromLatin1(name);
    }
    return {};
}

bool chownTo(const QString& path, const QString& user)
{
    // Changes only the given path, not anything below it. Returns false when the account is
    // unknown or chown fails.
    const passwd* account = ::getpwnam(user.toLocal8Bit().constData());
    return account != nullptr && ::chown(QFile::encodeName(path).constData(), account->pw_uid, account->pw_gid) == 0;
}

} // namespace

QString PgCluster::binFolder()
{
    // Picks the highest version folder that holds both initdb and postgres. Versions are compared
    // as numbers: with 9.6 and 16 installed, 16 wins, although "9.6" sorts after "16" as text. A
    // folder name that does not parse gives a null version, which is never greater than the null
    // starting value, so it is never chosen.
    const QDir versions(u"/usr/lib/postgresql"_s);
    QString best;
    QVersionNumber bestVersion;
    for (const QString& version : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = versions.filePath(version + u"/bin"_s);
        const QVersionNumber number = QVersionNumber::fromString(version);
        if (QFile::exists(bin + u"/initdb"_s) && QFile::exists(bin + u"/postgres"_s) && number > bestVersion) {
            best = bin;
            bestVersion = number;
        }
    }
    return best;
}

PgCluster::PgCluster()
{
    // Every early return leaves m_server not started, so isRunning() stays false and errorText()
    // explains why.
    m_bin = binFolder();
    if (m_bin.isEmpty()) {
        m_error = u"PostgreSQL is not installed: no initdb and postgres under /usr/lib/postgresql/*/bin "
                  "(scripts/install-deps.sh installs the postgresql package)"_s;
        return;
    }
    if (!m_dir.isValid()) {
        m_error = u"no temporary folder: "_s + m_dir.errorString();
        return;
    }
    // PostgreSQL's programs refuse to run as root. The folder must belong to the account they run
    // as, so that initdb can create the data folder inside it.
    if (::geteuid() == 0) {
        m_owner = unprivilegedUser();
        if (m_owner.isEmpty() || !chownTo(m_dir.path(), m_owner)) {
            m_error = u"running as root, but there is no user postgres or nobody to own the cluster"_s;
            return;
        }
    }
    // The port is chosen once. init() rejects 0, and every later start() reuses the same port.
    m_port = freePort();
    // The server starts only after initdb has succeeded.
    if (init())
        start();
}

PgCluster::~PgCluster()
{
    // Members are destroyed after this body runs, so the temporary folder is removed only after
    // the server has exited.
    stop();
}

bool PgCluster::isRunning() const
{
    return m_server.state() == QProcess::Running;
}

QString PgCluster::errorText() const
{
    const QString serverLog = log();
    // For example, "initdb failed: …" is followed by the separator line and then the whole
    // postgres log.
    return serverLog.isEmpty() ? m_error : m_error + u"\n--- postgres log ---\n"_s + serverLog;
}

QString PgCluster::log() const
{
    QFile file(logFile(m_dir));
    // Returns empty before the server has written anything. initdb's output goes into m_error
    // through run(), not into this file.
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

QString PgCluster::url(const QString& database) const
{
    return u"postgresql://%1@%2:%3/%4"_s.arg(user(), host()).arg(m_port).arg(database);
}

QStringList PgCluster::asOwner(const QString& program, const QStringList& arguments) const
{
    if (m_owner.isEmpty())
        return QStringList{program} + arguments;
    // setpriv changes the user and then runs the program in its own process, so the
    // server stays this process's child; the parent-death signal is set after the change.
    return QStringList{u"setpriv"_s, u"--reuid="_s + m_owner, u"--regid="_s + m_owner, u"--clear-groups"_s,
               u"--pdeathsig=QUIT"_s, u"--"_s, program}
        + arguments;
}

// Runs the program in the temporary folder with both channels merged, so the error text holds all
// of its output. It fails on a timeout after 120 s, on a crash or on a non-zero exit code. When
// the program cannot start at all, errorString() says why.
bool PgCluster::run(const QString& program, const QStringList& arguments, bool owner)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList command = owner ? asOwner(m_bin + u'/' + program, arguments)
                                      : QStringList{m_bin + u'/' + program} + arguments;
    process.start(command.constFirst(), command.mid(1));
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = u"%1 failed: %2\n%3"_s.arg(program, process.errorString(), QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

bool PgCluster::init()
{
    // A 0 here means freePort() could not get a port.
    if (m_port == 0) {
        m_error = u"no free loopback port"_s;
        return false;
    }
    // Creates the superuser named user() with trust authentication, UTF-8 encoding and the C
    // locale. --no-sync skips flushing to disk. This runs as the owner because it writes into the
    // owned folder.
    return run(u"initdb"_s,
        {u"-D"_s, dataFolder(m_dir), u"-U"_s, user(), u"--auth=trust"_s, u"--encoding=UTF8"_s, u"--locale=C"_s,
            u"--no-sync"_s},
        true);
}

bool PgCluster::start()
{
    // A second call while running does nothing. After stop(), it restarts on the existing data
    // folder.
    if (isRunning())
        return true;
    // A missing data folder means initdb never ran or failed. An earlier, more precise message is
    // kept.
    if (!QFile::exists(dataFolder(m_dir))) {
        if (m_error.isEmpty())
            m_error = u"the cluster was not created"_s;
        return false;
    }
    // -k puts the unix socket into the temporary folder, and TCP is limited to loopback. fsync,
    // full_page_writes and synchronous_commit are turned off for speed, since the cluster holds
    // only test data.
    const QStringList command = asOwner(m_bin + u"/postgres"_s,
        {u"-D"_s, dataFolder(m_dir), u"-p"_s, QString::number(m_port), u"-k"_s, m_dir.path(), u"-c"_s,
            u"listen_addresses=127.0.0.1"_s, u"-c"_s, u"fsync=off"_s, u"-c"_s, u"full_page_writes=off"_s,
            u"-c"_s, u"synchronous_commit=off"_s});
    m_server.setWorkingDirectory(m_dir.path());
    // Append mode keeps the log of earlier runs across a stop() and start().
    m_server.setStandardOutputFile(logFile(m_dir), QIODevice::Append);
    m_server.setStandardErrorFile(logFile(m_dir), QIODevice::Append);
    // Without root there is no setpriv to set it: the child sets it itself.
    if (m_owner.isEmpty())
        m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGQUIT); });
    m_server.start(command.constFirst(), command.mid(1));
    // This only confirms that the process was launched. Whether it accepts connections is checked
    // next.
    if (!m_server.waitForStarted(10000)) {
        m_error = u"postgres did not start: "_s + m_server.errorString();
        return false;
    }
    // Polls pg_isready over TCP about every 50 ms for up to 60 s. If postgres exits meanwhile, the
    // start fails at once instead of waiting out the deadline.
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (m_server.state() != QProcess::Running) {
            m_error = u"postgres ended at its start"_s;
            return false;
        }
        QProcess ready;
        ready.start(m_bin + u"/pg_isready"_s,
            {u"-q"_s, u"-h"_s, host(), u"-p"_s, QString::number(m_port), u"-U"_s, user(), u"-d"_s, u"postgres"_s});
        // pg_isready exits with 0 only once the server accepts connections.
        if (ready.waitForFinished(10000) && ready.exitStatus() == QProcess::NormalExit && ready.exitCode() == 0)
            return true;
        QThread::msleep(50);
    }
    m_error = u"postgres did not accept connections within 60 s"_s;
    return false;
}

bool PgCluster::stop()
{
    // Returns true when postgres ends within 30 s of SIGINT. Otherwise it escalates to SIGQUIT for
    // 10 s, then to kill() for 5 s, and returns false with m_error set.
    if (m_server.state() == QProcess::NotRunning)
        return true;
    ::kill(pid_t(m_server.processId()), SIGINT); // fast shutdown: ends the sessions
    if (m_server.waitForFinished(30000))
        return true;
    ::kill(pid_t(m_server.processId()), SIGQUIT); // immediate
    if (!m_server.waitForFinished(10000)) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
    m_error = u"postgres did not stop within 30 s"_s;
    return false;
}

QString PgCluster::createDatabase(const QString& name)
{
    // An earlier reason, for example a failed start, is kept instead of the generic one.
    if (!isRunning()) {
        if (m_error.isEmpty())
            m_error = u"the cluster is not running"_s;
        return {};
    }
    // createdb connects over TCP as the trusted superuser, so it does not need to run as the
    // folder's owner. On failure, run() has already set m_error.
    if (!run(u"createdb"_s, {u"-h"_s, host(), u"-p"_s, QString::number(m_port), u"-U"_s, user(), name}, false))
        return {};
    return url(name);
}

} // namespace korvex::test
