/*
 * Builds the print preview of a filter's rows. BUDruck_Click first has the row source read every
 * missing row under a progress dialog, then hands the preview the page header, two column titles,
 * the row count and a callback that gives each cell. pageHeader joins the type caption and the
 * description with fixed runs of blanks and appends the date and time in the given locale. A
 * server error thrown while reading is held until the progress dialog and the busy pointer are
 * undone, then shown; a read that was cancelled or failed on its own shows nothing.
 */
#include "FilterPrint.h"

#include "BusyButton.h"
#include "FilterRowSource.h"
#include "db/core/KorvexError.h"
#include "db/session/cacheapi.h"
#include "ui/PrintPreview.h"
#include "ui/ProgressDialog.h"

#include <QDateTime>
#include <QLocale>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

// The locale's long time format names the time zone; the header shows the clock time only.
QString timeFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Every 't' goes, so a format such as "HH:mm:ss t" becomes "HH:mm:ss " and trimmed drops the
    // trailing blank.
    format.remove(u't');
    return format.trimmed();
}

} // namespace

FilterPrint::FilterPrint(cacheapi& api, FilterPrintPorts ports)
    : m_api(api)
    , m_ports(ports)
{
}

QString FilterPrint::pageHeader(const QString& typeCaption, const QString& description, const QDateTime& now,
                                const QLocale& locale)
{
    return u"KORVEX"_s + QString(3, u' ') + typeCaption + QString(6, u' ') + description + QString(17, u' ') +
           u"Datum: "_s + locale.toString(now.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(now.time(), timeFormat(locale));
}

void FilterPrint::BUDruck_Click(FilterRowSource& rows, const QString& typeCaption, const QString& description)
{
    BusyButton busy(m_api, m_ports.BUDruck);
    // Stays false when readAll throws, so no preview follows a server error.
    bool complete = false;
    std::optional<KorvexError> serverFailure;
    try {
        m_ports.progress.start(u"Die Einträge des Filters werden gelesen ..."_s, 0);
        complete = rows.readAll([this](int rowsKnown) { return m_ports.progress.step(rowsKnown); });
    } catch (const KorvexError& error) {
        serverFailure = error;
    }
    // Both are undone before any error box or preview appears, on success and on failure alike.
    m_ports.progress.finish();
    busy.restorePointer();
    // rows is captured by reference, so the preview may only call the cell callback while rows
    // lives; column 0 gives the code, any other column the description.
    if (serverFailure)
        m_api.ShowServerError(u"FMStart.BUDruck_Click Filter lesen"_s, *serverFailure);
    else if (complete)
        m_ports.preview.preview(
            {pageHeader(typeCaption, description, QDateTime::currentDateTime(), QLocale::system()),
             {u"Code"_s, u"Bezeichnung"_s},
             rows.rowCount(),
             [&rows](int row, int column) { return column == 0 ? rows.code(row) : rows.description(row); }});
}

} // namespace korvex
