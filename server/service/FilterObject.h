#pragma once

#include "service/EntryReadAhead.h"
#include "service/FilterEditor.h"
#include "service/MethodObject.h"

#include <memory>

namespace korvexd {

class Store;
class TillPublisher;
struct SessionContext;

// Filter.Auswahl: reads, checks and changes the entries of the filters; the methods that
// manage whole filters and their changes are the FilterEditor's. Every method names the
// company in its first argument.
class FilterObject final : public MethodObject {
public:
    // A block read answers at most this many entries, whatever it asks for.
    static constexpr int kMostPerBlock = 10000;

    // tills: where "SortimentKassa" publishes the article filter; null: nowhere.
    FilterObject(std::shared_ptr<SessionContext> session, std::shared_ptr<const TillPublisher> tills = {});

    // Entry reads that continue through a filter are answered from the entries read ahead.
    QVariant call(const QString& method, const QVariantList& args) override;
    qint64 heldBytes() const override { return m_readAhead.heldBytes(); }

protected:
    Demand callDemand(const QString& method, const QVariantList& args) const override;

private:
    static const std::array<Method<FilterObject>, 16>& methods();

    QString readEntry(const QString& typ, const QString& method, const QVariantList& args);
    QString readBlock(const QVariantList& args);
    QString describe(const QVariantList& args);
    void addEntry(const QVariantList& args);
    void removeEntry(const QVariantList& args);
    QVariant handOverToTills(const QVariantList& args);
    QString removeFilter(const QVariantList& args);

    std::shared_ptr<SessionContext> m_session;
    std::shared_ptr<Store> m_store;
    std::shared_ptr<const TillPublisher> m_tills;
    EntryReadAhead m_readAhead;
    FilterEditor m_editor;
};

} // namespace korvexd
