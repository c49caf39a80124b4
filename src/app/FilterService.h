#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace korvex {

class cacheapi;

// Who changed a filter last, and how often it has changed: korvexd's "Stand". A save
// names the count it is based on, so that a colleague's save in between is never
// overwritten unseen.
struct FilterStand {
    qint64 count = 0;
    QString userCode;
    QString userName;
    QDateTime time; // UTC; invalid when the filter has no recorded change

    // "count|user code|user name|time" as the server answers it; nothing for an answer
    // that is no Stand.
    static std::optional<FilterStand> parse(const QString& answer);
    // Who made the last change (the name, else the code), and when in local time
    // ("13.12.2026 12:59"; "" when unknown).
    QString who() const;
    QString when() const;
};

// The result of a save: the filter's Stand after it, the numbers that were to be added but
// were held already, and those that were to be removed but were not held any more.
struct FilterSaveResult {
    FilterStand stand;
    QStringList held;
    QStringList notHeld;
};

// The Filter.Auswahl calls that manage whole filters, save the changes of a shown filter in
// one step against its change count, and ask whether a filter holds numbers. Each call opens
// its own server object within one database access. Failures raise korvex::KorvexError.
// An older korvexd does not know these methods (protocol::UnknownMethod): stand() then
// answers nothing, and the window saves entry by entry as before, without the count.
class FilterService final {
public:
    explicit FilterService(cacheapi& api);

    // Nothing from a server that keeps no change counts.
    std::optional<FilterStand> stand(const QString& typ, const QString& filter);
    // Removals first, then additions. With an expected count the server refuses the save
    // (protocol::FilterChanged) when the filter's count is another; without one it
    // applies the changes to what it holds now.
    FilterSaveResult save(const QString& typ, const QString& filter, std::optional<qint64> expectedCount,
                          const QStringList& removals, const QStringList& additions);
    // Which of the numbers the filter holds, wherever they stand in it.
    QStringList held(const QString& typ, const QString& filter, const QStringList& numbers);
    // The number to propose for a new filter of the type; "" when there is none.
    QString nextNumber(const QString& typ);

    FilterStand create(const QString& typ, const QString& filter, const QString& description);
    FilterStand rename(const QString& typ, const QString& filter, const QString& description);
    FilterStand copy(const QString& typ, const QString& filter, const QString& newFilter,
                     const QString& newDescription);
    FilterStand remove(const QString& typ, const QString& filter);

    // A list as the server takes and answers it: items joined by the character 255.
    static QString joinList(const QStringList& items);
    static QStringList splitList(const QString& list);

private:
    QString call(const QString& method, const QVariantList& args);
    static FilterStand written(const QString& method, const QString& answer);

    cacheapi& m_api;
};

} // namespace korvex
