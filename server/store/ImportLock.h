#pragma once

#include <QString>

namespace korvexd {

class SqlConnection;

// Held by an import (korvexd --import) while it checks and writes: imports take turns,
// so that what one import checked cannot be changed by another before it writes, and a
// session whose write finds the database locked learns that an import holds it (its save
// then waits for the import instead of failing; see SqlStore::write). The lock goes with
// the process, also when it is killed.
//
// SQLite: a lock on the file beside the database named as the database with "-import"
// (left there, as SQLite leaves its "-shm"). PostgreSQL: a session advisory lock of the
// import's connection.
class ImportLock final {
public:
    // Waits for an import that holds the lock. Throws StoreError.
    explicit ImportLock(SqlConnection& db);
    ~ImportLock();
    Q_DISABLE_COPY_MOVE(ImportLock)

    // Whether an import, of this process or another, holds the lock of db's database now.
    static bool held(SqlConnection& db);

private:
    SqlConnection& m_db;
    int m_fd = -1;
};

} // namespace korvexd
