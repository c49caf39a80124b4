/*
 * Imitates the filter management of a server that counts changes, on top of the fixture's filter
 * store. The constructor hooks answer() into the store's extra-method hook and a query handler
 * into the server, so method calls and list or history queries from the code under test land here.
 * Every change made through the methods ends in wrote(), which raises the filter's count, records
 * the signed-on user as last changer and prepends history rows; changedBy() does the same for
 * another user but writes no history. Count and last change come back as the stand string that
 * save() checks against; keys are the type letter followed by the filter number.
 */
#pragma once

#include "FMStartFixture.h"

#include <QMap>

#include <algorithm>

namespace korvex::test {

// What a korvexd that keeps change counts adds to the store of FMStartFixture.h: the
// filters' descriptions (answering the filter lists), a change count and the last change
// per filter, the methods that manage filters and save in one step, "Vorhanden", and the
// history query "Verlauf". Made on a fixture before it starts:
//
//     Fixture f;
//     FilterKeeper keeper(f);
//     f.showing(A, {"100"});
//     keeper.changedBy(u"KOL"_s, u"Kollege"_s, u"A12"_s);   // a colleague's save
struct FilterKeeper {
    explicit FilterKeeper(Fixture& fixture)
        : f(fixture)
    {
        // Seed descriptions for three types; list() and NaechsteNummer read the number after the
        // first character, so every key keeps a one-character type prefix.
        names = {{QStringLiteral("A7"), QStringLiteral("Gr}ne Woche")},
                 {QStringLiteral("A12"), QStringLiteral("Kasse")},
                 {QStringLiteral("A30"), QStringLiteral("Aktion")},
                 {QStringLiteral("K2"), QStringLiteral("Stammkunden")},
                 {QStringLiteral("L4"), QStringLiteral("Gro~h{ndler")}};
        // Methods that answer() doesn't handle yield std::nullopt.
        f.store.more = [this](const QString& method, const QVariantList& args) { return answer(method, args); };
        // Only "Verlauf" and the three description lists are answered here; every other query
        // yields std::nullopt.
        f.server.onQuery = [this](const QString&, const QString& query,
                                  const QVariantList& params) -> std::optional<QList<QVariantList>> {
            if (query == QStringLiteral("Verlauf"))
                return verlauf(params);
            // Maps each list query to the type letter whose filters list() returns, so
            // "KundBezeich" gives only K2 from the seeded names.
            static const QHash<QString, QString> lists{{QStringLiteral("ArtBezeich"), QStringLiteral("A")},
                                                       {QStringLiteral("KundBezeich"), QStringLiteral("K")},
                                                       {QStringLiteral("LiefBezeich"), QStringLiteral("L")}};
            if (!lists.contains(query))
                return std::nullopt;
            return list(lists.value(query));
        };
    }

    // Another user's save of the filter "<type><number>".
    void changedBy(const QString& code, const QString& name, const QString& key)
    {
        // Raising the count without adding history means a later save that still carries the old
        // count fails with 5022, which is how a colleague's concurrent change shows up.
        ++counts[key];
        last[key] = code + u'|' + name + u'|' + time;
    }
    // Returns "count|code|name|time"; a filter never changed gives "0|||", the same four fields
    // left empty, so callers split both alike. After changedBy(u"KOL"_s, u"Kollege"_s, u"A12"_s)
    // the stand of A12 begins "1|KOL|Kollege|".
    QString stand(const QString& key) const
    {
        if (!counts.contains(key))
            return QStringLiteral("0|||");
        return QString::number(counts.value(key)) + u'|' + last.value(key);
    }

    // Normalises a number by its integer value: " 0042 " becomes "42", and text that is not a
    // number becomes "0".
    static QString numberOf(const QVariant& value) { return QString::number(value.toString().trimmed().toLongLong()); }
    static QStringList listOf(const QVariant& value)
    {
        QStringList numbers;
        // Numbers travel as one string separated by the character 0xFF; empty pieces, as from a
        // leading, trailing or doubled separator, are dropped.
        for (const QString& item : value.toString().split(QChar(0xFF), Qt::SkipEmptyParts))
            numbers.append(numberOf(item));
        return numbers;
    }

    // A write by the signed-on user: the count rises, the history gets its rows.
    void wrote(const QString& typ, const QString& filter, const QList<QStringList>& rows)
    {
        // Prepending keeps history newest first, but rows given in one call end up reversed, the
        // last row on top; a copy's "kopiert" row thus sits below its "hinzugefügt" rows.
        const QString key = typ + filter;
        ++counts[key];
        last[key] = QStringLiteral("DEM|Name DEM|") + time;
        for (const QStringList& row : rows)
            history.prepend(QStringList{key, time, QStringLiteral("DEM"), QStringLiteral("Name DEM")} + row);
    }

    // Argument 1 is the filter number and argument 2 the type; later arguments depend on the
    // method. Every method that changes a filter returns the new stand.
    std::optional<QVariant> answer(const QString& method, const QVariantList& args)
    {
        const QString filter = args.value(1).toString().trimmed();
        const QString typ = args.value(2).toString();
        const QString key = typ + filter;
        if (method == QStringLiteral("Stand"))
            return QVariant(stand(key));
        if (method == QStringLiteral("NaechsteNummer")) {
            qint64 highest = 0;
            for (auto it = names.cbegin(); it != names.cend(); ++it) {
                // Here argument 1 is taken as the key prefix and the number after its first
                // character counts: with A7, A12 and A30 and prefix "A" the answer is "31"; with
                // no matching key it is "1".
                if (it.key().startsWith(args.value(1).toString()))
                    highest = std::max(highest, it.key().mid(1).toLongLong());
            }
            return QVariant(QString::number(highest + 1));
        }
        // Answers which of the asked numbers the filter holds, each once and in the order asked:
        // asking 5, 7, 5, 9 of a filter holding 5 and 9 gives "5" and "9" joined by 0xFF.
        if (method == QStringLiteral("Vorhanden")) {
            const QStringList held = f.store.numbers(typ, filter);
            QStringList result;
            for (const QString& number : listOf(args.value(3)))
                if (held.contains(number) && !result.contains(number))
                    result.append(number);
            return QVariant(result.join(QChar(0xFF)));
        }
        if (method == QStringLiteral("anlegen")) {
            // exists() compares by numeric value, so "007" collides with A7, while a new entry is
            // stored under the trimmed filter text as given.
            if (exists(typ, filter))
                throw KorvexError(5020, QStringLiteral("Filter %1 gibt es schon").arg(filter));
            names.insert(key, args.value(3).toString());
            wrote(typ, filter, {{QStringLiteral("angelegt"), QString(), args.value(3).toString(), QString()}});
            return QVariant(stand(key));
        }
        if (method == QStringLiteral("umbenennen")) {
            if (!names.contains(key))
                throw KorvexError(5021, QStringLiteral("Filter %1 gibt es nicht").arg(filter));
            names.insert(key, args.value(3).toString());
            wrote(typ, filter, {{QStringLiteral("umbenannt"), QString(), args.value(3).toString(), QString()}});
            return QVariant(stand(key));
        }
        // The source is checked before the copy, so a missing source reports 5021 even if the
        // copy's number is taken too. The copy gets argument 4 as description and every number of
        // the source, one "hinzugefügt" row each; its "kopiert" row names the source in the from
        // column.
        if (method == QStringLiteral("kopieren")) {
            const QString copy = args.value(3).toString().trimmed();
            if (!names.contains(key))
                throw KorvexError(5021, QStringLiteral("Filter %1 gibt es nicht").arg(filter));
            if (exists(typ, copy))
                throw KorvexError(5020, QStringLiteral("Filter %1 gibt es schon").arg(copy));
            names.insert(typ + copy, args.value(4).toString());
            QList<QStringList> rows{{QStringLiteral("kopiert"), QString(), args.value(4).toString(), filter}};
            for (const QString& number : f.store.numbers(typ, filter)) {
                f.store.add(typ, copy, number);
                rows.append({QStringLiteral("hinzugefügt"), number, QString(), QString()});
            }
            wrote(typ, copy, rows);
            return QVariant(stand(typ + copy));
        }
        // Rows are gathered before the store entry goes: one "entfernt" per held number, then
        // "gelöscht". The count is kept, so the returned stand shows the raised count although the
        // name is gone.
        if (method == QStringLiteral("entfernen")) {
            if (!names.contains(key))
                throw KorvexError(5021, QStringLiteral("Filter %1 gibt es nicht").arg(filter));
            QList<QStringList> rows;
            for (const QString& number : f.store.numbers(typ, filter))
                rows.append({QStringLiteral("entfernt"), number, QString(), QString()});
            rows.append({QStringLiteral("gelöscht"), QString(), QString(), QString()});
            names.remove(key);
            f.store.filters.remove(key);
            wrote(typ, filter, rows);
            return QVariant(stand(key));
        }
        if (method == QStringLiteral("aendern"))
            return QVariant(save(typ, filter, args));
        return std::nullopt;
    }

    // Argument 3 is the expected change count, 4 the numbers to remove, 5 those to add. An empty
    // expectation skips the check; "2" against a count of 3 throws 5022. All additions are checked
    // against f.store.known first, so an unknown number throws 5006 before anything changes.
    QString save(const QString& typ, const QString& filter, const QVariantList& args)
    {
        const QString key = typ + filter;
        const QString expected = args.value(3).toString();
        if (!expected.isEmpty() && expected.toLongLong() != counts.value(key))
            throw KorvexError(5022, QStringLiteral("Filter %1 wurde inzwischen geändert").arg(filter));
        const QStringList removals = listOf(args.value(4));
        const QStringList additions = listOf(args.value(5));
        for (const QString& number : additions) {
            if (!f.store.known.contains(typ + number))
                throw KorvexError(5006, QStringLiteral("Nummer %1 ist nicht vorhanden").arg(number));
        }
        QList<QStringList> rows;
        QStringList notHeld;
        auto& entries = f.store.filters[key];
        // A removal the filter does not hold is reported in the last result field instead of
        // failing.
        for (const QString& number : removals) {
            const auto it = std::find_if(entries.begin(), entries.end(),
                                         [&](const FilterStore::Entry& entry) { return entry.number == number; });
            if (it == entries.end()) {
                notHeld.append(number);
                continue;
            }
            entries.erase(it);
            rows.append({QStringLiteral("entfernt"), number, QString(), QString()});
        }
        QStringList held;
        for (const QString& number : additions) {
            // An addition already held is reported in the held field and writes no row.
            if (f.store.numbers(typ, filter).contains(number)) {
                held.append(number);
                continue;
            }
            // The first number added to a filter without a description creates it with an empty
            // one and an "angelegt" row ahead of its "hinzugefügt" row.
            if (!names.contains(key)) {
                names.insert(key, QString());
                rows.append({QStringLiteral("angelegt"), QString(), QString(), QString()});
            }
            f.store.add(typ, filter, number);
            rows.append({QStringLiteral("hinzugefügt"), number, QString(), QString()});
        }
        // Only a save that changed something raises the count.
        if (!rows.isEmpty())
            wrote(typ, filter, rows);
        ++saves;
        // The stand followed by held and not-held numbers: when 100 was already in the filter and
        // every removal was found, the stand ends in "|100|".
        return stand(key) + u'|' + held.join(QChar(0xFF)) + u'|' + notHeld.join(QChar(0xFF));
    }

    bool exists(const QString& typ, const QString& filter) const
    {
        // Looks up the numeric form, so "A007" and "A7" count as the same filter.
        return names.contains(typ + QString::number(filter.toLongLong()));
    }

    // The filter list of a type in numeric order: id, number, description.
    QList<QVariantList> list(const QString& typ) const
    {
        // Pairs of numeric value and text make the sort numeric: A7, A12, A30 rather than the
        // map's text order A12, A30, A7. Each row's id is "1||" followed by the number.
        QList<std::pair<qint64, QString>> numbers;
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
            if (it.key().startsWith(typ))
                numbers.append({it.key().mid(1).toLongLong(), it.key().mid(1)});
        }
        std::sort(numbers.begin(), numbers.end());
        QList<QVariantList> rows;
        for (const auto& [value, number] : numbers)
            rows.append({QStringLiteral("1||") + number, number, names.value(typ + number)});
        return rows;
    }

    // Parameter 2 is the type, 1 the filter, 3 an optional number that keeps only rows for that
    // number. The key column is dropped, so rows start with the time and stay newest first.
    QList<QVariantList> verlauf(const QVariantList& params) const
    {
        const QString key = params.value(2).toString() + params.value(1).toString();
        const QString number = params.value(3).toString();
        QList<QVariantList> rows;
        for (const QStringList& row : history) {
            if (row.at(0) != key || (!number.isEmpty() && row.at(5) != number))
                continue;
            QVariantList values;
            for (qsizetype column = 1; column < row.size(); ++column)
                values.append(row.at(column));
            rows.append(values);
        }
        return rows;
    }

    Fixture& f;
    QMap<QString, QString> names;   // "<type><filter>" -> description (7-bit)
    QHash<QString, qint64> counts;  // "<type><filter>" -> change count
    QHash<QString, QString> last;   // "<type><filter>" -> "code|name|time" of the last change
    QList<QStringList> history;     // newest first: key, time, code, name, action, number, description, from
    // A fixed time keeps last-change strings and history rows predictable.
    QString time = QStringLiteral("2026-12-13T11:00:00.000Z");
    // Counts every "aendern" call that got past the checks, including ones that changed nothing.
    int saves = 0;
};

} // namespace korvex::test
