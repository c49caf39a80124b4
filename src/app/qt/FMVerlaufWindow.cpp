/*
 * Builds the modal history dialog's widgets, wraps them in Qt adapters and hands those to the
 * FMVerlauf logic, which does the actual work. Each signal handler goes through guarded, so an
 * error escaping the logic is reported by EventGuard under "FMVerlauf.<handler>" instead of
 * leaving the slot. The constructor makes every connection before it runs Form_Load. done runs
 * Form_Unload before the dialog closes. The destructor cuts the list's row callback and every
 * child signal into this before the members are destroyed. run builds the dialog on the stack, so
 * it is destroyed as soon as exec returns.
 */
#include "FMVerlaufWindow.h"

#include "db/session/EventGuard.h"
#include "ui/qt/QtButton.h"
#include "ui/qt/QtFileDialog.h"
#include "ui/qt/QtForm.h"
#include "ui/qt/QtLabel.h"
#include "ui/qt/QtProgressDialog.h"
#include "ui/qt/QtTextBox.h"
#include "ui/qt/QtTimer.h"
#include "ui/qt/QtVirtualList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

// m_adapters is declared before m_logic in the class, so the logic is destroyed before the
// adapters it was built from.
struct FMVerlaufWindow::Adapters {
    QtForm form;
    QtTextBox& number;   // owned by its line edit
    QtVirtualList& list; // owned by its view
    QtLabel note;
    QtTimer pageTimer;
    QtButton exportButton;
    QtFileDialog CommonDialog1;
    QtProgressDialog progress;
};

FMVerlaufWindow::FMVerlaufWindow(cacheapi& api, const HistoryRequest& request, QWidget* parent)
    : QDialog(parent)
    , m_api(api)
{
    setObjectName(u"FMVerlauf"_s);
    resize(900, 520);
    auto* column = new QVBoxLayout(this);

    auto* filterRow = new QHBoxLayout;
    auto* caption = new QLabel(u"&Nummer:"_s, this);
    auto* number = new QLineEdit(this);
    number->setObjectName(u"SNR"_s);
    // Only 0 to 18 digits pass, so the logic sees an empty text or a plain number; an empty box
    // means all entries.
    number->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,18}"_s), number));
    number->setPlaceholderText(u"alle Einträge"_s);
    caption->setBuddy(number);
    auto* show = new QPushButton(u"&Anzeigen"_s, this);
    show->setObjectName(u"BUAnzeigen"_s);
    // Without auto-default no button becomes the dialog's default, so Enter in the number box is
    // left to its returnPressed connection.
    show->setAutoDefault(false);
    filterRow->addWidget(caption);
    filterRow->addWidget(number);
    filterRow->addWidget(show);
    filterRow->addStretch(1);
    column->addLayout(filterRow);

    auto* view = new QTableView(this);
    view->setObjectName(u"LIVERLAUF"_s);
    column->addWidget(view, 1);
    auto* note = new QLabel(this);
    note->setObjectName(u"Hinweis"_s);
    column->addWidget(note);

    auto* buttonRow = new QHBoxLayout;
    auto* exportButton = new QPushButton(u"&Export"_s, this);
    exportButton->setObjectName(u"BUExport"_s);
    exportButton->setAutoDefault(false);
    auto* close = new QPushButton(u"&Schließen"_s, this);
    close->setObjectName(u"BUSchliessen"_s);
    close->setAutoDefault(false);
    buttonRow->addStretch(1);
    buttonRow->addWidget(exportButton);
    buttonRow->addWidget(close);
    column->addLayout(buttonRow);

    auto* pageTimer = new QTimer(this);
    pageTimer->setObjectName(u"pageTimer"_s);
    // A zero-interval single-shot timer fires once, as soon as control returns to the event loop
    // after the logic starts it.
    pageTimer->setInterval(0);
    pageTimer->setSingleShot(true);

    m_adapters.reset(new Adapters{QtForm(this), *new QtTextBox(number), *new QtVirtualList(view), QtLabel(note),
                                  QtTimer(pageTimer), QtButton(exportButton), QtFileDialog(), QtProgressDialog(this)});
    Adapters& a = *m_adapters;
    // The logic is made only after every widget and adapter exists and before any signal is
    // connected, so no handler can reach an empty m_logic.
    m_logic = std::make_unique<FMVerlauf>(api,
                                          FMVerlaufControls{a.form, a.number, a.list, a.note, a.pageTimer,
                                                            a.exportButton, a.CommonDialog1, a.progress},
                                          request);

    FMVerlauf* logic = m_logic.get();
    // Row requests use EventGuard's runLater rather than guarded. logic is a raw pointer that
    // stays valid as long as m_logic, which is why the destructor clears this callback first.
    a.list.setRowRequest([this, logic](int row, VirtualListRow& out) {
        EventGuard(m_api).runLater(u"FMVerlauf.LIVERLAUF_GetData"_s, [&] { logic->LIVERLAUF_GetData(row, out); });
    });
    connect(pageTimer, &QTimer::timeout, this,
            [this] { guarded(u"pageTimer_Timer"_s, [this] { m_logic->pageTimer_Timer(); }); });
    connect(show, &QPushButton::clicked, this,
            [this] { guarded(u"BUAnzeigen_Click"_s, [this] { m_logic->BUAnzeigen_Click(); }); });
    connect(number, &QLineEdit::returnPressed, this,
            [this] { guarded(u"BUAnzeigen_Click"_s, [this] { m_logic->BUAnzeigen_Click(); }); });
    connect(exportButton, &QPushButton::clicked, this,
            [this] { guarded(u"BUExport_Click"_s, [this] { m_logic->BUExport_Click(); }); });
    // reject ends in done(), so Form_Unload runs on Close as it does on Escape.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Runs last, so anything Form_Load starts, such as the page timer, already has its handler. An
    // error here is reported and the dialog is still built.
    guarded(u"Form_Load"_s, [this] { m_logic->Form_Load(); });
    view->setFocus();
}

FMVerlaufWindow::~FMVerlaufWindow()
{
    // Members, m_logic among them, are destroyed before QDialog deletes the view, so the view must
    // not call the row callback into freed logic.
    m_adapters->list.setRowRequest({});
    // Signals emitted while the child widgets are torn down would otherwise run lambdas that use
    // the already destroyed m_logic.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

void FMVerlaufWindow::done(int result)
{
    // Runs before QDialog::done, so Form_Unload still sees the open window. An error in it is
    // reported and the dialog closes anyway.
    guarded(u"Form_Unload"_s, [this] { m_logic->Form_Unload(); });
    QDialog::done(result);
}

void FMVerlaufWindow::run(cacheapi& api, const HistoryRequest& request, QWidget* parent)
{
    FMVerlaufWindow window(api, request, parent);
    window.exec();
}

void FMVerlaufWindow::guarded(const QString& handler, const std::function<void()>& run)
{
    // A fresh EventGuard on m_api runs each call; the prefix makes the report name this window.
    EventGuard(m_api).run(u"FMVerlauf."_s + handler, run);
}

} // namespace korvex
