#pragma once

#include <QString>

// Where korvexd's database is: a plain path names an SQLite file; a URL in libpq's
// form, postgresql://user@host:port/database?key=value&..., names a PostgreSQL
// database (postgres:// is the same). The query keys are passed to libpq as they are
// (sslmode, connect_timeout, host=/run/postgresql for a unix socket...). The password
// never comes from here: libpq reads PGPASSWORD or the password file (PGPASSFILE,
// ~/.pgpass) itself, and a URL that holds one is refused, since a command line is
// visible to every user of the machine.
namespace korvexd {

struct StoreLocation {
    enum class Kind { Sqlite, Postgres };

    Kind kind = Kind::Sqlite;
    QString path; // SQLite: the file
    // PostgreSQL; empty parts (port 0) are left to libpq's defaults and environment.
    QString host;
    int port = 0;
    QString user;
    QString database;
    QString options; // further libpq keywords, "key=value key=value"

    // Reads a --db value. nullopt-like failure: returns false and sets *error.
    static bool parse(const QString& text, StoreLocation* location, QString* error);
    // For the log and error messages: the path, or the URL without any password.
    QString display() const;
};

// True when text is meant as a PostgreSQL URL (it may still be malformed).
bool isPostgresUrl(const QString& text);

} // namespace korvexd
