/*
 * Logic of the dialog that creates, renames or copies a filter. It works on the controls through
 * FMFilterControls and on the server through FilterService. Form_Load fills the type list and sets
 * the captions and fields for the request's mode, and in New and Copy it proposes the next free
 * number for the chosen type. BUOk_Click checks the input with typed() and calls the service for
 * the mode. On success it keeps the filter with its returned stand as m_result and unloads the
 * form; on failure it shows a message and the dialog stays open.
 */
#include "FMFilter.h"

#include "FMStart.h"
#include "FilterService.h"
#include "db/core/KorvexError.h"
#include "protocol/ErrorNumber.h"
#include "db/core/TextUtil.h"
#include "db/session/cacheapi.h"
#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/Form.h"
#include "ui/Label.h"
#include "ui/MessageBox.h"
#include "ui/TextBox.h"

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

const QString Title = u"KORVEX Listora"_s;
// This order fills FTYP and is also the order in which typeOf searches.
const QStringList Types{u"A"_s, u"K"_s, u"L"_s};

// A character below 0x20 or DEL (0x7F) in a description makes typed() reject it.
bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

} // namespace

FMFilter::FMFilter(cacheapi& api, FilterService& service, FMFilterControls controls, FilterDialogRequest request)
    : m_api(api)
    , m_service(service)
    , m_c(controls)
    , m_request(std::move(request))
{
}

// Turns an FTYP caption back into its type; a caption that matches no type, such as an empty one,
// gives "A".
QString FMFilter::typeOf(const QString& caption)
{
    for (const QString& typ : Types) {
        if (FMStart::typeCaption(typ) == caption)
            return typ;
    }
    return u"A"_s;
}

void FMFilter::inform(const QString& text)
{
    m_api.messages().show(text, Title, MsgButtons::Ok, MsgIcon::Information);
}

void FMFilter::Form_Load()
{
    const FilterData& filter = m_request.filter;
    for (const QString& typ : Types)
        m_c.FTYP.addEntry(FMStart::typeCaption(typ));
    m_c.FTYP.setText(FMStart::typeCaption(filter.typ));
    // With number "12" and description "Nord" this gives the type's caption followed by 12 „Nord“.
    const QString named = u"%1 %2 „%3“"_s.arg(FMStart::typeCaption(filter.typ), filter.number, filter.description);
    switch (m_request.mode) {
    case FilterDialogMode::New:
        m_c.form.setCaption(u"Neuer Filter"_s);
        m_c.LText.setCaption(u"Ein neuer, leerer Filter:"_s);
        m_c.BUOk.setCaption(u"&Anlegen"_s);
        proposeNumber();
        break;
    case FilterDialogMode::Rename:
        m_c.form.setCaption(u"Filter umbenennen"_s);
        m_c.LText.setCaption(u"Neue Bezeichnung für %1:"_s.arg(named));
        m_c.BUOk.setCaption(u"&Umbenennen"_s);
        m_c.FNR.setText(filter.number);
        // In Rename the number cannot be edited, and typed() takes it from the request anyway.
        m_c.FNR.setEnabled(false);
        m_c.FBEZ.setText(filter.description);
        break;
    case FilterDialogMode::Copy:
        m_c.form.setCaption(u"Filter kopieren"_s);
        m_c.LText.setCaption(u"Kopie von %1 mit allen Einträgen:"_s.arg(named));
        m_c.BUOk.setCaption(u"&Kopieren"_s);
        // Truncating to MaxDescription keeps the proposed description within the limit that
        // typed() enforces.
        m_c.FBEZ.setText((u"Kopie von "_s + filter.description).left(MaxDescription));
        proposeNumber();
        break;
    }
    // The window may not be shown yet: then its first control has the focus anyway.
    (void)(m_request.mode == FilterDialogMode::Rename ? m_c.FBEZ.setFocus() : m_c.FNR.setFocus());
    // The whole description is selected, so typing replaces it.
    m_c.FBEZ.setSelection(0, int(m_c.FBEZ.text().size()));
}

void FMFilter::proposeNumber()
{
    const QString typ = typeOf(m_c.FTYP.text());
    QString proposal;
    try {
        // If the server call fails the proposal stays empty, so FNR is cleared and the user types
        // a number.
        proposal = m_service.nextNumber(typ);
    } catch (const KorvexError& error) {
        // The user types a number then; the server decides on "Anlegen" anyway.
        m_api.ShowServerError(u"FMFilter.Form_Load Nächste Nummer"_s, error);
    }
    m_c.FNR.setText(proposal);
    m_c.FNR.setSelection(0, int(proposal.size()));
}

void FMFilter::FTYP_Click()
{
    // Only a new filter gets a fresh number when its type changes; Rename and Copy keep the
    // request's type.
    if (m_request.mode == FilterDialogMode::New)
        proposeNumber();
}

std::optional<FilterData> FMFilter::typed()
{
    FilterData data{typeOf(m_c.FTYP.text()), m_c.FNR.text().trimmed(), m_c.FBEZ.text().trimmed(), {}};
    // In Rename and Copy the type always comes from the request, whatever FTYP shows.
    if (m_request.mode != FilterDialogMode::New)
        data.typ = m_request.filter.typ;
    if (m_request.mode == FilterDialogMode::Rename)
        data.number = m_request.filter.number;
    // The number must hold 1 to MaxNumber characters and pass IsDigits after trimming: " 007 "
    // becomes "007", while an empty entry or "7a" is rejected.
    if (data.number.isEmpty() || data.number.size() > MaxNumber || !IsDigits(data.number)) {
        inform(u"Bitte als Nummer nur Ziffern eingeben (höchstens %1)."_s.arg(MaxNumber));
        (void)m_c.FNR.setFocus();
        return std::nullopt;
    }
    if (data.description.isEmpty() || data.description.size() > MaxDescription
        || hasControlCharacter(data.description)) {
        inform(u"Bitte eine Bezeichnung eingeben (höchstens %1 Zeichen)."_s.arg(MaxDescription));
        (void)m_c.FBEZ.setFocus();
        return std::nullopt;
    }
    return data;
}

void FMFilter::BUOk_Click()
{
    const std::optional<FilterData> data = typed();
    if (!data)
        return;
    FilterData done = *data;
    QString operation;
    try {
        switch (m_request.mode) {
        case FilterDialogMode::New:
            operation = u"FMFilter anlegen"_s;
            // Each service call returns the filter's new stand, which is stored in the result.
            done.stand = m_service.create(data->typ, data->number, data->description);
            break;
        case FilterDialogMode::Rename:
            operation = u"FMFilter umbenennen"_s;
            done.stand = m_service.rename(data->typ, data->number, data->description);
            break;
        case FilterDialogMode::Copy:
            operation = u"FMFilter kopieren"_s;
            // A copy takes the request's number as its source and the typed number as its target.
            done.stand = m_service.copy(data->typ, m_request.filter.number, data->number, data->description);
            break;
        }
    } catch (const KorvexError& error) {
        // The number is taken: it gets the focus and is selected, so the user can type another at
        // once.
        if (error.number() == protocol::FilterExists) {
            inform(u"Die Nummer %1 ist schon vergeben. Bitte eine andere wählen."_s.arg(data->number));
            (void)m_c.FNR.setFocus();
            m_c.FNR.setSelection(0, int(data->number.size()));
        } else if (error.number() == protocol::UnknownFilter) {
            inform(u"Den Filter %1 gibt es nicht mehr."_s.arg(m_request.filter.number));
        } else {
            m_api.ShowServerError(operation, error);
        }
        // After any failure the dialog stays open and m_result is left unset.
        return;
    }
    m_result = done;
    m_c.form.unload();
}

void FMFilter::BUAbbruch_Click()
{
    // Cancelling leaves m_result as it was, so the caller sees no change.
    m_c.form.unload();
}

} // namespace korvex
