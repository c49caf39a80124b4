#pragma once

#include "service/DeclaredObject.h"

#include <memory>
#include <optional>

namespace korvexd {

struct SessionContext;

// The door between the network layer and every object and result set a session hands
// out: each request on them passes SessionContext::admit with what the object or query
// declared, whatever the class. What was opened while signed on closes with that
// sign-on: once the session signs on again (or fails to), the handle answers
// UnknownHandle, lets its object go and reports isOpen() false, so the network layer
// forgets it.
class GatedObject final : public ServiceObject {
public:
    GatedObject(std::shared_ptr<SessionContext> session, QString className, std::unique_ptr<DeclaredObject> object);

    QVariant property(const QString& name) override;
    void setProperty(const QString& name, const QVariant& value) override;
    QVariant call(const QString& method, const QVariantList& args) override;
    void save() override;
    qint64 heldBytes() const override;
    bool isOpen() const override;

private:
    DeclaredObject& admitted(DeclaredObject::Operation operation, const QString& name, const QVariantList& values);

    std::shared_ptr<SessionContext> m_session;
    QString m_className;
    std::unique_ptr<DeclaredObject> m_object;
    std::optional<quint64> m_signOn; // the sign-on it was opened under; none: anonymous
};

// A class query's result set behind the door: execute names the company in its
// parameter at company (NoCompany: none), every request needs access.
class GatedResultSet final : public ServiceResultSet {
public:
    GatedResultSet(std::shared_ptr<SessionContext> session, QString name, Access access, qsizetype company,
        std::unique_ptr<ServiceResultSet> resultSet);

    void execute(const QVariantList& params) override;
    bool next() override;
    QVariant column(int oneBased) override;
    QVariantList currentRow() override;
    QList<QVariantList> nextRows(qsizetype max) override;
    qint64 heldBytes() const override;
    bool isOpen() const override;

private:
    ServiceResultSet& admitted(const Demand& demand);

    std::shared_ptr<SessionContext> m_session;
    QString m_name;
    Access m_access;
    qsizetype m_company;
    std::unique_ptr<ServiceResultSet> m_resultSet;
    std::optional<quint64> m_signOn;
};

// The sign-on a handle opened now belongs to; none while the session is anonymous.
std::optional<quint64> currentSignOn(const SessionContext& session);
// Whether a handle opened under signOn may still be used.
bool signOnLasts(const SessionContext& session, const std::optional<quint64>& signOn);

} // namespace korvexd
