#pragma once

#include <QString>

// The errors every served object answers for names it does not have.
namespace korvexd::errors {

[[noreturn]] void unknownProperty(const QString& className, const QString& name);
[[noreturn]] void readOnlyProperty(const QString& className, const QString& name);
[[noreturn]] void unknownMethod(const QString& className, const QString& name);

} // namespace korvexd::errors
