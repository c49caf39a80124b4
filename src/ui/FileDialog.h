#pragma once

#include <QString>

namespace korvex {

// What a save dialog shows: its title, the folder it starts in, the proposed file name,
// the suffix added to a name typed without one, and the name filter ("CSV-Datei (*.csv)").
struct SaveFileRequest {
    QString title;
    QString directory;
    QString fileName;
    QString defaultSuffix;
    QString filter;
};

// What an open dialog shows: its title, the folder it starts in and the name filters
// ("Text- und CSV-Dateien (*.csv *.txt);;Alle Dateien (*)").
struct OpenFileRequest {
    QString title;
    QString directory;
    QString filter;
};

// The system's file dialog. Blocks until the user answers.
class FileDialog {
public:
    virtual ~FileDialog() = default;
    // The chosen file's full path; empty when the dialog was cancelled.
    virtual QString saveFileName(const SaveFileRequest& request) = 0;
    // An existing file's full path; empty when the dialog was cancelled.
    virtual QString openFileName(const OpenFileRequest& request) = 0;
};

} // namespace korvex
