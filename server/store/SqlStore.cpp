#include "store/SqlStore.h"

#include "store/ImportLock.h"
#include "store/SqlConnection.h"
#include "store/SqlDialect.h"
#include "store/SqlRow.h"
#include "store/SqlSchema.h"
#include "store/SqlStoreWriter.h"
#include "store/StoreError.h"
#include "store/StoreValues.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QSqlQuery>

#include <limits>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

// Upper bound of all texts that start with prefix: the prefix followed by the last
// code point sorts after every continuation in byte order (SQLite's, and the C
// collation of the PostgreSQL schema).
QString prefixEnd(const QString& prefix)
{
    return prefix + QString::fromUcs4(U"\U0010FFFF");
}

// Ends a search statement with its page: the rows after the position of the last row
// of the page before (none: from the start), in the order of keyColumn, then number.
void pageAfter(QString& sql, QVariantList& values, const QString& keyColumn,
    const std::optional<SearchPosition>& after, int limit)
{
    if (after) {
        sql += u" AND (%1, nr) > (?, ?)"_s.arg(keyColumn);
        values << after->searchKey << after->nr;
    }
    sql += u" ORDER BY %1, nr LIMIT ?"_s.arg(keyColumn);
    values << limit;
}

const QString kPersonColumns = u"SELECT firma, code, passwort_hash, aktiv, pname, pnr, abtnr, dw, bergrp FROM personal "_s;
// A filter's next entry is found first, by the filter's id, and described after. Joined
// with the filter and the descriptions before the LIMIT, PostgreSQL read and sorted every
// later entry of the filter (2 ms a read in a filter of 1,200 entries, not 0.2 ms).
const QString kNextEntries = u"SELECT e.pos, e.nr FROM filter_eintrag e"
                             " WHERE e.filter_id = (SELECT id FROM filter WHERE firma = ? AND typ = ? AND nr = ?)"
                             " AND e.pos > ? ORDER BY e.pos LIMIT ?"_s;
const QString kNextArticleEntries = u"SELECT n.pos, n.nr, COALESCE(d.bezeichnung, '') FROM ("_s + kNextEntries
    + u") n LEFT JOIN artikel d ON d.firma = ? AND d.nr = n.nr ORDER BY n.pos"_s;
const QString kNextPartnerEntries = u"SELECT n.pos, n.nr, COALESCE(d.name, '') FROM ("_s + kNextEntries
    + u") n LEFT JOIN partner d ON d.firma = ? AND d.art = ? AND d.nr = n.nr ORDER BY n.pos"_s;

const QString kConnectionColumns = u"SELECT id, name, firma, fil, ip, port, namespace, typ FROM kassasw "_s;

PersonRecord personOf(const QSqlQuery& r)
{
    return {r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
        r.value(4).toString(), r.value(5).toLongLong(), r.value(6).toLongLong(), r.value(7).toString(),
        r.value(8).toString()};
}

ConnectionEntry connectionOf(const QSqlQuery& r)
{
    return {r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
        r.value(4).toString(), r.value(5).toString(), r.value(6).toString(), r.value(7).toLongLong()};
}

// Children before parents, so that foreign keys hold while emptying.
const QStringList kTablesToEmpty = {u"filter_verlauf"_s, u"filter_stand"_s, u"sortiment_kassa"_s,
    u"filter_eintrag"_s, u"filter"_s, u"artikel"_s, u"partner"_s, u"kontokreis"_s, u"kundengruppe"_s,
    u"untergruppe"_s, u"hauptgruppe"_s, u"kassasw"_s, u"persbasis"_s, u"personal"_s, u"abteilung"_s,
    u"filiale"_s, u"firma"_s, u"einstellung"_s};

// What 003_position_keys.sql does for the rows it finds: letzte_pos of every filter
// becomes its highest key.
const QString kRememberHighestKeys =
    u"UPDATE filter SET letzte_pos = (SELECT COALESCE(MAX(pos), 0) FROM filter_eintrag WHERE filter_id = filter.id)"_s;

// Version 2 keeps hashes: the plain passwords of a version-1 database are hashed in place.
void hashPlainPasswords(SqlConnection& db, const PasswordCost& cost)
{
    struct Plain {
        QString firma, code, password;
    };
    QList<Plain> plain;
    db.rows(u"SELECT firma, code, passwort_hash FROM personal"_s, {}, [&](const QSqlQuery& r) {
        if (!isPasswordHash(r.value(2).toString()))
            plain.append({r.value(0).toString(), r.value(1).toString(), r.value(2).toString()});
    });
    for (const Plain& p : plain) {
        db.run(db.prepared(u"UPDATE personal SET passwort_hash = ? WHERE firma = ? AND code = ?"_s),
            {hashPassword(p.password, cost), p.firma, p.code});
    }
}

} // namespace

StoreLocation SqlStore::locationOf(const QString& location)
{
    StoreLocation parsed;
    QString error;
    if (!StoreLocation::parse(location, &parsed, &error))
        throw StoreError(u"Datenbankfehler: "_s + error);
    return parsed;
}

SqlStore::SqlStore(const QString& location, const PasswordCost& cost)
    : SqlStore(locationOf(location), cost)
{
}

// A thread's connection to the store, open from its making to its end on that thread; it
// is the thread's innermost while it lives.
class SqlStore::ThreadConnection final : public StoreConnection {
public:
    explicit ThreadConnection(const SqlStore& store)
        : store(store)
        , outer(s_innermost)
    {
        try {
            store.answering(connection);
        } catch (const std::exception&) {
            // The database is away now: the first call that needs it tries again.
        }
        s_innermost = this;
    }
    ~ThreadConnection() override
    {
        Q_ASSERT(s_innermost == this); // destroyed on its thread, the innermost first
        s_innermost = outer;
    }
    Q_DISABLE_COPY_MOVE(ThreadConnection)

    const SqlStore& store;
    ThreadConnection* const outer;
    std::unique_ptr<SqlConnection> connection;
};

thread_local SqlStore::ThreadConnection* SqlStore::s_innermost = nullptr;

SqlStore::SqlStore(const StoreLocation& location, const PasswordCost& cost)
    : m_location(location)
    , m_home(std::this_thread::get_id())
    , m_cost(cost)
{
    migrateSchema(db(), {{2, [cost](SqlConnection& db) { hashPlainPasswords(db, cost); }}});
}

SqlStore::~SqlStore()
{
    Q_ASSERT(std::this_thread::get_id() == m_home); // its own connection closes on its own thread
}

std::unique_ptr<StoreConnection> SqlStore::connectThread()
{
    return std::make_unique<ThreadConnection>(*this);
}

SqlConnection& SqlStore::db()
{
    for (ThreadConnection* held = s_innermost; held; held = held->outer) {
        if (&held->store == this)
            return answering(held->connection);
    }
    if (std::this_thread::get_id() != m_home)
        throw std::logic_error("store called on a thread that holds no connection to it");
    return answering(m_own);
}

SqlConnection& SqlStore::answering(std::unique_ptr<SqlConnection>& connection) const
{
    if (!connection || !connection->usable()) {
        // The old one (if any) closes here, on its own thread, before another opens.
        // Opening may wait for the network: only this thread waits.
        connection.reset();
        connection = std::make_unique<SqlConnection>(m_location, dialectFor(m_location.kind));
    }
    return *connection;
}

std::optional<PersonRecord> SqlStore::person(const QString& firma, const QString& code)
{
    std::optional<PersonRecord> found;
    db().rows(kPersonColumns + u"WHERE firma = ? AND code = ?"_s, {firma, code},
        [&](const QSqlQuery& r) { found = personOf(r); });
    return found;
}

QList<PersonRecord> SqlStore::people(const QString& firma)
{
    QList<PersonRecord> people;
    db().rows(kPersonColumns + u"WHERE firma = ? ORDER BY code"_s, {firma},
        [&](const QSqlQuery& r) { people.append(personOf(r)); });
    return people;
}

bool SqlStore::setPassword(const QString& firma, const QString& code, const QString& password)
{
    const QString hash = hashPassword(password, m_cost);
    bool found = false;
    write([&] {
        QSqlQuery& update = db().prepared(u"UPDATE personal SET passwort_hash = ? WHERE firma = ? AND code = ?"_s);
        db().run(update, {hash, firma, code});
        found = update.numRowsAffected() > 0;
    });
    return found;
}

std::optional<DepartmentRecord> SqlStore::department(const QString& firma, qint64 abtnr)
{
    std::optional<DepartmentRecord> found;
    db().rows(u"SELECT bezeichnung, habtnr FROM abteilung WHERE firma = ? AND abtnr = ?"_s, {firma, abtnr},
        [&](const QSqlQuery& r) { found = DepartmentRecord{firma, abtnr, r.value(0).toString(), r.value(1).toLongLong()}; });
    return found;
}

std::optional<PersBasisRecord> SqlStore::persBasis(const QString& firma, qint64 pnr)
{
    std::optional<PersBasisRecord> found;
    db().rows(u"SELECT fax, email FROM persbasis WHERE firma = ? AND pnr = ?"_s, {firma, pnr},
        [&](const QSqlQuery& r) { found = PersBasisRecord{firma, pnr, r.value(0).toString(), r.value(1).toString()}; });
    return found;
}

std::optional<ConnectionEntry> SqlStore::connection(qint64 id)
{
    std::optional<ConnectionEntry> found;
    db().rows(kConnectionColumns + u"WHERE id = ?"_s, {id}, [&](const QSqlQuery& r) { found = connectionOf(r); });
    return found;
}

QList<ConnectionEntry> SqlStore::connections(qint64 typ, const QString& namePrefix,
    std::optional<qint64> afterId, int limit)
{
    QList<ConnectionEntry> entries;
    db().rows(kConnectionColumns + u"WHERE typ = ? AND lower(substr(name, 1, ?)) = lower(?) AND id > ?"
                                    " ORDER BY id LIMIT ?"_s,
        {typ, namePrefix.size(), namePrefix, afterId.value_or(std::numeric_limits<qint64>::min()), limit},
        [&](const QSqlQuery& r) { entries.append(connectionOf(r)); });
    return entries;
}

bool SqlStore::updateConnection(const ConnectionEntry& e)
{
    bool updated = false;
    write([&] {
        QSqlQuery& query = db().prepared(
            u"UPDATE kassasw SET name = ?, firma = ?, fil = ?, ip = ?, port = ?, namespace = ?, typ = ? WHERE id = ?"_s);
        db().run(query, {e.name, e.firma, e.fil, e.ip, e.port, e.nameSpace, e.typ, e.id});
        updated = query.numRowsAffected() > 0;
    });
    return updated;
}

std::optional<QString> SqlStore::setting(const QString& key)
{
    std::optional<QString> value;
    db().rows(u"SELECT wert FROM einstellung WHERE schluessel = ?"_s, {key},
        [&](const QSqlQuery& r) { value = r.value(0).toString(); });
    return value;
}

QList<CodeText> SqlStore::codeList(const QString& sql, const QVariantList& values)
{
    QList<CodeText> list;
    db().rows(sql, values, [&](const QSqlQuery& r) { list.append({r.value(0).toString(), r.value(1).toString()}); });
    return list;
}

QList<CodeText> SqlStore::codePage(QString sql, QVariantList values, const std::optional<QString>& afterCode,
    int limit)
{
    if (afterCode) {
        sql += u" AND code > ?"_s;
        values << *afterCode;
    }
    sql += u" ORDER BY code LIMIT ?"_s;
    values << limit;
    return codeList(sql, values);
}

QList<CodeText> SqlStore::departments(const QString& firma)
{
    return codeList(u"SELECT abtnr, bezeichnung FROM abteilung WHERE firma = ? ORDER BY abtnr"_s, {firma});
}

QList<CodeText> SqlStore::mainGroups(const QString& firma)
{
    return codeList(u"SELECT hgrp, bezeichnung FROM hauptgruppe WHERE firma = ? ORDER BY hgrp"_s, {firma});
}

QList<CodeText> SqlStore::subGroups(const QString& firma, qint64 hgrp)
{
    return codeList(u"SELECT ugrp, bezeichnung FROM untergruppe WHERE firma = ? AND hgrp = ? ORDER BY ugrp"_s,
        {firma, hgrp});
}

QList<CodeText> SqlStore::customerGroups(const QString& firma, const QString& code, const QString& aktiv,
    const std::optional<QString>& afterCode, int limit)
{
    return codePage(u"SELECT code, bezeichnung FROM kundengruppe WHERE firma = ?"
                    " AND (? = '' OR code = ?) AND (? = '' OR aktiv = ?)"_s,
        {firma, code, code, aktiv, aktiv}, afterCode, limit);
}

QList<CodeText> SqlStore::accountKinds(const QString& firma, const QString& art, const QString& code,
    const std::optional<QString>& afterCode, int limit)
{
    return codePage(u"SELECT code, bezeichnung FROM kontokreis WHERE firma = ? AND art = ? AND (? = '' OR code = ?)"_s,
        {firma, art, code, code}, afterCode, limit);
}

std::optional<QString> SqlStore::description(const QString& firma, const QString& typ, qint64 nr)
{
    if (typ == u"A"_s)
        return db().firstText(u"SELECT bezeichnung FROM artikel WHERE firma = ? AND nr = ?"_s, {firma, nr});
    return db().firstText(u"SELECT name FROM partner WHERE firma = ? AND art = ? AND nr = ?"_s, {firma, typ, nr});
}

QList<PartnerHit> SqlStore::searchPartners(const QString& firma, const QString& art,
    const QString& searchKeyPrefix, const QString& gruppe, const std::optional<PartnerKey>& after, int limit)
{
    QString sql = u"SELECT nr, kbez, name, plz, ort, strasse, gruppe, such_kbez FROM partner"
                  " WHERE firma = ? AND art = ? AND (? = '' OR gruppe = ?)"_s;
    QVariantList values{firma, art, gruppe, gruppe};
    if (!searchKeyPrefix.isEmpty()) {
        sql += u" AND ((such_kbez >= ? AND such_kbez < ?) OR (such_name >= ? AND such_name < ?))"_s;
        values << searchKeyPrefix << prefixEnd(searchKeyPrefix) << searchKeyPrefix << prefixEnd(searchKeyPrefix);
    }
    pageAfter(sql, values, u"such_kbez"_s, after, limit);
    QList<PartnerHit> hits;
    db().rows(sql, values, [&](const QSqlQuery& r) {
        hits.append({{r.value(7).toString(), r.value(0).toLongLong()},
            {firma, art, r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
                r.value(4).toString(), r.value(5).toString(), r.value(6).toString()}});
    });
    return hits;
}

QList<ArticleHit> SqlStore::articlePage(const ArticleQuery& q, const std::optional<ArticleKey>& after, int limit)
{
    // The statement text depends only on which filters are set, so at most a few
    // dozen variants are prepared and cached.
    QString sql = u"SELECT nr, such_bez, bezeichnung, abtnr FROM artikel WHERE firma = ?"_s;
    QVariantList values{q.firma};
    if (!q.searchKeyPrefix.isEmpty()) {
        // After the first page the keyset below is the lower bound (it lies inside the
        // prefix range); naming both would let the planner scan from the prefix start.
        if (!after) {
            sql += u" AND such_bez >= ?"_s;
            values << q.searchKeyPrefix;
        }
        sql += u" AND such_bez < ?"_s;
        values << prefixEnd(q.searchKeyPrefix);
    }
    const auto equal = [&](const char16_t* column, const QVariant& value, bool set) {
        if (!set)
            return;
        sql += u" AND "_s + QString::fromUtf16(column) + u" = ?"_s;
        values << value;
    };
    equal(u"hgrp", sqlValue(q.hgrp), q.hgrp.has_value());
    equal(u"ugrp", sqlValue(q.ugrp), q.ugrp.has_value());
    equal(u"lnr", sqlValue(q.lnr), q.lnr.has_value());
    equal(u"abtnr", sqlValue(q.abtnr), q.abtnr.has_value());
    equal(u"aktiv", q.aktiv, !q.aktiv.isEmpty());
    equal(u"gelistet", q.gelistet, !q.gelistet.isEmpty());
    pageAfter(sql, values, u"such_bez"_s, after, limit);
    QList<ArticleHit> hits;
    db().rows(sql, values, [&](const QSqlQuery& r) {
        hits.append({{r.value(1).toString(), r.value(0).toLongLong()}, r.value(2).toString(), optionalNumber(r, 3)});
    });
    return hits;
}

QList<FilterHeader> SqlStore::filters(const QString& firma, const QString& typ,
    const std::optional<QString>& afterNr, int limit)
{
    // Numbers stored before they were checked may hold other text; those count as
    // their leading digits (or 0) and the text itself breaks the tie, so the order is total.
    SqlConnection& connection = db();
    const SqlDialect& dialect = connection.dialect();
    const QString number = dialect.leadingNumber(u"nr"_s);
    QString sql = u"SELECT nr, bezeichnung FROM filter WHERE firma = ? AND typ = ?"_s;
    QVariantList values{firma, typ};
    if (afterNr) {
        sql += u" AND (%1, nr) > (%2, ?)"_s.arg(number, dialect.leadingNumber(u"?"_s));
        values << *afterNr << *afterNr;
    }
    sql += u" ORDER BY %1, nr LIMIT ?"_s.arg(number);
    values << limit;
    QList<FilterHeader> list;
    db().rows(sql, values, [&](const QSqlQuery& r) { list.append({r.value(0).toString(), r.value(1).toString()}); });
    return list;
}

QList<FilterEntry> SqlStore::filterEntriesAfter(const QString& firma, const QString& typ,
    const QString& filterNr, qint64 afterPos, int limit)
{
    QList<FilterEntry> entries;
    const bool articles = typ == u"A"_s;
    QVariantList values{firma, typ, filterNr, afterPos, limit, firma};
    if (!articles)
        values << typ;
    db().quickRows(articles ? kNextArticleEntries : kNextPartnerEntries, values, [&](const SqlRow& r) {
        entries.append(FilterEntry{r.integer(0), r.integer(1), r.text(2)});
    });
    return entries;
}

std::optional<FilterSnapshot> SqlStore::readFilter(const FilterRef& filter,
    const std::function<void(const FilterEntry& entry, qint64 count)>& onEntry)
{
    // Pages, so that a long filter is never held whole; one snapshot, so that the pages
    // and the count fit together.
    constexpr int kPage = 1000;
    std::optional<FilterSnapshot> snapshot;
    db().readTransaction([&] {
        const QVariantList key{filter.firma, filter.typ, filter.nr};
        db().rows(u"SELECT 1 FROM filter WHERE firma = ? AND typ = ? AND nr = ?"_s, key,
            [&](const QSqlQuery&) { snapshot.emplace(); });
        if (!snapshot)
            return;
        db().rows(u"SELECT zaehler FROM filter_stand WHERE firma = ? AND typ = ? AND nr = ?"_s, key,
            [&](const QSqlQuery& r) { snapshot->count = r.value(0).toLongLong(); });
        qint64 after = 0;
        for (;;) {
            const QList<FilterEntry> page = filterEntriesAfter(filter.firma, filter.typ, filter.nr, after, kPage);
            for (const FilterEntry& entry : page)
                onEntry(entry, snapshot->count);
            snapshot->entries += page.size();
            if (page.size() < kPage)
                return;
            after = page.constLast().pos;
        }
    });
    return snapshot;
}

void SqlStore::recordTillHandover(const QString& firma, const QString& filterNr, const QDateTime& when,
    std::optional<qint64> published)
{
    write([&] {
        bool exists = false;
        db().rows(u"SELECT 1 FROM filter WHERE firma = ? AND typ = 'A' AND nr = ?"_s, {firma, filterNr},
            [&](const QSqlQuery&) { exists = true; });
        if (!exists)
            throw StoreRefusal(StoreRefusal::Reason::UnknownFilter, u"Artikelfilter %1 ist nicht vorhanden"_s.arg(filterNr));
        db().run(db().prepared(u"INSERT INTO sortiment_kassa (firma, filter_nr, zeit, anzahl) VALUES (?, ?, ?, ?)"_s),
            {firma, filterNr, when.toUTC().toString(Qt::ISODateWithMs), sqlValue(published)});
    });
}

qint64 SqlStore::tillHandoverCount(const QString& firma, const QString& filterNr)
{
    qint64 count = 0;
    db().rows(u"SELECT COUNT(*) FROM sortiment_kassa WHERE firma = ? AND filter_nr = ?"_s, {firma, filterNr},
        [&](const QSqlQuery& r) { count = r.value(0).toLongLong(); });
    return count;
}

void SqlStore::write(const std::function<void()>& work)
{
    // Counted also when the write failed: whether it changed anything is not known for
    // certain (a lost connection during COMMIT).
    const auto countEnded = qScopeGuard([this] { m_writesEnded.fetch_add(1, std::memory_order_acq_rel); });
    // Another writer's lock is waited for in short steps: when an import holds the
    // database, the write gives way at once and says so, and the client asks again until
    // the import is done, instead of failing after the wait; another session's write is
    // waited for as before (SQLite: up to kLockWaitMs in all; PostgreSQL: as long as it takes).
    const QDeadlineTimer deadline(SqlDialect::kLockWaitMs);
    for (;;) {
        try {
            db().transaction(kImportCheckMs, work);
            return;
        } catch (const StoreBusy& busy) {
            if (ImportLock::held(db()))
                throw StoreRefusal(StoreRefusal::Reason::ImportRunning,
                    u"Ein Import schreibt gerade in die Datenbank; nichts gespeichert, bitte gleich noch einmal"_s);
            if (m_location.kind == StoreLocation::Kind::Sqlite && deadline.hasExpired())
                throw StoreError(busy.description());
        }
    }
}

void SqlStore::replaceAll(const std::function<void(StoreWriter&)>& fill)
{
    SqlConnection& connection = db();
    const SqlDialect& dialect = connection.dialect();
    write([&] {
        for (const QString& table : kTablesToEmpty)
            connection.runOnce(u"DELETE FROM "_s + table);
        // Bulk rows go in faster without the secondary indexes (where the dialect drops
        // them); they are rebuilt from their own definitions afterwards.
        const QStringList indexDefinitions = dialect.dropSecondaryIndexes(connection);
        SqlStoreWriter writer(connection, m_cost);
        fill(writer);
        writer.finish();
        // The writer numbers entries itself; each filter remembers its highest key.
        connection.runOnce(kRememberHighestKeys);
        for (const QString& definition : indexDefinitions)
            connection.runOnce(definition);
    });
    for (const QString& statement : dialect.afterBulkFill())
        connection.runOnce(statement);
}

} // namespace korvexd
