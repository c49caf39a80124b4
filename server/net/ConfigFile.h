#pragma once

#include <QList>
#include <QString>

namespace korvexd {

// One "key = value" line of korvexd's configuration file.
struct ConfigEntry {
    int line = 0; // counted from 1
    QString key;
    QString value;
};

// Reads the configuration file at path: blank lines and lines whose first non-blank
// character is "#" are skipped; every other line is "key = value", both trimmed (a value
// may hold "=" and "#"). False and *error, naming the file and the line, when the file
// cannot be read, is larger than any sensible configuration (so /dev/zero cannot eat
// the memory), or a line has no "=", no key or no value, or repeats an earlier key.
bool readConfigFile(const QString& path, QList<ConfigEntry>* entries, QString* error);

} // namespace korvexd
