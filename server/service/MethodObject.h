#pragma once

#include "service/Service.h"

namespace korvexd {

// Base of the objects made with "new object" that only offer methods (KX.Windows,
// Filter.Auswahl): they have no properties and nothing to save.
class MethodObject : public ServiceObject {
public:
    explicit MethodObject(QString className);

    QVariant property(const QString& name) override;
    void setProperty(const QString& name, const QVariant& value) override;
    void save() override;

protected:
    const QString& className() const { return m_className; }

private:
    QString m_className;
};

} // namespace korvexd
