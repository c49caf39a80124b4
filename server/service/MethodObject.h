#pragma once

#include "service/DeclaredObject.h"
#include "service/ObjectErrors.h"

#include <QStringView>

#include <array>

namespace korvexd {

// One method of a served class Object, with what the gate checks before it runs: who
// may call it and which argument names the company (NoCompany: none). A class that
// serves methods lists them in one table of these, which both declares and runs them,
// so a method cannot be added without saying where its company is.
template <typename Object>
struct Method {
    QStringView name;
    Access access;
    qsizetype company;
    QVariant (*run)(Object& object, const QVariantList& args);
};

// Base of the objects made with "new object" that only offer methods (KX.Windows,
// Filter.Auswahl): they have no properties and nothing to save; reading or writing a
// property and saving need a sign-on like everything outside the sign-in.
class MethodObject : public DeclaredObject {
public:
    explicit MethodObject(QString className);

    QVariant property(const QString& name) override;
    void setProperty(const QString& name, const QVariant& value) override;
    void save() override;
    Demand demand(Operation operation, const QString& name, const QVariantList& values) const override;

protected:
    const QString& className() const { return m_className; }
    // The demand of a call of method (UnknownMethod when there is no such method).
    virtual Demand callDemand(const QString& method, const QVariantList& args) const = 0;

    // The entry of table for method; UnknownMethod when there is none.
    template <typename Object, std::size_t N>
    const Method<Object>& methodOf(const std::array<Method<Object>, N>& table, const QString& method) const
    {
        for (const Method<Object>& m : table) {
            if (m.name == method)
                return m;
        }
        errors::unknownMethod(m_className, method);
    }

private:
    QString m_className;
};

} // namespace korvexd
