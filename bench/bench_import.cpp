// korvexd --import of 450,000 articles into SQLite, beside the SQLite command-line
// shell's .import of the same file into a plain table, in the same run on the same CPU.
//
//   KORVEXD=build/server/korvexd bench_import [articles]   (default 450000, at most 450000;
//                                                            needs Debian's sqlite3)
//
// Article numbers have six digits (the client's "Code" cell takes no more), so a company
// has at most 900,000 of them from 100000 on: the file twice as long must fit too.
//
// The articles refer to a group, a subgroup, a supplier and a department that small
// imports set up first, so every row is checked as a shop's file is. The shell's .import
// only parses and inserts (no checks, no indexes, no search keys); korvexd parses,
// checks, stages, checks the references, writes the articles with their search keys into
// the indexed table, all in one transaction. Figures, each as a ratio to the shell's
// .import: korvexd in wall time and in CPU time (the aim: at most 2; on a loaded machine
// the CPU times are the steadier); the shell itself writing the same rows from its plain
// table into korvexd's article table (its search key, its five indexes made anew, one
// transaction on the WAL), which is what any import into that table costs at least; and
// the peak memory of korvexd's import of the file beside that of a file twice as long:
// memory must not grow with the file (it is bounded by the page cache and the sort that
// builds the indexes, which SQLite spills to temporary files).
#include "KorvexdProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

struct Measured {
    int exitCode = -1;
    double seconds = 0;
    double cpuSeconds = 0;
    long peakKiB = 0;
};

// Runs a program to its end with its output on /dev/null (stdin from input when given),
// and takes its own peak resident memory from wait4.
Measured run(const QString& program, const QStringList& arguments, const QString& input = QString())
{
    QList<QByteArray> bytes{QFile::encodeName(program)};
    if (program.endsWith(QStringLiteral("korvexd"))) // without the settings of an installed korvexd
        bytes << "--config"
              << "/dev/null";
    for (const QString& argument : arguments)
        bytes.append(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const QByteArray inputPath = QFile::encodeName(input);
    if (!input.isEmpty())
        posix_spawn_file_actions_addopen(&actions, 0, inputPath.constData(), O_RDONLY, 0);
    Measured m;
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            m.peakKiB = usage.ru_maxrss;
            m.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        }
    }
    m.seconds = double(clock.nsecsElapsed()) / 1e9;
    posix_spawn_file_actions_destroy(&actions);
    return m;
}

bool write(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

bool writeArticles(const QString& path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("Nr;Bezeichnung;Hauptgruppe;Untergruppe;Lieferant;Abteilung;Aktiv;Gelistet\n");
    QByteArray block;
    for (int i = 0; i < count; ++i) {
        block += QByteArray::number(100000 + i) +
                 ";Gie\xC3\x9F"
                 "kanne gr\xC3\xBCn " +
                 QByteArray::number(i % 977) + " l Nr " + QByteArray::number(i) + ";10;1001;70001;10;J;J\n";
        if (block.size() > (1 << 16)) {
            file.write(block);
            block.clear();
        }
    }
    return file.write(block) == block.size() && file.flush();
}

// A database holding company 2 with what the articles refer to.
bool prepare(const QString& korvexd, const QString& folder, const QString& database)
{
    const QList<std::pair<QString, QByteArray>> files = {
        {QStringLiteral("companies"), "Firma;Name\n2;Bench\n"},
        {QStringLiteral("departments"), "Nr;Bezeichnung;Hauptabteilung\n10;Garten;10\n"},
        {QStringLiteral("main-groups"), "Nr;Bezeichnung\n10;Gartenger\xC3\xA4te\n"},
        {QStringLiteral("sub-groups"), "Nr;Hauptgruppe;Bezeichnung\n1001;10;Bew\xC3\xA4sserung\n"},
        {QStringLiteral("account-kinds"), "Art;Code;Bezeichnung\nL;1;Inland\n"},
        {QStringLiteral("suppliers"),
         "Nr;Kurzbezeichnung;Name\n70001;GR\xC3\x9CNLAND;Gr\xC3\xBCnland GmbH\n"},
    };
    for (const auto& [kind, text] : files) {
        const QString path = folder + u'/' + kind + QStringLiteral(".csv");
        QStringList arguments{QStringLiteral("--db"), database, QStringLiteral("--import"), kind};
        if (kind != QStringLiteral("companies"))
            arguments << QStringLiteral("--company") << QStringLiteral("2");
        if (!write(path, text) || run(korvexd, arguments << path).exitCode != 0)
            return false;
    }
    return true;
}

QString load()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2)
                                          : QString();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int articles = argc > 1 ? QByteArray(argv[1]).toInt() : 450000;
    if (articles <= 0 || articles > 450000) {
        std::fprintf(stderr, "bench_import: 1 to 450000 articles (six-digit numbers, twice as many for the second file)\n");
        return 2;
    }
    const QString korvexd = korvex::test::KorvexdProcess::binaryPath();
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty()) {
        std::fprintf(stderr, "bench_import: the sqlite3 shell is missing (apt-get install sqlite3)\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("artikel.csv"));
    const QString twice = dir.filePath(QStringLiteral("artikel-doppelt.csv"));
    if (!writeArticles(file, articles) || !writeArticles(twice, articles * 2)) {
        std::fprintf(stderr, "bench_import: cannot write the files in %s\n", qPrintable(dir.path()));
        return 1;
    }
    const QString one = dir.filePath(QStringLiteral("one.sqlite"));
    const QString two = dir.filePath(QStringLiteral("two.sqlite"));
    const QString floor = dir.filePath(QStringLiteral("floor.sqlite"));
    if (!prepare(korvexd, dir.path(), one) || !prepare(korvexd, dir.path(), two) ||
        !prepare(korvexd, dir.path(), floor)) {
        std::fprintf(stderr, "bench_import: cannot set up the company\n");
        return 1;
    }

    // The shell's plain table, created first, so that .import takes every row as data.
    const QString plain = dir.filePath(QStringLiteral("plain.sqlite"));
    const QString script = dir.filePath(QStringLiteral("import.sql"));
    write(script, QStringLiteral(
                      "CREATE TABLE artikel (nr INTEGER, bezeichnung TEXT, hgrp INTEGER, ugrp INTEGER, "
                      "lnr INTEGER, abtnr INTEGER, aktiv TEXT, gelistet TEXT);\n.mode csv\n.separator \";\"\n"
                      ".import --skip 1 %1 artikel\n")
                      .arg(file)
                      .toUtf8());
    const Measured shell = run(sqlite3, {plain}, script);
    // The same rows from the plain table into korvexd's article table, as korvexd's
    // session would write them (upper() stands in for the search key).
    const QString copy = dir.filePath(QStringLiteral("copy.sql"));
    write(copy,
          QStringLiteral("PRAGMA journal_mode = WAL;\nPRAGMA synchronous = FULL;\n"
                         "PRAGMA cache_size = -65536;\nATTACH '%1' AS p;\nBEGIN IMMEDIATE;\n"
                         "DROP INDEX artikel_such;\nDROP INDEX artikel_hgrp;\nDROP INDEX artikel_ugrp;\n"
                         "DROP INDEX artikel_lnr;\nDROP INDEX artikel_abtnr;\n"
                         "INSERT INTO artikel (firma, nr, bezeichnung, such_bez, hgrp, ugrp, lnr, abtnr, "
                         "aktiv, gelistet) SELECT '2', nr, bezeichnung, upper(bezeichnung), hgrp, ugrp, "
                         "lnr, abtnr, aktiv, gelistet FROM p.artikel;\n"
                         "CREATE INDEX artikel_such ON artikel (firma, such_bez, nr);\n"
                         "CREATE INDEX artikel_hgrp ON artikel (firma, hgrp, such_bez, nr);\n"
                         "CREATE INDEX artikel_ugrp ON artikel (firma, ugrp, such_bez, nr);\n"
                         "CREATE INDEX artikel_lnr ON artikel (firma, lnr, such_bez, nr);\n"
                         "CREATE INDEX artikel_abtnr ON artikel (firma, abtnr, such_bez, nr);\n"
                         "COMMIT;\n")
              .arg(plain)
              .toUtf8());
    const Measured written = run(sqlite3, {floor}, copy);
    const QStringList import{QStringLiteral("--import"), QStringLiteral("articles"),
                             QStringLiteral("--company"), QStringLiteral("2")};
    const Measured whole =
        run(korvexd, QStringList{QStringLiteral("--db"), one} + import + QStringList{file});
    const Measured doubled =
        run(korvexd, QStringList{QStringLiteral("--db"), two} + import + QStringList{twice});
    if (shell.exitCode != 0 || written.exitCode != 0 || whole.exitCode != 0 || doubled.exitCode != 0) {
        std::fprintf(stderr, "bench_import: a run failed (sqlite3 %d and %d, korvexd %d and %d)\n",
                     shell.exitCode, written.exitCode, whole.exitCode, doubled.exitCode);
        return 1;
    }
    std::printf("bench_import: %d articles, load %s\n", articles, qPrintable(load()));
    std::printf("  sqlite3 .import into a plain table:     %.2f s (CPU %.2f s)   the baseline\n",
                shell.seconds, shell.cpuSeconds);
    std::printf(
        "  korvexd --import articles:              %.2f s (CPU %.2f s)   ratio %.2f, in CPU %.2f (aim: "
        "at most 2)\n",
        whole.seconds, whole.cpuSeconds, whole.seconds / shell.seconds, whole.cpuSeconds / shell.cpuSeconds);
    std::printf(
        "  sqlite3, plain table to korvexd's one:  %.2f s (CPU %.2f s)   ratio %.2f, in CPU %.2f (what "
        "writing the indexed table costs by itself)\n",
        written.seconds, written.cpuSeconds, written.seconds / shell.seconds,
        written.cpuSeconds / shell.cpuSeconds);
    std::printf("  korvexd --import of %d articles:   %.2f s (CPU %.2f s)   ratio %.2f, in CPU %.2f\n",
                articles * 2, doubled.seconds, doubled.cpuSeconds, doubled.seconds / shell.seconds,
                doubled.cpuSeconds / shell.cpuSeconds);
    std::printf("  peak memory of korvexd --import: %.1f MiB for %d articles, %.1f MiB for %d   ratio %.2f "
                "(sqlite3 .import: %.1f MiB, ratio %.2f)\n",
                double(doubled.peakKiB) / 1024, articles * 2, double(whole.peakKiB) / 1024, articles,
                double(doubled.peakKiB) / double(whole.peakKiB), double(shell.peakKiB) / 1024,
                double(whole.peakKiB) / double(shell.peakKiB));
    return 0;
}
