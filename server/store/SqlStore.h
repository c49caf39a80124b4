#pragma once

#include "store/PasswordHash.h"
#include "store/Store.h"
#include "store/StoreLocation.h"

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace korvexd {

class FilterJournal;
class SqlConnection;

// The store on an SQL database: an SQLite file (the embedded default) or a PostgreSQL
// database (several korvexd may share one), created and migrated on open; the few
// statements that differ come from the SqlDialect. New password hashes (and those of
// plain passwords found by a migration) are made at cost.
// Several threads may call one store at once, each on its own connection (a QSqlDatabase
// may only be used by the thread that opened it): a thread opens one with connectThread()
// when it starts and closes it when it ends. The thread that made the store uses the
// store's own connection, opened by the constructor and closed by the destructor, so the
// store must be destroyed on that thread. A call from a thread holding neither fails
// (std::logic_error). SQLite in WAL mode lets readers go on beside the one writer; a
// writer waits for another's commit.
class SqlStore final : public Store {
public:
    // location: a file path or a postgresql:// URL (see StoreLocation).
    explicit SqlStore(const QString& location, const PasswordCost& cost = PasswordCost::interactive());
    SqlStore(const StoreLocation& location, const PasswordCost& cost);
    ~SqlStore() override;
    Q_DISABLE_COPY_MOVE(SqlStore)

    std::unique_ptr<StoreConnection> connectThread() override;

    std::optional<PersonRecord> person(const QString& firma, const QString& code) override;
    QList<PersonRecord> people(const QString& firma) override;
    bool setPassword(const QString& firma, const QString& code, const QString& password) override;
    std::optional<DepartmentRecord> department(const QString& firma, qint64 abtnr) override;
    std::optional<PersBasisRecord> persBasis(const QString& firma, qint64 pnr) override;

    std::optional<ConnectionEntry> connection(qint64 id) override;
    QList<ConnectionEntry> connections(qint64 typ, const QString& namePrefix, std::optional<qint64> afterId,
        int limit) override;
    bool updateConnection(const ConnectionEntry& entry) override;

    std::optional<QString> setting(const QString& key) override;

    QList<CodeText> departments(const QString& firma) override;
    QList<CodeText> mainGroups(const QString& firma) override;
    QList<CodeText> subGroups(const QString& firma, qint64 hgrp) override;
    QList<CodeText> customerGroups(const QString& firma, const QString& code, const QString& aktiv,
        const std::optional<QString>& afterCode, int limit) override;
    QList<CodeText> accountKinds(const QString& firma, const QString& art, const QString& code,
        const std::optional<QString>& afterCode, int limit) override;

    std::optional<QString> description(const QString& firma, const QString& typ, qint64 nr) override;
    QList<PartnerHit> searchPartners(const QString& firma, const QString& art, const QString& searchKeyPrefix,
        const QString& gruppe, const std::optional<PartnerKey>& after, int limit) override;
    QList<ArticleHit> articlePage(const ArticleQuery& query,
        const std::optional<ArticleKey>& after, int limit) override;

    QList<FilterHeader> filters(const QString& firma, const QString& typ, const std::optional<QString>& afterNr,
        int limit) override;
    QList<FilterEntry> filterEntriesAfter(const QString& firma, const QString& typ,
        const QString& filterNr, qint64 afterPos, int limit) override;
    // The filter writes are in SqlFilterWrites.cpp.
    void addFilterEntry(const FilterRef& filter, qint64 nr, const ChangeAuthor& author) override;
    void removeFilterEntry(const FilterRef& filter, qint64 pos, qint64 nr, const ChangeAuthor& author) override;
    FilterStand filterStand(const FilterRef& filter) override;
    FilterStand createFilter(const FilterRef& filter, const QString& bezeichnung, const ChangeAuthor& author) override;
    FilterStand renameFilter(const FilterRef& filter, const QString& bezeichnung, const ChangeAuthor& author) override;
    FilterStand copyFilter(const FilterRef& filter, const QString& newNr, const QString& bezeichnung,
        const ChangeAuthor& author) override;
    FilterStand deleteFilter(const FilterRef& filter, const ChangeAuthor& author) override;
    FilterChangesSaved saveFilterChanges(const FilterRef& filter, const FilterChanges& changes,
        const ChangeAuthor& author) override;
    QList<qint64> heldNumbers(const FilterRef& filter, const QList<qint64>& numbers) override;
    QStringList filterNumbersInUse(const QString& firma, const QString& typ) override;
    QList<FilterHistoryRow> filterHistory(const FilterRef& filter, std::optional<qint64> nr,
        std::optional<qint64> beforeId, int limit) override;
    std::optional<FilterSnapshot> readFilter(const FilterRef& filter,
        const std::function<void(const FilterEntry& entry, qint64 count)>& onEntry) override;
    void recordTillHandover(const QString& firma, const QString& filterNr, const QDateTime& when,
        std::optional<qint64> published) override;
    qint64 tillHandoverCount(const QString& firma, const QString& filterNr) override;

    void replaceAll(const std::function<void(StoreWriter&)>& fill) override;
    quint64 writesEnded() const override { return m_writesEnded.load(std::memory_order_acquire); }

private:
    class ThreadConnection;

    static StoreLocation locationOf(const QString& location);
    QList<CodeText> codeList(const QString& sql, const QVariantList& values);
    // The calling thread's connection: its ThreadConnection's, or the store's own on the
    // thread that made the store.
    SqlConnection& db();
    // connection, opened when there is none or it failed and no longer answers (a call
    // after the database came back reconnects by itself). Throws StoreError
    // when the database cannot be reached.
    SqlConnection& answering(std::unique_ptr<SqlConnection>& connection) const;
    // sql selects code and text with a WHERE clause; adds the page's bound and order.
    QList<CodeText> codePage(QString sql, QVariantList values, const std::optional<QString>& afterCode, int limit);
    // Runs work as one transaction on this thread's connection and counts it as ended.
    void write(const std::function<void()>& work);
    // Runs change as one write with the filter number's journal (see FilterJournal); the
    // Stand after it.
    FilterStand changeFilter(const FilterRef& filter, const ChangeAuthor& author,
        const std::function<void(FilterJournal&)>& change);
    // Adds nr to the filter with that id under the next position key, unless the filter
    // holds it; false when it held it.
    bool insertEntry(qint64 filterId, qint64 nr);

    // How long a write waits for another writer's lock before it looks whether an import
    // holds it (see write()).
    static constexpr int kImportCheckMs = 500;

    // The innermost ThreadConnection of the calling thread; each links to the one that
    // was there before it (of another store, or of this one, opened again).
    static thread_local ThreadConnection* s_innermost;

    const StoreLocation m_location;
    const std::thread::id m_home; // the thread that made the store
    std::unique_ptr<SqlConnection> m_own; // m_home's
    const PasswordCost m_cost;
    std::atomic<quint64> m_writesEnded{0};
};

} // namespace korvexd
