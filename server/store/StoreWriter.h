#pragma once

#include "store/StoreRecords.h"

// Bulk filling of an emptied store (demo data, fixtures). All calls of one fill run in
// one transaction; search keys are derived by the writer.
namespace korvexd {

class StoreWriter {
public:
    virtual ~StoreWriter() = default;
    virtual void setSetting(const QString& key, const QString& value) = 0;
    virtual void addCompany(const QString& firma, const QString& name) = 0;
    virtual void addBranch(const QString& firma, const QString& fil, const QString& name) = 0;
    virtual void addDepartment(const DepartmentRecord& department) = 0;
    // Stores a hash of password; person.passwordHash is not used.
    virtual void addPerson(const PersonRecord& person, const QString& password) = 0;
    virtual void addPersBasis(const PersBasisRecord& basis) = 0;
    virtual void addConnection(const ConnectionEntry& entry) = 0;
    virtual void addMainGroup(const QString& firma, qint64 hgrp, const QString& text) = 0;
    virtual void addSubGroup(const QString& firma, qint64 hgrp, qint64 ugrp, const QString& text) = 0;
    virtual void addCustomerGroup(const QString& firma, const QString& code, const QString& text, bool active) = 0;
    virtual void addAccountKind(const QString& firma, const QString& art, const QString& code, const QString& text) = 0;
    virtual void addPartner(const PartnerRecord& partner) = 0;
    virtual void addArticle(const ArticleRecord& article) = 0;
    // Returns the filter's id for addFilterEntry.
    virtual qint64 addFilter(const QString& firma, const QString& typ, const QString& nr, const QString& text) = 0;
    // Entries get position keys 1, 2, 3... in the order added.
    virtual void addFilterEntry(qint64 filterId, qint64 nr) = 0;
};

} // namespace korvexd
