#pragma once

#include "ui/SystemPrograms.h"

namespace korvex {

// Programs on the search path, started detached.
class QtSystemPrograms final : public SystemPrograms {
public:
    QString findExecutable(const QString& name) const override;
    bool start(const QString& program, const QStringList& arguments) override;
    QString desktop() const override;
};

} // namespace korvex
