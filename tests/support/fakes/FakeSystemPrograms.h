#pragma once

#include "ui/SystemPrograms.h"

#include <QHash>
#include <QList>

namespace korvex::test {

// Programs "installed" by name (name -> path); records every start and every lookup.
// A start succeeds unless startFails is set.
class FakeSystemPrograms final : public SystemPrograms {
public:
    struct Started {
        QString program;
        QStringList arguments;
    };

    QString findExecutable(const QString& name) const override
    {
        lookedUp.append(name);
        return installed.value(name);
    }
    bool start(const QString& program, const QStringList& arguments) override
    {
        started.append({program, arguments});
        return !startFails;
    }
    QString desktop() const override { return currentDesktop; }

    QHash<QString, QString> installed;
    QString currentDesktop;
    bool startFails = false;
    QList<Started> started;
    mutable QStringList lookedUp;
};

} // namespace korvex::test
