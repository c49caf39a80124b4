#include "PgBench.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>

#include <algorithm>
#include <vector>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString newestBinDir()
{
    QStringList versions = QDir(u"/usr/lib/postgresql"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString bin = u"/usr/lib/postgresql/%1/bin"_s.arg(*it);
        if (QFile::exists(bin + u"/pg_ctl"_s))
            return bin;
    }
    return {};
}

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool asRoot()
{
    return ::geteuid() == 0;
}

} // namespace

ThrowawayPostgres::ThrowawayPostgres()
{
    m_binDir = newestBinDir();
    if (m_binDir.isEmpty()) {
        m_error = u"no PostgreSQL in /usr/lib/postgresql (Debian package postgresql)"_s;
        return;
    }
    if (!m_dir.isValid()) {
        m_error = u"no temporary folder: "_s + m_dir.errorString();
        return;
    }
    if (asRoot()) {
        const passwd* postgres = ::getpwnam("postgres");
        if (!postgres || ::chown(QFile::encodeName(m_dir.path()).constData(), postgres->pw_uid, postgres->pw_gid) != 0) {
            m_error = u"running as root, but the folder cannot be handed to the user postgres"_s;
            return;
        }
    }
    QString output;
    if (run(u"initdb"_s, {u"-D"_s, u"data"_s, u"-A"_s, u"trust"_s, u"-U"_s, u"postgres"_s, u"-N"_s, u"-E"_s, u"UTF8"_s},
            &output) != 0) {
        m_error = u"initdb failed:\n"_s + output;
        return;
    }
    m_port = freeLoopbackPort();
    const QString options = u"-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off"_s.arg(m_port).arg(m_dir.path());
    if (run(u"pg_ctl"_s, {u"-D"_s, u"data"_s, u"-l"_s, u"postgres.log"_s, u"-o"_s, options, u"-w"_s, u"start"_s}, &output)
        != 0) {
        QFile log(m_dir.filePath(u"postgres.log"_s));
        log.open(QIODevice::ReadOnly);
        m_error = u"pg_ctl start failed:\n"_s + output + QString::fromUtf8(log.readAll());
        return;
    }
    m_running = true;
}

ThrowawayPostgres::~ThrowawayPostgres()
{
    if (m_running) {
        QString output;
        run(u"pg_ctl"_s, {u"-D"_s, u"data"_s, u"-m"_s, u"fast"_s, u"-w"_s, u"stop"_s}, &output, 60000);
    }
}

int ThrowawayPostgres::run(const QString& program, const QStringList& arguments, QString* output, int timeoutMs) const
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString path = m_binDir + u'/' + program;
    if (asRoot())
        process.start(u"runuser"_s, QStringList{u"-u"_s, u"postgres"_s, u"--"_s, path} + arguments);
    else
        process.start(path, arguments);
    const bool finished = process.waitForFinished(timeoutMs);
    *output = QString::fromLocal8Bit(process.readAll());
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

std::optional<PgbenchResult> runPgbench(const ThrowawayPostgres& cluster, int clients, int threads, int seconds,
                                        QString* error)
{
    const QStringList connection{u"-h"_s, u"127.0.0.1"_s, u"-p"_s, QString::number(cluster.port()), u"-U"_s, u"postgres"_s};
    QString output;
    if (cluster.run(u"pgbench"_s, QStringList{u"-i"_s, u"-q"_s} + connection + QStringList{u"postgres"_s}, &output) != 0) {
        *error = u"pgbench -i failed:\n"_s + output;
        return std::nullopt;
    }
    // Every tenth transaction goes to the log (prefix "sample" in the cluster's folder):
    // enough for percentiles, too little to slow pgbench down.
    const QStringList options{u"-S"_s, u"-M"_s, u"prepared"_s, u"-c"_s, QString::number(clients), u"-j"_s,
                              QString::number(threads), u"-T"_s, QString::number(seconds)};
    const QStringList logging{u"-l"_s, u"--sampling-rate=0.1"_s, u"--log-prefix=sample"_s};
    if (cluster.run(u"pgbench"_s, options + logging + connection + QStringList{u"postgres"_s}, &output, (seconds + 120) * 1000)
        != 0) {
        *error = u"pgbench failed:\n"_s + output;
        return std::nullopt;
    }
    static const QRegularExpression tpsLine(u"tps = ([0-9.]+) \\(without initial connection time\\)"_s);
    const auto match = tpsLine.match(output);
    if (!match.hasMatch()) {
        *error = u"pgbench printed no tps:\n"_s + output;
        return std::nullopt;
    }
    PgbenchResult result;
    result.command = u"pgbench "_s + options.join(u' ');
    result.tps = match.captured(1).toDouble();
    // Log lines: client transaction latency_us script epoch_s epoch_us.
    std::vector<float> micros;
    const QDir folder(cluster.folder());
    for (const QString& name : folder.entryList({u"sample.*"_s}, QDir::Files)) {
        QFile log(folder.filePath(name));
        if (!log.open(QIODevice::ReadOnly))
            continue;
        while (!log.atEnd()) {
            const QList<QByteArray> fields = log.readLine().split(' ');
            if (fields.size() >= 3)
                micros.push_back(fields.at(2).toFloat());
        }
    }
    result.latency = summarize(std::move(micros));
    return result;
}
