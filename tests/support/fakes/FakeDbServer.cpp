/*
 * Keeps the script a test sets up (stored objects, query rows, call and connect answers, scripted
 * failures) and answers the fakes from it. Each fake calls record() first, which appends to `log`
 * and throws any matching scripted failure, and only then asks an answer* method. Objects and rows
 * share one key scheme, class and id or query joined by a newline, so a single QHash holds each
 * kind.
 */
#include "FakeDbServer.h"

#include "FakeDbFactory.h"

#include "protocol/ErrorNumber.h"

namespace korvex::test {

namespace {

QString keyOf(const QString& a, const QString& b)
{
    // For example, class "KX.A" and id "7" give "KX.A\n7".
    return a + QLatin1Char('\n') + b;
}

} // namespace

DbFactoryMaker FakeDbServer::maker()
{
    // The lambda keeps `this`, so the server must outlive the maker and every factory it makes.
    // factoriesMade counts the calls.
    return [this]() -> std::unique_ptr<DbFactory> {
        ++factoriesMade;
        return std::make_unique<FakeDbFactory>(*this);
    };
}

void FakeDbServer::addObject(const QString& className, const QString& id, const QVariantMap& properties)
{
    // A second add under the same class and id replaces the first.
    m_objects.insert(keyOf(className, id), properties);
}

QVariantMap* FakeDbServer::object(const QString& className, const QString& id)
{
    auto it = m_objects.find(keyOf(className, id));
    return it == m_objects.end() ? nullptr : &it.value();
}

void FakeDbServer::setRows(const QString& className, const QString& query, const QList<QVariantList>& rows)
{
    // Replaces rows set before for the same class and query.
    m_rows.insert(keyOf(className, query), rows);
}

void FakeDbServer::failWhen(const QString& logPrefix, const KorvexError& error, int times)
{
    // Failures are checked in the order they were added, and the first one that matches throws.
    m_failures.append({logPrefix, error, times});
}

QStringList FakeDbServer::lines(const QString& prefix) const
{
    QStringList result;
    // An empty prefix gives the whole log, in order.
    for (const QString& line : log) {
        if (line.startsWith(prefix))
            result.append(line);
    }
    return result;
}

void FakeDbServer::record(const QString& line)
{
    // The line is logged even when the operation then fails, so a test can see the attempt.
    log.append(line);
    for (Failure& failure : m_failures) {
        // A remaining count of 0 means the failure is used up. A negative count never drops, so it
        // always fails. With times 2, two matching lines throw and the third passes.
        if (failure.remaining == 0 || !line.startsWith(failure.prefix))
            continue;
        if (failure.remaining > 0)
            --failure.remaining;
        throw failure.error;
    }
}

bool FakeDbServer::nextConnectAnswer()
{
    // The queue is used first. With connectAnswers {false, true} and reachable true, the answers
    // are false, true, true, and so on.
    return connectAnswers.isEmpty() ? reachable : connectAnswers.takeFirst();
}

QVariantMap FakeDbServer::answerSignOn(const QString& company, const QString& user, const QString& password)
{
    // With company "1" and user "ab", the person id is "1||ab". The department and personnel base
    // objects use the same prefix.
    const QString firmaKey = company + QLatin1String("||");
    const QVariantMap* person = object(QStringLiteral("KX.ParPersEdv"), firmaKey + user);
    // A missing person and a wrong password both throw SignOnRefused, so neither case can be told
    // apart.
    if (!person || person->value(QStringLiteral("passwort")).toString() != password)
        throw KorvexError(protocol::SignOnRefused, QStringLiteral("Anmeldung abgelehnt: Benutzer oder Passwort falsch"));
    const auto loaded = [this](const QString& className, const QString& id) {
        const QVariantMap* found = object(className, id);
        if (!found)
            throw KorvexError(NotFound, QLatin1String("Objekt nicht gefunden: ") + className + QLatin1Char(' ') + id);
        return *found;
    };
    const QVariantMap department = loaded(QStringLiteral("KX.ParPersAbt"), firmaKey + person->value(QStringLiteral("ABTNR")).toString());
    const QVariantMap basis = loaded(QStringLiteral("KX.PersBasis"), firmaKey + person->value(QStringLiteral("PNR")).toString());
    return {{QStringLiteral("name"), person->value(QStringLiteral("PNAME"))},
            {QStringLiteral("personnelNumber"), person->value(QStringLiteral("PNR"))},
            {QStringLiteral("dw"), person->value(QStringLiteral("DW"))},
            {QStringLiteral("group"), person->value(QStringLiteral("BERGRP"))},
            {QStringLiteral("active"), person->value(QStringLiteral("Aktiv")).toString() == QLatin1String("J")},
            {QStringLiteral("departmentNumber"), department.value(QStringLiteral("ABTNR"))},
            {QStringLiteral("departmentName"), department.value(QStringLiteral("abtbez"))},
            {QStringLiteral("mainDepartmentNumber"), department.value(QStringLiteral("HAbtNr"))},
            {QStringLiteral("fax"), basis.value(QStringLiteral("Fax"))},
            {QStringLiteral("email"), basis.value(QStringLiteral("email"))}};
}

QVariant FakeDbServer::answerCall(const QString& className, const QString& method, const QVariantList& args)
{
    if (onCall) {
        // A hook that returns nullopt falls through to the built-in answers.
        if (std::optional<QVariant> answer = onCall(className, method, args))
            return *answer;
    }
    if (method == QLatin1String("Xecute"))
        return xecute.value(args.value(0).toString());
    if (method.endsWith(QLatin1String("LogicalToODBC"), Qt::CaseInsensitive))
        return args.value(0);
    return {};
}

QList<QVariantList> FakeDbServer::answerQuery(const QString& className, const QString& query,
                                              const QVariantList& params)
{
    if (onQuery) {
        if (std::optional<QList<QVariantList>> rows = onQuery(className, query, params))
            return *rows;
    }
    // With no rows set, the query gives an empty list, so next() returns false at once.
    return m_rows.value(keyOf(className, query));
}

QString FakeDbServer::joined(const QVariantList& values)
{
    QStringList texts;
    // Values are shown as toString() gives them. For example, {1, "x"} becomes "1, x".
    for (const QVariant& value : values)
        texts.append(value.toString());
    return texts.join(QLatin1String(", "));
}

} // namespace korvex::test
