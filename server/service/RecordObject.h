#pragma once

#include "service/DeclaredObject.h"

#include <QHash>

namespace korvexd {

// A stored record served read-only to a signed-on session: a fixed set of properties,
// plus the conversion methods of its class, each taking one value and returning it in
// display form. Its company was named by its id when it was opened.
class RecordObject final : public DeclaredObject {
public:
    RecordObject(QString className, QString id, QHash<QString, QVariant> properties, QStringList conversionMethods);

    QVariant property(const QString& name) override;
    void setProperty(const QString& name, const QVariant& value) override;
    QVariant call(const QString& method, const QVariantList& args) override;
    void save() override;
    Demand demand(Operation operation, const QString& name, const QVariantList& values) const override;

private:
    QString m_className;
    QHash<QString, QVariant> m_properties;
    QStringList m_conversionMethods;
};

} // namespace korvexd
