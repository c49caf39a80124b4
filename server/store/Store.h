#pragma once

#include "store/StoreRecords.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// Everything korvexd reads from or writes to its database. The session code knows only
// this interface; SqlStore implements it on SQLite and PostgreSQL. Failures throw
// StoreError, refusals StoreRefusal (store/StoreError.h); each write method is one
// transaction. Lists that may grow with the business are read in pages: up to limit rows
// after the key of the last row of the page before (none: from the start), so no caller
// holds a whole list at once.
namespace korvexd {

class StoreWriter;

// A thread's own connection to a store (see Store::connectThread).
class StoreConnection {
public:
    virtual ~StoreConnection() = default;
};

class Store {
public:
    virtual ~Store() = default;

    // A connection of the calling thread, open until the result goes, which must happen on
    // this thread. The thread's calls of the store use it. Every thread that calls the
    // store holds one, except the thread that made the store. Does not throw: a
    // connection that cannot be opened now is opened by the first call that needs it.
    virtual std::unique_ptr<StoreConnection> connectThread() = 0;

    // Sign-on and identity
    virtual std::optional<PersonRecord> person(const QString& firma, const QString& code) = 0;
    virtual QList<PersonRecord> people(const QString& firma) = 0; // in code order
    // Stores a new hash of password; false when there is no such person.
    virtual bool setPassword(const QString& firma, const QString& code, const QString& password) = 0;
    virtual std::optional<DepartmentRecord> department(const QString& firma, qint64 abtnr) = 0;
    virtual std::optional<PersBasisRecord> persBasis(const QString& firma, qint64 pnr) = 0;

    // Server connection entries
    virtual std::optional<ConnectionEntry> connection(qint64 id) = 0;
    // Entries of that type whose name starts with namePrefix (ASCII case ignored; "" = all), in id order.
    virtual QList<ConnectionEntry> connections(qint64 typ, const QString& namePrefix,
        std::optional<qint64> afterId, int limit) = 0;
    virtual bool updateConnection(const ConnectionEntry& entry) = 0; // false: no such id

    // Settings of the installation (for example the heading "FA0")
    virtual std::optional<QString> setting(const QString& key) = 0;

    // Code lists, in code order (the short fixed ones whole, the others in pages)
    virtual QList<CodeText> departments(const QString& firma) = 0;
    virtual QList<CodeText> mainGroups(const QString& firma) = 0;
    virtual QList<CodeText> subGroups(const QString& firma, qint64 hgrp) = 0;
    // aktiv: "J" active groups, "N" inactive ones, "" all; code "" = all codes
    virtual QList<CodeText> customerGroups(const QString& firma, const QString& code, const QString& aktiv,
        const std::optional<QString>& afterCode, int limit) = 0;
    virtual QList<CodeText> accountKinds(const QString& firma, const QString& art, const QString& code,
        const std::optional<QString>& afterCode, int limit) = 0;

    // Descriptions: articles ("A"), customers ("K"), suppliers ("L"; the name)
    virtual std::optional<QString> description(const QString& firma, const QString& typ, qint64 nr) = 0;

    // Customer / supplier search in search-key order: prefix of the short description's
    // or of the name's search key, group "" = any.
    virtual QList<PartnerHit> searchPartners(const QString& firma, const QString& art,
        const QString& searchKeyPrefix, const QString& gruppe, const std::optional<PartnerKey>& after, int limit) = 0;

    // One page of an article search after the given position (none: from the start).
    virtual QList<ArticleHit> articlePage(const ArticleQuery& query,
        const std::optional<ArticleKey>& after, int limit) = 0;

    // Filters
    // In numeric order of the filter number (see the filter table).
    virtual QList<FilterHeader> filters(const QString& firma, const QString& typ,
        const std::optional<QString>& afterNr, int limit) = 0;
    // Up to limit entries following position key afterPos (0: from the first entry), in
    // position order.
    virtual QList<FilterEntry> filterEntriesAfter(const QString& firma, const QString& typ,
        const QString& filterNr, qint64 afterPos, int limit) = 0;
    // Adds nr unless the filter holds it already; creates an unknown filter (no description).
    virtual void addFilterEntry(const FilterRef& filter, qint64 nr, const ChangeAuthor& author) = 0;
    // Removes the entry with that position key and number; nothing when there is none.
    virtual void removeFilterEntry(const FilterRef& filter, qint64 pos, qint64 nr, const ChangeAuthor& author) = 0;

    // Managing whole filters. Every write below, and the two above, is one transaction
    // with the filter number's change count and history: it raises the count by one and
    // records its rows when it changed anything, and leaves both as they were when it
    // changed nothing or threw. Writes to one filter number run one after the other.
    // Refusals throw StoreRefusal: FilterExists, UnknownFilter, FilterChanged, and
    // BadValue for additions that name no article / customer / supplier.
    virtual FilterStand filterStand(const FilterRef& filter) = 0;
    virtual FilterStand createFilter(const FilterRef& filter, const QString& bezeichnung,
        const ChangeAuthor& author) = 0;
    virtual FilterStand renameFilter(const FilterRef& filter, const QString& bezeichnung,
        const ChangeAuthor& author) = 0;
    // The copy (its Stand) gets the entries of filter with their position keys.
    virtual FilterStand copyFilter(const FilterRef& filter, const QString& newNr, const QString& bezeichnung,
        const ChangeAuthor& author) = 0;
    virtual FilterStand deleteFilter(const FilterRef& filter, const ChangeAuthor& author) = 0;
    // Removals first, then additions (in their order; each number at most once in each
    // list); an unknown filter is made when there is something to add.
    virtual FilterChangesSaved saveFilterChanges(const FilterRef& filter, const FilterChanges& changes,
        const ChangeAuthor& author) = 0;
    // Those of numbers the filter holds, in their order.
    virtual QList<qint64> heldNumbers(const FilterRef& filter, const QList<qint64>& numbers) = 0;
    // The numbers of the company's filters of type, and those that had filters (a count).
    virtual QStringList filterNumbersInUse(const QString& firma, const QString& typ) = 0;
    // Up to limit rows of the filter number's history before the row with id beforeId
    // (none: from the newest), newest first; nr set: only that entry's rows.
    virtual QList<FilterHistoryRow> filterHistory(const FilterRef& filter, std::optional<qint64> nr,
        std::optional<qint64> beforeId, int limit) = 0;
    // Every entry of the filter with its description, in position order, all from one
    // snapshot of the database (a save that commits meanwhile is wholly in or wholly out),
    // each with the filter's change count in that snapshot; nullopt (and no entry) when
    // the snapshot holds no such filter.
    virtual std::optional<FilterSnapshot> readFilter(const FilterRef& filter,
        const std::function<void(const FilterEntry& entry, qint64 count)>& onEntry) = 0;
    // published: the number of entries written to the tills' folder; nullopt when
    // korvexd publishes nowhere. Refuses (UnknownFilter) an article filter that is not there.
    virtual void recordTillHandover(const QString& firma, const QString& filterNr, const QDateTime& when,
        std::optional<qint64> published) = 0;
    virtual qint64 tillHandoverCount(const QString& firma, const QString& filterNr) = 0;

    // Empties every table and refills them in one transaction.
    virtual void replaceAll(const std::function<void(StoreWriter&)>& fill) = 0;

    // Counts the writes of this store object that have ended, committed or not, on any
    // thread. Read before a read, and found unchanged later, it shows that no write of
    // this process has ended in between (those of other processes it does not see).
    virtual quint64 writesEnded() const = 0;
};

} // namespace korvexd
