#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

namespace korvexd {

struct FilterStand;
struct SessionContext;

// Filter.Auswahl's methods that manage whole filters (anlegen, umbenennen, kopieren,
// entfernen, NaechsteNummer), save a client's changes against the change count (aendern,
// Stand) and find numbers anywhere in a filter (Vorhanden); see docs/data-model.md,
// "Changing filters". Every one needs the session signed on when it is called.
class FilterEditor final {
public:
    explicit FilterEditor(std::shared_ptr<SessionContext> session);

    // The answer of method; nullopt when the method is none of these.
    std::optional<QVariant> call(const QString& method, const QVariantList& args);

private:
    QString create(const QVariantList& args);
    QString rename(const QVariantList& args);
    QString copy(const QVariantList& args);
    QString remove(const QVariantList& args);
    QString stand(const QVariantList& args);
    QString saveChanges(const QVariantList& args);
    QString held(const QVariantList& args);
    QString nextNumber(const QVariantList& args);

    std::shared_ptr<SessionContext> m_session;
};

// A Stand as it travels: count|user code|user name|time (display form, no "|").
QString standText(const FilterStand& stand);

} // namespace korvexd
