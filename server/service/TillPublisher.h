#pragma once

#include <QString>

namespace korvexd {

class Store;

// The tills' interface: korvexd --publish-dir DIR writes each article filter handed over
// to the tills ("SortimentKassa") as DIR/<company>/sortiment-<filter>.csv, in the
// program's own CSV format (header "Nr;Bezeichnung", the entries in filter order,
// descriptions in display form). The file is written under a hidden temporary name in
// the same folder, synced and renamed over the old one, so a till that reads the folder
// sees the old file or the new one, never a part. The company's folder is made when
// missing; DIR itself must exist.
class TillPublisher final {
public:
    explicit TillPublisher(QString folder);

    const QString& folder() const { return m_folder; }
    static QString fileName(const QString& filterNr);

    // Writes the filter's file and returns the number of entries in it. firma and
    // filterNr must be digits (they name a folder and a file). Throws
    // ServiceError(PublishFailed) with a description that names the folder.
    qint64 publish(Store& store, const QString& firma, const QString& filterNr) const;

private:
    QString m_folder;
};

} // namespace korvexd
