// The main window's changes beyond single rows: taking changes back and making them again,
// and numbers pasted or imported from a file.
#include "FMStart.h"

#include "FilterExport.h"
#include "db/core/KorvexError.h"
#include "db/core/SettingsStore.h"
#include "db/core/TextUtil.h"
#include "db/session/ScopedDbAccess.h"
#include "db/session/cacheapi.h"
#include "ui/Button.h"
#include "ui/FileDialog.h"
#include "ui/Grid.h"
#include "ui/MessageBox.h"
#include "ui/PendingEvents.h"
#include "ui/TextBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

const QString LineFeed = u"\n"_s;
// A long paste or import lets the window repaint and show its progress this often.
constexpr int ProgressStep = 200;
// Refusals the message lists by name; the rest are counted.
constexpr int ListedRefusals = 20;
// An import file beyond this is no list of numbers.
constexpr qint64 MaxImportBytes = 64 * 1024 * 1024;

// What the "Code" cell accepts: one to six digits.
bool isEntryNumber(const QString& text)
{
    return !text.isEmpty() && text.size() <= 6 && IsDigits(text);
}

// The first column of a line of a text or CSV file (";", tab or "," between columns),
// without quotes around it.
QString firstColumn(const QString& line)
{
    static const QRegularExpression separators(u"[;\\t,]"_s);
    QString first = line.section(separators, 0, 0).trimmed();
    if (first.size() >= 2 && first.startsWith(u'"') && first.endsWith(u'"'))
        first = first.mid(1, first.size() - 2).trimmed();
    return first;
}

} // namespace

void FMStart::mRueckgaengig_Click()
{
    if (m_saving || !m_undo.undo(m_table))
        return;
    tableChanged();
}

void FMStart::mWiederholen_Click()
{
    if (m_saving || !m_undo.redo(m_table))
        return;
    tableChanged();
}

void FMStart::pasteCodes(const QStringList& lines)
{
    if (m_shownNumber.isEmpty() || m_saving)
        return;
    QStringList codes;
    for (const QString& line : lines) {
        // A spreadsheet column may bring a second column along: the number is the first.
        const QString code = line.section(u'\t', 0, 0).section(u';', 0, 0).trimmed();
        if (!code.isEmpty())
            codes.append(code);
    }
    addNumbers(codes, FilterUndo::Kind::Pasted, u"FMStart.pasteCodes Bezeichnungen lesen"_s);
}

void FMStart::importLines(const QStringList& lines)
{
    if (m_shownNumber.isEmpty() || m_saving)
        return;
    QStringList codes;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (i == 0 && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1); // the byte order mark the export writes
        const QString code = firstColumn(line);
        // A first line without a number names the columns.
        if (code.isEmpty() || (i == 0 && !IsDigits(code)))
            continue;
        codes.append(code);
    }
    addNumbers(codes, FilterUndo::Kind::Imported, u"FMStart.mImportieren_Click Bezeichnungen lesen"_s);
}

void FMStart::addNumbers(const QStringList& codes, FilterUndo::Kind kind, const QString& operation)
{
    if (codes.isEmpty())
        return;
    QStringList refused;
    QVector<FilterUndo::Row> added;
    const bool checked = trapped(operation, [&] {
        // One access for the whole work: the idle release must not end it halfway.
        ScopedDbAccess access(m_api, false, false);
        QStringList unknown; // numbers the table does not hold: the server may, further on
        for (const QString& code : codes) {
            if (isEntryNumber(code) && !m_table.holdsCode(entryNumber(code)))
                unknown.append(entryNumber(code));
        }
        const QSet<QString> held = heldOnServer(unknown);
        const std::unique_ptr<DbObject> filter = m_api.factory().newObject(u"Filter.Auswahl"_s);
        QSet<QString> taken;
        for (qsizetype i = 0; i < codes.size(); ++i) {
            const QString& code = codes.at(i);
            if (i % ProgressStep == 0) {
                m_c.status.setText(u"Einfügen: %1 von %2 …"_s.arg(i).arg(codes.size()));
                m_api.events().process();
            }
            if (!isEntryNumber(code)) {
                refused.append(u"%1: keine Nummer"_s.arg(code));
                continue;
            }
            // "0815" is entry 815.
            const QString number = entryNumber(code);
            if (m_table.holdsCode(number) || taken.contains(number) || held.contains(number)) {
                refused.append(code + u": "_s + duplicateMessage());
                continue;
            }
            const QString description =
                filter->call(u"GetBezeich"_s, {m_api.session().Firma, m_filterType, number}).toString();
            if (description.isEmpty()) {
                refused.append(code + u": "_s + notFoundMessage());
                continue;
            }
            taken.insert(number);
            const QString row = number + LineFeed + description + LineFeed;
            m_table.DatenTabAdd(row, true, QVariant());
            added.append({m_table.rowCount, row, true, QVariant()});
        }
    });
    // What was added before a failure is one step as well.
    m_undo.added(kind, added);
    tableChanged();
    m_c.status.setText(checked ? u"%1 eingefügt"_s.arg(added.size())
                               : u"%1 eingefügt, Einfügen abgebrochen"_s.arg(added.size()));
    if (!refused.isEmpty()) {
        QStringList shown = refused.mid(0, ListedRefusals);
        if (refused.size() > ListedRefusals)
            shown.append(u"… und %1 weitere"_s.arg(refused.size() - ListedRefusals));
        inform(u"Nicht übernommen:\n"_s + shown.join(LineFeed));
    }
}

void FMStart::mImportieren_Click()
{
    if (m_saving || m_shownNumber.isEmpty())
        return;
    const QString app = QString::fromUtf16(FilterExport::SettingsApplication);
    const QString section = QString::fromUtf16(FilterExport::FolderSection);
    const QString key = QString::fromUtf16(FilterExport::FolderKey);
    QString folder = m_api.settings().value(app, section, key);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString fileName = m_out.CommonDialog1.openFileName(
        {u"Import - File"_s, folder, u"Text- und CSV-Dateien (*.csv *.txt);;Alle Dateien (*)"_s});
    if (fileName.isEmpty())
        return;
    m_api.settings().setValue(app, section, key, QFileInfo(fileName).absolutePath());

    QFile file(fileName);
    QString failure;
    if (!QFileInfo(fileName).isFile())
        failure = u"Das ist keine gewöhnliche Datei."_s;
    else if (file.size() > MaxImportBytes)
        failure = u"Die Datei ist zu groß für eine Liste von Nummern."_s;
    else if (!file.open(QIODevice::ReadOnly))
        failure = file.errorString();
    if (!failure.isEmpty()) {
        m_api.messages().show(u"Die Datei \"%1\" konnte nicht gelesen werden:\n%2"_s.arg(
                                  QDir::toNativeSeparators(fileName), failure),
                              u"KORVEX Listora"_s, MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    const QByteArray bytes = file.readAll();
    // UTF-8 (the export's), else the single-byte text older programs write.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    importLines(text.split(QRegularExpression(u"[\r\n]+"_s), Qt::SkipEmptyParts));
}

} // namespace korvex
