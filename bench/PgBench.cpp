/*
 * Runs PostgreSQL's pgbench against a cluster as a baseline. runPgbench creates a database, fills
 * it with pgbench -i, and runs the select-only prepared benchmark with sampled transaction logs in
 * a temporary folder. It then reads tps from the printed output and latencies from the log files.
 * The local pgbench helper starts each run and bounds its time.
 */
#include "PgBench.h"

#include "PgCluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs pgbench in the folder to its end; its exit code (-1 when it did not run or
// end in time), *output gets what it printed.
int pgbench(const QString& folder, const QStringList& arguments, QString* output, int timeoutMs)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // Merged channels put pgbench's error text into *output too, for the error messages.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(korvex::test::PgCluster::binFolder() + u"/pgbench"_s, arguments);
    // The output is read even after a timeout, so a hung run still reports what it printed.
    const bool finished = process.waitForFinished(timeoutMs);
    *output = QString::fromLocal8Bit(process.readAll());
    if (!finished) {
        // kill, then a short wait, so the process has ended before the QProcess object goes.
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    // A crash gives -1 whatever the exit code.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

std::optional<PgbenchResult> runPgbench(korvex::test::PgCluster& cluster, int clients, int threads, int seconds,
                                        QString* error)
{
    // An empty name from createDatabase means it failed.
    if (cluster.createDatabase(u"pgbench"_s).isEmpty()) {
        *error = cluster.errorText();
        return std::nullopt;
    }
    // pgbench's working directory, where it writes its log files. They are removed with the folder
    // on return.
    QTemporaryDir folder; // pgbench's transaction log
    const QStringList connection{u"-h"_s, cluster.host(), u"-p"_s, QString::number(cluster.port()), u"-U"_s,
                                 cluster.user(), u"pgbench"_s};
    QString output;
    // Initialisation gets up to 600,000 ms, ten minutes.
    if (pgbench(folder.path(), QStringList{u"-i"_s, u"-q"_s} + connection, &output, 600000) != 0) {
        *error = u"pgbench -i failed:\n"_s + output;
        return std::nullopt;
    }
    // Every tenth transaction goes to the log: enough for percentiles, too little to
    // slow pgbench down.
    const QStringList options{u"-S"_s, u"-M"_s, u"prepared"_s, u"-c"_s, QString::number(clients), u"-j"_s,
                              QString::number(threads), u"-T"_s, QString::number(seconds)};
    const QStringList logging{u"-l"_s, u"--sampling-rate=0.1"_s, u"--log-prefix=sample"_s};
    // The timeout is the run time plus a 120 s margin: a 30 s run gets 150,000 ms.
    if (pgbench(folder.path(), options + logging + connection, &output, (seconds + 120) * 1000) != 0) {
        *error = u"pgbench failed:\n"_s + output;
        return std::nullopt;
    }
    // From "tps = 12345.6 (without initial connection time)" the capture is 12345.6.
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
    const QDir logs(folder.path());
    // pgbench may write several files with the prefix "sample", and all of them are read.
    for (const QString& name : logs.entryList({u"sample.*"_s}, QDir::Files)) {
        QFile log(logs.filePath(name));
        if (!log.open(QIODevice::ReadOnly))
            continue;
        while (!log.atEnd()) {
            const QList<QByteArray> fields = log.readLine().split(' ');
            // The third field is latency_us, and shorter lines are skipped.
            if (fields.size() >= 3)
                micros.push_back(fields.at(2).toFloat());
        }
    }
    result.latency = summarize(std::move(micros));
    return result;
}
