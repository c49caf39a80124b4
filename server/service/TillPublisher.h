#pragma once

#include <QString>
#include <optional>

namespace korvexd {

class Store;

// The tills' interface: korvexd --publish-dir DIR keeps each article filter of a company
// as DIR/<company>/sortiment-<filter>.csv, in the program's own CSV format: the header
// "Nr;Bezeichnung;Stand;Zeit", then the entries in filter order with their descriptions
// in display form, each row with the filter's change count ("Stand") of the snapshot
// written and the time it was written (UTC, ISO 8601). The file is raw data for till
// software: no cell is changed for spreadsheet programs.
//
// A publication reads the filter from one snapshot of the database, writes it under a
// hidden temporary name in the same folder, syncs it and renames it over the old file,
// so a till sees the old file or the new one, never a part. Publications of a company's
// filters take turns (a lock on the hidden file ".sortiment.lock" in its folder, which
// holds across threads and processes), and each reads its snapshot only once it has its
// turn: a publication that began earlier can never replace the file of a later one. A
// file whose count is higher than the snapshot's is kept, unless the database itself
// went back below it (a restored backup).
//
// DIR itself may be a symbolic link the administrator made; inside it korvexd follows
// none: a company folder that is a link is refused, a file of that name that is a link
// is replaced, not written through. Folders korvexd makes are 0755 and files 0644,
// whatever the process's umask, so that tills may read them as other users.
class TillPublisher final {
public:
    explicit TillPublisher(QString folder);

    const QString& folder() const { return m_folder; }
    static QString fileName(const QString& filterNr);

    // Brings the tills' file of the company's article filter to what the database holds
    // now; to be called after a write to the filter has committed. Returns the number of
    // entries written, or nullopt when the filter is not there (a deleted filter: its file
    // is removed). firma and filterNr must be digits (they name a folder and a file).
    // Throws ServiceError(PublishFailed) with a German description that names the folder
    // and the reason; StoreError when the database fails.
    std::optional<qint64> publish(Store& store, const QString& firma, const QString& filterNr) const;

private:
    QString m_folder;
};

} // namespace korvexd
