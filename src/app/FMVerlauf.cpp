#include "FMVerlauf.h"

#include "FilterExport.h"
#include "db/client/DbClient.h"
#include "db/core/KorvexError.h"
#include "db/core/TextUtil.h"
#include "db/session/ScopedDbAccess.h"
#include "db/session/cacheapi.h"
#include "ui/Button.h"
#include "ui/Form.h"
#include "ui/Label.h"
#include "ui/MessageBox.h"
#include "ui/TextBox.h"
#include "ui/Timer.h"
#include "ui/VirtualList.h"

#include <QDateTime>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

const QStringList FMVerlauf::Columns{u"Zeit"_s,        u"Benutzer"_s,    u"Name"_s,       u"Aktion"_s,
                                     u"Nummer"_s,      u"Bezeichnung"_s, u"Kopiert von"_s};

namespace {

constexpr int ColumnCount = 7;
const QList<int> ColumnWidths{140, 70, 140, 95, 70, 160, 80};

} // namespace

// The rows read so far for the export.
class FMVerlauf::Rows final : public FilterRowSource {
public:
    explicit Rows(FMVerlauf& window)
        : m_window(window)
    {
    }
    bool readAll(const Progress& progress) override
    {
        return m_window.readUpTo(std::numeric_limits<int>::max(), progress);
    }
    int rowCount() const override { return m_window.rowsRead(); }
    QString code(int row) const override { return m_window.row(row).value(0); }
    QString description(int row) const override { return m_window.row(row).value(1); }
    QStringList fields(int row) const override { return m_window.row(row); }

private:
    FMVerlauf& m_window;
};

FMVerlauf::FMVerlauf(cacheapi& api, FMVerlaufControls controls, HistoryRequest request)
    : m_api(api)
    , m_c(controls)
    , m_request(std::move(request))
{
}

FMVerlauf::~FMVerlauf() = default;

QString FMVerlauf::shownTime(const QString& utc)
{
    const QDateTime time = QDateTime::fromString(utc, Qt::ISODateWithMs);
    return time.isValid() ? time.toLocalTime().toString(u"dd.MM.yyyy HH:mm:ss"_s) : utc;
}

QStringList FMVerlauf::row(int n) const
{
    if (n < 1 || n > m_rows.size())
        return QStringList(ColumnCount);
    return m_rows.at(n - 1);
}

void FMVerlauf::Form_Load()
{
    m_c.form.setCaption(u"Verlauf – %1 %2 „%3“"_s.arg(FMStart::typeCaption(m_request.typ), m_request.filter,
                                                         m_request.description));
    for (int column = 0; column < ColumnCount; ++column)
        m_c.LIVERLAUF.setColumn(column + 1, Columns.at(column), ColumnWidths.at(column));
    m_c.SNR.setText(m_request.number);
    try {
        // Held while the window is open: the rows are read from one result set as the user
        // scrolls, which the idle release would close.
        m_access = std::make_unique<ScopedDbAccess>(m_api, false, false);
    } catch (const KorvexError& error) {
        m_api.ShowServerError(u"FMVerlauf.Form_Load Verbindung"_s, error);
        m_c.note.setCaption(u"Keine Verbindung zum Server"_s);
        return;
    }
    start(m_request.number);
}

void FMVerlauf::Form_Unload()
{
    m_c.pageTimer.setEnabled(false);
    m_query.reset();
    m_access.reset();
}

void FMVerlauf::BUAnzeigen_Click()
{
    const QString number = m_c.SNR.text().trimmed();
    if (!number.isEmpty() && (!IsDigits(number) || number.size() > 18)) {
        m_api.messages().show(u"Bitte eine Nummer aus Ziffern eingeben, oder nichts für alle Einträge."_s,
                              u"KORVEX Listora"_s, MsgButtons::Ok, MsgIcon::Information);
        (void)m_c.SNR.setFocus();
        return;
    }
    if (!m_access)
        return; // never connected: Form_Load has said so
    start(number);
    (void)m_c.LIVERLAUF.setFocus();
}

// Opens the history of `number` ("" for all) and reads its first page.
void FMVerlauf::start(const QString& number)
{
    m_c.pageTimer.setEnabled(false);
    m_query.reset();
    m_rows.clear();
    m_wanted = 0;
    m_ended = true;
    try {
        m_query = m_api.factory().createResultSet(u"Filter.Auswahl"_s, u"Verlauf"_s);
        m_query->execute({m_api.session().Firma, m_request.filter, m_request.typ, number});
        m_ended = false;
    } catch (const KorvexError& error) {
        m_query.reset();
        m_api.ShowServerError(u"FMVerlauf Verlauf lesen"_s, error);
    }
    readUpTo(PageRows);
    m_c.LIVERLAUF.setSelectedRow(m_rows.isEmpty() ? 0 : 1);
}

bool FMVerlauf::readUpTo(int wanted, const FilterRowSource::Progress& progress)
{
    bool read = true;
    try {
        while (!m_ended && m_rows.size() < wanted) {
            const qsizetype before = m_rows.size();
            while (!m_ended && m_rows.size() < qMin<qint64>(wanted, before + PageRows)) {
                if (!m_query->next()) {
                    m_ended = true;
                    m_query.reset(); // the server's rows are all here
                    break;
                }
                QStringList row;
                for (int column = 1; column <= ColumnCount; ++column)
                    row.append(m_query->column(column).toString());
                row[0] = shownTime(row[0]);
                m_rows.append(row);
            }
            if (progress && !progress(int(m_rows.size()))) {
                read = false;
                break;
            }
        }
    } catch (const KorvexError& error) {
        // What was read stays; scrolling on asks no more, so a lost server is said once.
        m_ended = true;
        m_query.reset();
        m_api.ShowServerError(u"FMVerlauf Verlauf lesen"_s, error);
        read = false;
    }
    announce();
    return read;
}

// The list shows the rows read and, while the history goes on, a fifth more: scrolling
// into those reads the next page.
void FMVerlauf::announce()
{
    const int count = int(m_rows.size());
    m_c.LIVERLAUF.setRowCount(m_ended ? count : int(std::ceil(count * 1.2)));
    m_c.LIVERLAUF.redraw();
    if (!m_ended)
        m_c.note.setCaption(u"%1 Einträge gelesen, weitere folgen beim Blättern"_s.arg(count));
    else if (count == 0)
        m_c.note.setCaption(u"Keine Einträge"_s);
    else
        m_c.note.setCaption(count == 1 ? u"1 Eintrag"_s : u"%1 Einträge"_s.arg(count));
}

void FMVerlauf::LIVERLAUF_GetData(int row, VirtualListRow& out)
{
    // The list asks while it paints: further rows are read once the painting is over.
    if (row > m_rows.size() && !m_ended) {
        m_wanted = qMax(m_wanted, row);
        m_c.pageTimer.setEnabled(true);
    }
    const QStringList values = this->row(row);
    for (int column = 0; column < ColumnCount; ++column)
        out.setText(column + 1, values.at(column));
}

void FMVerlauf::pageTimer_Timer()
{
    m_c.pageTimer.setEnabled(false);
    // Whole pages, as far as the furthest row the list asked for.
    if (m_wanted > m_rows.size())
        readUpTo((m_wanted + PageRows - 1) / PageRows * PageRows);
}

void FMVerlauf::BUExport_Click()
{
    Rows rows(*this);
    FilterExport(m_api, {m_c.CommonDialog1, m_c.progress, m_c.BUExport}).BUExport_Click(rows);
}

} // namespace korvex
