#pragma once

#include <QString>

namespace korvex {

// Per-user settings: application, section, key -> text.
// A missing or unusable value reads as the reader's default.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual QString value(const QString& application, const QString& section, const QString& key,
                          const QString& defaultValue = {}) const = 0;
    // Written at once (synced), so an ended process loses nothing.
    virtual void setValue(const QString& application, const QString& section, const QString& key,
                          const QString& value) = 0;
};

} // namespace korvex
