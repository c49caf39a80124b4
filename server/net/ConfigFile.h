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
// may hold "=" and "#"); a value in double or single quotes is taken without them. False
// and *error, in German, naming the file (and the line and the key where there is one),
// when the file cannot be read, is no plain file (but /dev/null, which sets nothing) or
// is larger than any sensible configuration (so /dev/zero cannot eat the memory); when a
// user other than root or korvexd's own owns it or others may change it or put another in
// its place (as sshd's StrictModes refuses); or when a line has no "=", no key or no
// value, a quote that is not closed or a NUL, or repeats an earlier key.
bool readConfigFile(const QString& path, QList<ConfigEntry>* entries, QString* error);

} // namespace korvexd
