#include "KorvexSu.h"

#include "db/client/DbClient.h"
#include "db/core/ConvertText.h"
#include "db/core/KorvexError.h"
#include "db/core/TextUtil.h"
#include "db/core/TraceLog.h"
#include "db/session/ScopedDbAccess.h"
#include "db/session/cacheapi.h"
#include "ui/ModalShow.h"
#include "ui/MousePointer.h"
#include "ui/VirtualList.h"

#include <QScopeGuard>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

const QChar EntrySeparator = QChar(0xFF);
const QString FieldSeparator = u"`"_s;

// A value of the first-page command: a quote doubled, so that it stays inside its
// value; control characters dropped, since no typed search holds one and the server
// refuses them.
QString commandValue(const QString& value)
{
    QString result;
    for (const QChar c : value) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            continue;
        result.append(c);
        if (c == u'"')
            result.append(c);
    }
    return result;
}

QString codeOf(const QString& comboText)
{
    return FieldOf(comboText, u" "_s, 1);
}

} // namespace

KorvexSu::KorvexSu(cacheapi& api)
    : m_api(api)
    , m_ar_su_tab(ArticleTableEnd + 1)
    , m_knr_su_tab(PartnerTableEnd + 1)
    , m_lnr_su_tab(PartnerTableEnd + 1)
{
}

void KorvexSu::setDialogs(ModalShow* articles, ModalShow* customers, ModalShow* suppliers)
{
    m_articles = articles;
    m_customers = customers;
    m_suppliers = suppliers;
}

void KorvexSu::trace(const QString& procedure, const QString& kind, const QString& extra) const
{
    m_api.trace().write(procedure, kind, extra, 0);
}

QString KorvexSu::launch(const QString& procedure, QString& result, ModalShow* dialog)
{
    trace(procedure, u"Start"_s);
    result = QString();
    if (dialog)
        dialog->showModal();
    trace(procedure, u"Ende"_s);
    return result;
}

QString KorvexSu::kx_ar_su()
{
    // The article search pages through a cursor the server keeps for the connection: it
    // is held while the dialog is open, so that the idle release does not end the list.
    ScopedDbAccess access(m_api, false, false);
    return launch(u"KorvexSU.kx_ar_su"_s, ar_su_nr, m_articles);
}

QString KorvexSu::kx_knr_su()
{
    return launch(u"KorvexSU.kx_knr_su"_s, knr_su_nr, m_customers);
}

QString KorvexSu::kx_lnr_su()
{
    return launch(u"KorvexSU.kx_lnr_su"_s, lnr_su_nr, m_suppliers);
}

QString KorvexSu::firstPageCommand(const ArticleSearchFields& f)
{
    const QStringList values{f.SKBEZ,       codeOf(f.SHGRP), codeOf(f.SUGRP), codeOf(f.SLNR),
                             codeOf(f.SABTNR), f.SAKTIV,     f.SGEL};
    QStringList quoted;
    for (const QString& value : values)
        quoted.append(commandValue(value));
    return u"D GETARF^KXCLSU(\""_s + quoted.join(u"\",\""_s) + u"\")"_s;
}

void KorvexSu::getarsu(const ArticleSearchFields& fields, VirtualList& list)
{
    const QString procedure = u"KorvexSU.getarsu"_s;
    trace(procedure, u"Start"_s);
    m_api.pointer().set(Pointer::Hourglass);
    const auto normalPointer = qScopeGuard([this] { m_api.pointer().set(Pointer::Default); });

    if (ar_su_anz == 0) {
        m_articleEnded = false;
        m_searchFields = fields;
    }
    // A running search continues on the server where its last page ended.
    const QString command = ar_su_anz == 0 ? firstPageCommand(fields) : u"D GETARN^KXCLSU"_s;
    QString page = m_api.ServerCall(command);
    if (ar_su_anz == 0)
        m_searchConnection = m_api.connectionNumber();
    else if (m_api.connectionNumber() != m_searchConnection)
        page = resumedPage();
    const QStringList pieces = page.split(EntrySeparator);

    // The table ends at hit 10000: a search with more hits ends there, and nothing is
    // written beyond the table.
    bool ended = ar_su_anz >= ArticleTableEnd;
    for (int i = 0; i < ArticlePage && !ended; ++i) {
        const QString piece = pieces.value(i);
        if (piece.isEmpty()) {
            ended = true;
            break;
        }
        ++ar_su_anz;
        m_ar_su_tab[size_t(ar_su_anz)] = {FieldOf(piece, FieldSeparator, 1), FieldOf(piece, FieldSeparator, 2),
                                          FieldOf(piece, FieldSeparator, 3)};
        ended = ar_su_anz >= ArticleTableEnd;
    }

    if (ended) {
        m_articleEnded = true;
        // The hit the user is at stays selected: the end usually comes from a row request
        // while the list paints, after the search selected its first hit. Only without a
        // selected hit (none, or one the end took away) is the last hit selected.
        const int selected = list.selectedRow();
        list.setRowCount(ar_su_anz);
        list.redraw();
        if (selected < 1 || selected > ar_su_anz)
            list.setSelectedRow(ar_su_anz);
        list.redraw();
    } else {
        // Half again as many rows as are loaded: scrolling into them asks for the next page.
        list.setRowCount(ar_su_anz * 3 / 2);
    }
    trace(procedure, u"Ende"_s);
}

QString KorvexSu::resumedPage()
{
    // Every page before the end holds four hits: the hits held are that many pages.
    QString page = m_api.ServerCall(firstPageCommand(m_searchFields));
    for (int held = ArticlePage; held <= ar_su_anz && !page.isEmpty(); held += ArticlePage)
        page = m_api.ServerCall(u"D GETARN^KXCLSU"_s);
    m_searchConnection = m_api.connectionNumber();
    return page;
}

void KorvexSu::getknrsu(const QString& SKBEZ, const QString& SKGRP, VirtualList& list)
{
    partnerSearch(u"KorvexSU.getknrsu"_s, u"K"_s, SKBEZ, SKGRP.left(2), tr("KorvexSu getknrsu Kundennummer Suche"),
                  m_knr_su_tab, m_customersCut, list);
}

void KorvexSu::getlnrsu(const QString& SKBEZ, const QString& SSKTOK, VirtualList& list)
{
    QString kind = FieldOf(SSKTOK, u"|"_s, 1);
    if (kind.isEmpty())
        kind = u"1"_s;
    partnerSearch(u"KorvexSU.getlnrsu"_s, u"L"_s, SKBEZ, kind, tr("KorvexSu.getlnrsu Suche Lieferantennummer"),
                  m_lnr_su_tab, m_suppliersCut, list);
}

void KorvexSu::partnerSearch(const QString& procedure, const QString& type, const QString& searchText,
                             const QString& group, const QString& errorContext, std::vector<NrSuRec>& table,
                             bool& cut, VirtualList& list)
{
    trace(procedure, u"Start"_s);
    int n = 0;
    bool more = false;
    try {
        // The scopes close the result set and end the server operation on an error as well.
        ScopedDbAccess access(m_api, false, false);
        std::unique_ptr<DbResultSet> hits = m_api.factory().createResultSet(u"KX.Windows"_s, u"KkrSuche"_s);
        hits->execute({m_api.session().Firma, type, searchText, group});
        while (hits->next()) {
            if (n == PartnerTableEnd) {
                more = true;
                break;
            }
            ++n;
            table[size_t(n)] = {hits->column(1).toString(), hits->column(2).toString(),
                                ConvertText(hits->column(3).toString(), u"KORVEX"_s, false),
                                hits->column(4).toString(),
                                ConvertText(hits->column(5).toString(), u"KORVEX"_s, false)};
        }
        hits.reset(); // closed before the access ends
        access.release();
    } catch (const KorvexError& error) {
        m_api.ShowServerError(errorContext, error);
        trace(procedure, u"Ende mit Fehler"_s);
        return;
    }
    cut = more;
    list.setRowCount(n);
    list.redraw();
    trace(procedure, u"Ende"_s);
}

namespace {

template <typename Record> Record hitAt(const std::vector<Record>& table, int n)
{
    if (n < 1 || size_t(n) >= table.size())
        return {};
    return table[size_t(n)];
}

} // namespace

ArSuRec KorvexSu::articleHit(int n) const
{
    return hitAt(m_ar_su_tab, n);
}

NrSuRec KorvexSu::customerHit(int n) const
{
    return hitAt(m_knr_su_tab, n);
}

NrSuRec KorvexSu::supplierHit(int n) const
{
    return hitAt(m_lnr_su_tab, n);
}

} // namespace korvex
