#pragma once

#include "store/PasswordHash.h"
#include "store/StoreWriter.h"

#include <QVariantList>

namespace korvexd {

class SqlConnection;

// Inserts through cached prepared statements; the caller holds the transaction and
// calls finish() before it commits. Articles, partners and filter entries go in batches
// of many rows per statement: a round trip to a database server per row would make a
// large fill take minutes.
class SqlStoreWriter final : public StoreWriter {
public:
    SqlStoreWriter(SqlConnection& connection, const PasswordCost& cost);

    void setSetting(const QString& key, const QString& value) override;
    void addCompany(const QString& firma, const QString& name) override;
    void addBranch(const QString& firma, const QString& fil, const QString& name) override;
    void addDepartment(const DepartmentRecord& department) override;
    void addPerson(const PersonRecord& person, const QString& password) override;
    void addPersBasis(const PersBasisRecord& basis) override;
    void addConnection(const ConnectionEntry& entry) override;
    void addMainGroup(const QString& firma, qint64 hgrp, const QString& text) override;
    void addSubGroup(const QString& firma, qint64 hgrp, qint64 ugrp, const QString& text) override;
    void addCustomerGroup(const QString& firma, const QString& code, const QString& text, bool active) override;
    void addAccountKind(const QString& firma, const QString& art, const QString& code, const QString& text) override;
    void addPartner(const PartnerRecord& partner) override;
    void addArticle(const ArticleRecord& article) override;
    qint64 addFilter(const QString& firma, const QString& typ, const QString& nr, const QString& text) override;
    void addFilterEntry(qint64 filterId, qint64 nr) override;

    // Writes the rows still waiting in a batch.
    void finish();

private:
    void insert(const QString& sql, const QVariantList& values);
    // sql ends with "VALUES (?, ...)"; the row waits in the batch of its statement.
    void insertBatched(const QString& sql, const QVariantList& values);

    SqlConnection& m_connection;
    const PasswordCost m_cost;
    QString m_batchSql;
    QVariantList m_batchValues;
    int m_batchRows = 0;
    qint64 m_lastFilterId = 0;
    qint64 m_lastPos = 0;
};

} // namespace korvexd
