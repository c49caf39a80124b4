#pragma once

#include "SettingsStore.h"

namespace korvex {

// One INI file per application in the user's configuration folder
// (~/.config/<application>.ini on Linux); section = INI group, key = INI key.
class QtSettingsStore final : public SettingsStore {
public:
    // An empty folder means the user's configuration folder.
    explicit QtSettingsStore(QString folder = {});

    QString value(const QString& application, const QString& section, const QString& key,
                  const QString& defaultValue = {}) const override;
    void setValue(const QString& application, const QString& section, const QString& key,
                  const QString& value) override;

private:
    QString m_folder;
};

} // namespace korvex
