#pragma once

#include <QString>
#include <QVariant>
#include <memory>

namespace korvexd {

struct FilterStand;
struct SessionContext;

// Filter.Auswahl's methods that manage whole filters (anlegen, umbenennen, kopieren,
// entfernen, NaechsteNummer), save a client's changes against the change count (aendern,
// Stand) and find numbers anywhere in a filter (Vorhanden); see docs/data-model.md,
// "Changing filters". FilterObject's method table names and declares them, so the gate
// has admitted a call (sign-on, company) before it gets here. Each checks its
// arguments and answers a refusal of the store with the wire's number of its reason.
class FilterEditor final {
public:
    explicit FilterEditor(std::shared_ptr<SessionContext> session);

    QString create(const QVariantList& args);
    QString rename(const QVariantList& args);
    QString copy(const QVariantList& args);
    QString remove(const QVariantList& args);
    QString stand(const QVariantList& args);
    QString saveChanges(const QVariantList& args);
    QString held(const QVariantList& args);
    QString nextNumber(const QVariantList& args);

private:
    std::shared_ptr<SessionContext> m_session;
};

// A Stand as it travels: count|user code|user name|time (display form, no "|").
QString standText(const FilterStand& stand);

} // namespace korvexd
