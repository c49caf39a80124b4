#pragma once

#include "SettingsStore.h"

#include <map>
#include <tuple>

namespace korvex {

// Settings kept in memory, for tests and for runs that must not touch the user's files.
class MemorySettingsStore final : public SettingsStore {
public:
    QString value(const QString& application, const QString& section, const QString& key,
                  const QString& defaultValue = {}) const override;
    void setValue(const QString& application, const QString& section, const QString& key,
                  const QString& value) override;

    bool contains(const QString& application, const QString& section, const QString& key) const;

private:
    using Key = std::tuple<QString, QString, QString>;
    std::map<Key, QString> m_values;
};

} // namespace korvex
