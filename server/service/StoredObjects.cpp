/*
 * Opens stored personnel and connection records by their wire id and wraps each one in an object.
 * compoundId splits personnel ids into company and key, and numericKey checks numeric keys. The
 * store is read through callStore, so its errors become ServiceErrors, and a missing record ends
 * in noSuchObject's UnknownObject. Person, department and PersBasis records become RecordObjects
 * with a fixed property map whose numbers are decimal strings; a connection entry becomes a
 * ConnectionEntryObject tied to the session.
 */
#include "service/StoredObjects.h"

#include "service/Arguments.h"
#include "service/ConnectionEntryObject.h"
#include "service/RecordObject.h"
#include "service/SessionContext.h"
#include "service/StoreCall.h"
#include "store/Store.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

[[noreturn]] void noSuchObject(const QString& className, const QString& id)
{
    // The id is cut to 80 characters in the message.
    throw ServiceError(UnknownObject, u"<LOAD> %1 mit der ID \"%2\" existiert nicht"_s.arg(className, id.left(80)));
}

struct CompoundId {
    QString firma;
    QString key;
};

// "<company>||<key>"; anything else names no object.
CompoundId compoundId(const QString& className, const QString& id)
{
    const qsizetype split = id.indexOf(u"||"_s);
    // Splits at the first "||". "1||42" gives company "1" and key "42". "||42" (split 0) and "1||"
    // (split 1, 1 + 2 >= 3) each have an empty side and name no object, as does an id without "||"
    // (split -1).
    if (split <= 0 || split + 2 >= id.size())
        noSuchObject(className, id);
    return {id.left(split), id.mid(split + 2)};
}

qint64 numericKey(const QString& className, const QString& id, const QString& key)
{
    const auto number = args::numberIn(key);
    // A key that parses as a number but carries surrounding whitespace, such as " 42", still names
    // no object.
    if (!number || key != key.trimmed())
        noSuchObject(className, id);
    return *number;
}

} // namespace

std::unique_ptr<ServiceObject> openPerson(const std::shared_ptr<Store>& store, const QString& id)
{
    const QString className = u"KX.ParPersEdv"_s;
    const CompoundId key = compoundId(className, id);
    // The person's key is passed as text, unlike the numeric keys of the other records.
    const auto p = callStore([&] { return store->person(key.firma, key.key); });
    if (!p)
        noSuchObject(className, id);
    return std::make_unique<RecordObject>(className, id,
        // The password hash is no property: it never leaves the server.
        QHash<QString, QVariant>{{u"Aktiv"_s, p->aktiv}, {u"PNAME"_s, p->pname},
            {u"PNR"_s, QString::number(p->pnr)}, {u"ABTNR"_s, QString::number(p->abtnr)}, {u"DW"_s, p->dw},
            {u"BERGRP"_s, p->bergrp}},
        QStringList{u"PNAMELogicalToODBC"_s});
}

std::unique_ptr<ServiceObject> openDepartment(const std::shared_ptr<Store>& store, const QString& id)
{
    const QString className = u"KX.ParPersAbt"_s;
    const CompoundId key = compoundId(className, id);
    const qint64 abtnr = numericKey(className, id, key.key);
    const auto d = callStore([&] { return store->department(key.firma, abtnr); });
    if (!d)
        noSuchObject(className, id);
    return std::make_unique<RecordObject>(className, id,
        QHash<QString, QVariant>{{u"abtbez"_s, d->bezeichnung}, {u"ABTNR"_s, QString::number(d->abtnr)},
            {u"HAbtNr"_s, QString::number(d->habtnr)}},
        QStringList{u"ABTBEZlogicaltoodbc"_s});
}

std::unique_ptr<ServiceObject> openPersBasis(const std::shared_ptr<Store>& store, const QString& id)
{
    const QString className = u"KX.PersBasis"_s;
    const CompoundId key = compoundId(className, id);
    const qint64 pnr = numericKey(className, id, key.key);
    const auto b = callStore([&] { return store->persBasis(key.firma, pnr); });
    if (!b)
        noSuchObject(className, id);
    return std::make_unique<RecordObject>(className, id,
        QHash<QString, QVariant>{{u"PNR"_s, QString::number(b->pnr)}, {u"Fax"_s, b->fax}, {u"email"_s, b->email}},
        QStringList{u"EMailLogicalToODBC"_s});
}

std::unique_ptr<ServiceObject> openConnectionEntry(const std::shared_ptr<SessionContext>& session, const QString& id)
{
    const QString className = u"KX.KassaSW"_s;
    // The whole id is the entry number; it has no company part.
    const qint64 number = numericKey(className, id, id);
    const auto entry = callStore([&] { return session->store->connection(number); });
    if (!entry)
        noSuchObject(className, id);
    return std::make_unique<ConnectionEntryObject>(session, *entry);
}

} // namespace korvexd
