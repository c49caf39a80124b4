/*
 * Wraps a MemorySettingsStore so that reads pass straight through while every write is also logged
 * in order as one string. Tests can then check both the final settings and the sequence of writes.
 */
#pragma once

#include "db/core/MemorySettingsStore.h"

#include <QStringList>

namespace korvex::test {

// Settings in memory that also keep every write, in order, as
// "<application>/<section>/<key>=<value>".
class RecordingSettingsStore final : public SettingsStore {
public:
    QString value(const QString& application, const QString& section, const QString& key,
                  const QString& defaultValue = {}) const override
    {
        return stored.value(application, section, key, defaultValue);
    }
    void setValue(const QString& application, const QString& section, const QString& key,
                  const QString& value) override
    {
        // The write is logged before it is stored, and nothing is escaped: application "a",
        // section "s", key "k" and value "v" give "a/s/k=v", and any '/' or '=' inside a part
        // appears unchanged.
        writes.append(application + QLatin1Char('/') + section + QLatin1Char('/') + key + QLatin1Char('=') + value);
        stored.setValue(application, section, key, value);
    }

    MemorySettingsStore stored;
    QStringList writes;
};

} // namespace korvex::test
