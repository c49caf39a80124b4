#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A throw-away PostgreSQL cluster for tests and benches.
//
//   PgCluster cluster;                                  // initdb + start, free loopback port
//   QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorText()));
//   const QString url = cluster.createDatabase("korvex"); // "postgresql://korvex@127.0.0.1:PORT/korvex"
//
// initdb and postgres come from the newest /usr/lib/postgresql/<version>/bin (Debian's
// postgresql package; they are not on PATH). When the process runs as root (as CI does)
// they run as the unprivileged user "postgres" (or "nobody"), which then owns the
// temporary folder. The server listens on 127.0.0.1 only, with its unix socket in the
// temporary folder; the superuser "korvex" signs on without a password (trust). The
// cluster trades durability for speed (fsync off): it holds test data only.
// postgres is this process's child and gets SIGQUIT (immediate shutdown) should this
// process die without its destructors; the destructor stops it and removes the folder.
// A test that needs PostgreSQL fails (never skips) when it is missing: errorText() says
// what to install.
namespace korvex::test {

class PgCluster final {
public:
    PgCluster();
    ~PgCluster();
    Q_DISABLE_COPY_MOVE(PgCluster)

    // Where initdb, postgres and pg_isready are; empty when PostgreSQL is not installed.
    static QString binFolder();

    bool isRunning() const;
    QString errorText() const; // why the last start or step failed, with the server's log

    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    QString user() const { return QStringLiteral("korvex"); }
    QString socketFolder() const { return m_dir.path(); }

    // Creates a database and returns its URL, in the form korvexd's --db takes; empty
    // (and errorText() set) when that fails.
    QString createDatabase(const QString& name);
    QString url(const QString& database) const;

    // Stops the server (fast shutdown: sessions are ended) and starts it again on the
    // same port with the same data, for tests of a database lost while in use.
    bool stop();
    bool start();

    QString log() const;

private:
    bool init();
    // Runs a PostgreSQL program to its end, as the cluster's owner when asOwner.
    bool run(const QString& program, const QStringList& arguments, bool asOwner);
    QStringList asOwner(const QString& program, const QStringList& arguments) const;

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_owner; // empty: this process's own user
    QProcess m_server;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace korvex::test
