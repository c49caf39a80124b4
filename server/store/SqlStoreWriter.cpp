/*
 * Writes the rows of a full refill into freshly emptied tables, on the connection and inside the
 * transaction it is given; replaceAll makes one, passes it to the fill and then calls finish().
 * Partner, article and filter entry rows are gathered into multi-row INSERTs of up to kBatchRows
 * rows, while every other row is written at once after the pending batch. Each filter's entries
 * get position keys 1, 2, 3… in the order they are added. Passwords are hashed at the writer's
 * cost as people are added.
 */
#include "store/SqlStoreWriter.h"

#include "store/SqlConnection.h"
#include "store/StoreValues.h"
#include "store/TextForm.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

SqlStoreWriter::SqlStoreWriter(SqlConnection& connection, const PasswordCost& cost)
    : m_connection(connection)
    , m_cost(cost)
{
}

namespace {

// A full partner batch binds 100 × 11 = 1,100 values.
constexpr int kBatchRows = 100; // with at most 11 columns, far below either database's limit of parameters

} // namespace

void SqlStoreWriter::insert(const QString& sql, const QVariantList& values)
{
    finish(); // rows written in order, so that references and reads find theirs
    m_connection.run(m_connection.prepared(sql), values);
}

void SqlStoreWriter::insertBatched(const QString& sql, const QVariantList& values)
{
    // A batch only holds rows of one statement text, so a different statement writes the pending
    // rows first and two tables never share one VALUES list.
    if (sql != m_batchSql)
        finish();
    m_batchSql = sql;
    m_batchValues += values;
    // Flushed on the 100th row, so a batch never grows past kBatchRows.
    if (++m_batchRows == kBatchRows)
        finish();
}

// The whole text after the last "VALUES " is repeated, so a batched statement must end with its
// row's placeholder list; three filter_eintrag rows become "... VALUES (?, ?, ?), (?, ?, ?), (?,
// ?, ?)" with nine values.
void SqlStoreWriter::finish()
{
    if (m_batchRows == 0)
        return;
    // "INSERT ... VALUES (?, ?)" becomes "INSERT ... VALUES (?, ?), (?, ?), ..."
    const qsizetype valuesAt = m_batchSql.lastIndexOf(u"VALUES "_s) + 7;
    const QString row = m_batchSql.mid(valuesAt);
    const QString sql = m_batchSql.left(valuesAt) + QStringList(m_batchRows, row).join(u", "_s);
    // The batch is emptied before the statement runs, so if running it throws, those rows are not
    // kept for another try.
    const QVariantList values = std::exchange(m_batchValues, {});
    m_batchRows = 0;
    m_batchSql.clear();
    m_connection.run(m_connection.prepared(sql), values);
}

void SqlStoreWriter::setSetting(const QString& key, const QString& value)
{
    // Unlike the other rows, a setting given twice is updated rather than rejected, and the last
    // value stays.
    insert(u"INSERT INTO einstellung (schluessel, wert) VALUES (?, ?)"
           " ON CONFLICT (schluessel) DO UPDATE SET wert = excluded.wert"_s,
        {key, value});
}

void SqlStoreWriter::addCompany(const QString& firma, const QString& name)
{
    insert(u"INSERT INTO firma (firma, name) VALUES (?, ?)"_s, {firma, name});
}

void SqlStoreWriter::addBranch(const QString& firma, const QString& fil, const QString& name)
{
    insert(u"INSERT INTO filiale (firma, fil, name) VALUES (?, ?, ?)"_s, {firma, fil, name});
}

void SqlStoreWriter::addDepartment(const DepartmentRecord& d)
{
    insert(u"INSERT INTO abteilung (firma, abtnr, bezeichnung, habtnr) VALUES (?, ?, ?, ?)"_s,
        {d.firma, d.abtnr, d.bezeichnung, d.habtnr});
}

void SqlStoreWriter::addPerson(const PersonRecord& p, const QString& password)
{
    // Each person's password is hashed here, at m_cost.
    insert(u"INSERT INTO personal (firma, code, passwort_hash, aktiv, pname, pnr, abtnr, dw, bergrp)"
           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {p.firma, p.code, hashPassword(password, m_cost), p.aktiv, p.pname, p.pnr, p.abtnr, p.dw, p.bergrp});
}

void SqlStoreWriter::addPersBasis(const PersBasisRecord& b)
{
    insert(u"INSERT INTO persbasis (firma, pnr, fax, email) VALUES (?, ?, ?, ?)"_s, {b.firma, b.pnr, b.fax, b.email});
}

void SqlStoreWriter::addConnection(const ConnectionEntry& e)
{
    insert(u"INSERT INTO kassasw (id, name, firma, fil, ip, port, namespace, typ) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {e.id, e.name, e.firma, e.fil, e.ip, e.port, e.nameSpace, e.typ});
}

void SqlStoreWriter::addMainGroup(const QString& firma, qint64 hgrp, const QString& text)
{
    insert(u"INSERT INTO hauptgruppe (firma, hgrp, bezeichnung) VALUES (?, ?, ?)"_s, {firma, hgrp, text});
}

void SqlStoreWriter::addSubGroup(const QString& firma, qint64 hgrp, qint64 ugrp, const QString& text)
{
    insert(u"INSERT INTO untergruppe (firma, ugrp, hgrp, bezeichnung) VALUES (?, ?, ?, ?)"_s, {firma, ugrp, hgrp, text});
}

void SqlStoreWriter::addCustomerGroup(const QString& firma, const QString& code, const QString& text, bool active)
{
    // The flag is stored as the text J or N.
    insert(u"INSERT INTO kundengruppe (firma, code, bezeichnung, aktiv) VALUES (?, ?, ?, ?)"_s,
        {firma, code, text, active ? u"J"_s : u"N"_s});
}

void SqlStoreWriter::addAccountKind(const QString& firma, const QString& art, const QString& code, const QString& text)
{
    insert(u"INSERT INTO kontokreis (firma, art, code, bezeichnung) VALUES (?, ?, ?, ?)"_s, {firma, art, code, text});
}

void SqlStoreWriter::addPartner(const PartnerRecord& p)
{
    // The search keys are made from the display form of kbez and name; searchPartners matches its
    // prefix ranges against these columns.
    insertBatched(u"INSERT INTO partner (firma, art, nr, kbez, such_kbez, name, such_name, plz, ort, strasse, gruppe)"
           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {p.firma, p.art, p.nr, p.kbez, textform::searchKey(textform::toDisplay(p.kbez)), p.name,
            textform::searchKey(textform::toDisplay(p.name)), p.plz, p.ort, p.strasse, p.gruppe});
}

void SqlStoreWriter::addArticle(const ArticleRecord& a)
{
    insertBatched(u"INSERT INTO artikel (firma, nr, bezeichnung, such_bez, hgrp, ugrp, lnr, abtnr, aktiv, gelistet)"
           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {a.firma, a.nr, a.bezeichnung, textform::searchKey(textform::toDisplay(a.bezeichnung)), sqlValue(a.hgrp),
            sqlValue(a.ugrp), sqlValue(a.lnr), sqlValue(a.abtnr), a.aktiv, a.gelistet});
}

qint64 SqlStoreWriter::addFilter(const QString& firma, const QString& typ, const QString& nr, const QString& text)
{
    // Pending entry rows are written first, so the new filter row follows them in order.
    finish();
    // A statement that returns no id leaves 0.
    m_lastFilterId = m_connection
                         .returning(u"INSERT INTO filter (firma, typ, nr, bezeichnung) VALUES (?, ?, ?, ?) RETURNING id"_s,
                             {firma, typ, nr, text})
                         .value_or(0);
    // The new filter's entries start at position 1.
    m_lastPos = 0;
    return m_lastFilterId;
}

void SqlStoreWriter::addFilterEntry(qint64 filterId, qint64 nr)
{
    if (filterId != m_lastFilterId) { // entries of an earlier filter: continue after its last key
        // Pending rows are written before the MAX(pos) read, so it sees every entry added so far.
        finish();
        m_lastFilterId = filterId;
        m_lastPos = 0;
        m_connection.rows(u"SELECT COALESCE(MAX(pos), 0) FROM filter_eintrag WHERE filter_id = ?"_s, {filterId},
            [&](const QSqlQuery& row) { m_lastPos = row.value(0).toLongLong(); });
    }
    // If an earlier filter already holds positions 1 to 3, its next entry gets 4; replaceAll later
    // stores each filter's highest position as its letzte_pos.
    insertBatched(u"INSERT INTO filter_eintrag (filter_id, pos, nr) VALUES (?, ?, ?)"_s, {filterId, ++m_lastPos, nr});
}

} // namespace korvexd
