/*
 * Builds the modal dialog that creates, renames or copies a filter, and connects its widgets to
 * the FMFilter logic through adapter objects. The constructor lays out a caption label, a type
 * combo, a number field and a description field with OK and Cancel, then wraps each widget in an
 * adapter. It hands the adapters and a FilterService to FMFilter, connects the clicks to the
 * logic's handlers and runs Form_Load. Each handler runs inside an EventGuard under the name
 * 'FMFilter.<handler>'. run() shows the dialog and returns the result the logic holds once exec
 * ends.
 */
#include "FMFilterWindow.h"

#include "db/session/EventGuard.h"
#include "ui/qt/QtButton.h"
#include "ui/qt/QtDropDown.h"
#include "ui/qt/QtForm.h"
#include "ui/qt/QtLabel.h"
#include "ui/qt/QtTextBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

// m_adapters is declared before m_logic, so the logic, which gets references into this block, is
// destroyed first.
struct FMFilterWindow::Adapters {
    QtForm form;
    QtLabel text;
    QtDropDown typ;
    QtTextBox& number;      // owned by its line edit
    QtTextBox& description; // owned by its line edit
    QtButton ok;
    QtButton cancel;
};

FMFilterWindow::FMFilterWindow(cacheapi& api, const FilterDialogRequest& request, QWidget* parent)
    : QDialog(parent)
    , m_api(api)
    , m_service(api)
{
    setObjectName(u"FMFilter"_s);
    auto* column = new QVBoxLayout(this);
    auto* text = new QLabel(this);
    text->setObjectName(u"LText"_s);
    text->setWordWrap(true);
    column->addWidget(text);

    auto* fields = new QFormLayout;
    auto* typ = new QComboBox(this);
    typ->setObjectName(u"FTYP"_s);
    // Only a new filter chooses its type; a rename or a copy keeps the filter's.
    typ->setEnabled(request.mode == FilterDialogMode::New);
    auto* number = new QLineEdit(this);
    number->setObjectName(u"FNR"_s);
    // Digits only, from zero to 18 of them: an empty field passes the validator, and a letter is
    // refused as it is typed.
    number->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,18}"_s), number));
    auto* description = new QLineEdit(this);
    description->setObjectName(u"FBEZ"_s);
    description->setMaxLength(FMFilter::MaxDescription);
    description->setMinimumWidth(320);
    fields->addRow(u"&Typ:"_s, typ);
    fields->addRow(u"&Nummer:"_s, number);
    fields->addRow(u"&Bezeichnung:"_s, description);
    column->addLayout(fields);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(u"&OK"_s, QDialogButtonBox::AcceptRole);
    ok->setObjectName(u"BUOk"_s);
    ok->setDefault(true);
    auto* cancel = buttons->addButton(u"Abbrechen"_s, QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"BUAbbruch"_s);
    column->addWidget(buttons);

    // Aggregate initialisation: the values must follow the member order of Adapters.
    m_adapters.reset(new Adapters{QtForm(this), QtLabel(text), QtDropDown(typ), *new QtTextBox(number),
                                  *new QtTextBox(description), QtButton(ok), QtButton(cancel)});
    Adapters& a = *m_adapters;
    // The logic is made before any signal is connected, so no click can reach an empty m_logic.
    m_logic = std::make_unique<FMFilter>(
        api, m_service, FMFilterControls{a.form, a.text, a.typ, a.number, a.description, a.ok, a.cancel}, request);

    connect(ok, &QPushButton::clicked, this, [this] { guarded(u"BUOk_Click"_s, [this] { m_logic->BUOk_Click(); }); });
    connect(cancel, &QPushButton::clicked, this,
            [this] { guarded(u"BUAbbruch_Click"_s, [this] { m_logic->BUAbbruch_Click(); }); });
    connect(typ, &QComboBox::activated, this, [this] { guarded(u"FTYP_Click"_s, [this] { m_logic->FTYP_Click(); }); });
    // Form_Load runs while the dialog is still being built, before exec shows it, so what it fills
    // in is in place at the first paint.
    guarded(u"Form_Load"_s, [this] { m_logic->Form_Load(); });
    // The box the user starts in once the dialog shows: the description of a rename, else
    // the number (the type, before it, is reached with Shift+Tab).
    (request.mode == FilterDialogMode::Rename ? description : number)->setFocus();
}

// The handler name gets the prefix 'FMFilter.', so EventGuard runs it under a name such as
// 'FMFilter.BUOk_Click'.
void FMFilterWindow::guarded(const QString& handler, const std::function<void()>& run)
{
    EventGuard(m_api).run(u"FMFilter."_s + handler, run);
}

FMFilterWindow::~FMFilterWindow()
{
    // The widgets go after the logic: none of their last events may reach it.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

// The window is local and dies on return; the logic's result is taken after exec has ended but
// before the window goes.
std::optional<FilterData> FMFilterWindow::run(cacheapi& api, const FilterDialogRequest& request, QWidget* parent)
{
    FMFilterWindow window(api, request, parent);
    window.exec();
    return window.logic().result();
}

} // namespace korvex
