#include "FilterExport.h"

#include "BusyButton.h"
#include "FilterRowSource.h"
#include "db/core/KorvexError.h"
#include "db/core/SettingsStore.h"
#include "db/session/cacheapi.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/ProgressDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

// Rows between two progress steps while writing.
constexpr int WriteStep = 500;

QString settingsApplication()
{
    return QString::fromUtf16(FilterExport::SettingsApplication);
}

} // namespace

FilterExport::FilterExport(cacheapi& api, FilterExportPorts ports)
    : m_api(api)
    , m_ports(ports)
{
}

SaveFileRequest FilterExport::dialogRequest(const QString& directory)
{
    return {u"Export - File"_s, directory, u"*.csv"_s, u"csv"_s, u"CSV-Datei (*.csv)"_s};
}

void FilterExport::appendLine(QString& lines, const QStringList& fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            lines += u';';
        lines += forSpreadsheets(fields.at(i));
    }
    lines += u"\r\n";
}

QString FilterExport::forSpreadsheets(const QString& cell)
{
    if (!cell.isEmpty() && QStringView(u"=+-@\t\r").contains(cell.front()))
        return u'\'' + cell;
    return cell;
}

QByteArray FilterExport::fileStart()
{
    return QByteArrayLiteral("\xEF\xBB\xBF");
}

QString FilterExport::startFolder() const
{
    const QString remembered =
        m_api.settings().value(settingsApplication(), QString::fromUtf16(FolderSection), QString::fromUtf16(FolderKey));
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    return QDir::homePath();
}

void FilterExport::BUExport_Click(FilterRowSource& rows)
{
    const QString fileName = m_ports.dialog.saveFileName(dialogRequest(startFolder()));
    if (fileName.isEmpty())
        return; // cancelled: nothing to say
    m_api.settings().setValue(settingsApplication(), QString::fromUtf16(FolderSection), QString::fromUtf16(FolderKey),
                              QFileInfo(fileName).absolutePath());

    BusyButton busy(m_api, m_ports.BUExport);
    QString writeFailure;
    std::optional<KorvexError> serverFailure;
    try {
        writeFailure = exportTo(fileName, rows);
    } catch (const KorvexError& error) {
        serverFailure = error;
    }
    m_ports.progress.finish();
    busy.restorePointer();
    if (serverFailure)
        m_api.ShowServerError(m_ports.readOperation, *serverFailure);
    if (!writeFailure.isEmpty())
        m_api.messages().show(u"Die Datei \"%1\" konnte nicht geschrieben werden:\n%2"_s.arg(
                                  QDir::toNativeSeparators(fileName), writeFailure),
                              u"KORVEX Listora"_s, MsgButtons::Ok, MsgIcon::Critical);
}

QString FilterExport::exportTo(const QString& fileName, FilterRowSource& rows)
{
    // The finished file is renamed over the chosen one: a device or a FIFO there would be
    // replaced by a plain file (run as root, even /dev/null). Only plain files are replaced.
    const QFileInfo target(fileName);
    if (target.exists() && !target.isFile())
        return u"Das Ziel ist keine gewöhnliche Datei (ein Gerät, eine FIFO oder ein Ordner)."_s;

    ProgressDialog& progress = m_ports.progress;
    progress.start(u"Die Einträge des Filters werden gelesen ..."_s, 0);
    if (!rows.readAll([&progress](int rowsKnown) { return progress.step(rowsKnown); }))
        return {};

    // The lines are taken from the rows at once, in blocks of WriteStep rows: the window's
    // events run in the progress steps of the writing and may show another filter, whose
    // rows must not end up in this file. A block's lines are one text, encoded at once.
    const int count = rows.rowCount();
    QList<QByteArray> blocks{fileStart()};
    QString lines;
    for (int row = 1; row <= count; ++row) {
        appendLine(lines, rows.fields(row));
        if (row % WriteStep == 0 || row == count) {
            blocks.last() += lines.toUtf8();
            lines.resize(0); // keeps its capacity for the next block
            if (row % WriteStep == 0)
                blocks.append(QByteArray());
        }
    }

    progress.start(u"Die Datei wird geschrieben ..."_s, count);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    for (qsizetype block = 0; block < blocks.size(); ++block) {
        file.write(blocks.at(block));
        // A step after each full block.
        if (block + 1 < blocks.size() && !progress.step(int(block + 1) * WriteStep)) {
            file.cancelWriting();
            return {};
        }
    }
    // A failed write shows here at the latest; the chosen file is then left as it was.
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace korvex
