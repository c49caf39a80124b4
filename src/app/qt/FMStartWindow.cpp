#include "FMStartWindow.h"

#include "db/core/KorvexError.h"
#include "db/session/EventGuard.h"
#include "db/session/cacheapi.h"
#include "signin/MainWindowPort.h"
#include "ui/qt/QtButton.h"
#include "ui/qt/QtCombo.h"
#include "ui/qt/QtFileDialog.h"
#include "ui/qt/QtForm.h"
#include "ui/qt/QtGrid.h"
#include "ui/qt/QtGridModel.h"
#include "ui/qt/QtPrintPreview.h"
#include "ui/qt/QtProgressDialog.h"
#include "ui/qt/QtTextBox.h"
#include "ui/qt/QtTimer.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

// The sign-in dialog rewrites this window's caption after a sign-on from the menu.
class MainWindowCaption final : public MainWindowPort {
public:
    explicit MainWindowCaption(Form& form)
        : m_form(form)
    {
    }
    bool isVisible() const override { return m_form.isVisible(); }
    QString caption() const override { return m_form.caption(); }
    void setCaption(const QString& caption) override { m_form.setCaption(caption); }

private:
    Form& m_form;
};

QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

} // namespace

struct FMStartWindow::Adapters {
    QtForm form;
    QtButton filttyp;
    QtCombo lifilter;
    QtTextBox& filtbez; // owned by its line edit
    QtGrid TDBGrid1;
    QtButton BUSuch;
    QtButton BULoe;
    QtButton BUExport;
    QtButton BUDruck;
    QtButton BuSpeich;
    QtTimer Timer1;
    QtTextBox& status; // owned by its line edit
    QtFileDialog CommonDialog1;
    QtProgressDialog progress;
    QtPrintPreview preview;
    MainWindowCaption port{form};
};

// The grid's requests, handed to the logic; what escapes goes to the error box.
struct FMStartWindow::GridEvents final : GridRows {
    explicit GridEvents(FMStartWindow& window)
        : w(window)
    {
    }
    void run(const QString& operation, const std::function<void()>& handler) { w.guarded(operation, handler); }
    void ReadRows(GridRowBuffer& buffer, const QVariant& start, qint32 offset, qint32& position) override
    {
        run(u"FMStart.TDBGrid1_ReadRows"_s, [&] { w.m_logic->TDBGrid1_ReadRows(buffer, start, offset, position); });
    }
    void AddRow(GridRowBuffer& buffer, QVariant& bookmark) override
    {
        run(u"FMStart.TDBGrid1_AddRow"_s, [&] { w.m_logic->TDBGrid1_AddRow(buffer, bookmark); });
    }
    void DeleteRow(const QVariant& bookmark) override
    {
        run(u"FMStart.TDBGrid1_DeleteRow"_s, [&] { w.m_logic->TDBGrid1_DeleteRow(bookmark); });
    }
    void WriteRow(GridRowBuffer& buffer, const QVariant& bookmark) override
    {
        run(u"FMStart.TDBGrid1_WriteRow"_s, [&] { w.m_logic->TDBGrid1_WriteRow(buffer, bookmark); });
    }
    void BeforeEdit(int column, bool& cancel) override { w.m_logic->TDBGrid1_BeforeEdit(column, cancel); }
    void CheckCode(int column, const QString& oldValue, bool& cancel) override
    {
        cancel = true; // refused unless the check runs through
        run(u"FMStart.TDBGrid1_CheckCode"_s, [&] {
            bool refused = false;
            w.m_logic->TDBGrid1_CheckCode(column, oldValue, refused);
            cancel = refused;
        });
    }
    void CodeButton(int column) override
    {
        run(u"FMStart.TDBGrid1_CodeButton"_s, [&] { w.m_logic->TDBGrid1_CodeButton(column); });
    }

    FMStartWindow& w;
};

FMStartWindow::FMStartWindow(cacheapi& api, FMStartWindows windows, SearchLaunchers& launchers, QWidget* parent)
    : QMainWindow(parent)
    , m_api(api)
{
    setObjectName(u"FMStart"_s);
    setWindowTitle(u"KORVEX Listora"_s);
    buildWidgets();
    buildMenus();
    m_adapters.reset(new Adapters{
        QtForm(this),
        QtButton(m_filttyp),
        QtCombo(m_lifilter, {u"Nr."_s, u"Bezeichnung"_s}),
        *new QtTextBox(m_filtbez),
        QtGrid(m_TDBGrid1, m_gridModel),
        QtButton(m_BUSuch),
        QtButton(m_BULoe),
        QtButton(m_BUExport),
        QtButton(m_BUDruck),
        QtButton(m_BuSpeich),
        QtTimer(m_Timer1),
        *new QtTextBox(m_status),
        QtFileDialog(),
        QtProgressDialog(this),
        QtPrintPreview(this),
    });
    Adapters& a = *m_adapters;
    m_logic = std::make_unique<FMStart>(api,
                                        FMStartControls{a.form, a.filttyp, a.lifilter, a.filtbez, a.TDBGrid1, a.BUSuch,
                                                        a.BULoe, a.BUExport, a.BUDruck, a.BuSpeich, a.Timer1, a.status},
                                        std::move(windows), launchers,
                                        FMStartOutput{a.CommonDialog1, a.progress, a.preview});
    m_gridEvents = std::make_unique<GridEvents>(*this);
    a.TDBGrid1.setHandlers(m_gridEvents.get());
    connectEvents();
}

FMStartWindow::~FMStartWindow()
{
    // Taking the widgets down moves the focus, which emits events (a left combo is a
    // selection): none of them may reach the logic any more.
    m_destroying = true;
    // Hiding a shown grid asks for its rows again (the header shows which are unsaved):
    // the logic that read them is gone by then.
    m_adapters->TDBGrid1.setHandlers(nullptr);
}

void FMStartWindow::buildWidgets()
{
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);

    auto* filterRow = new QHBoxLayout;
    auto* label = new QLabel(u"Filter:"_s, central);
    label->setObjectName(u"Label1"_s);
    m_filttyp = makeButton(u"filttyp"_s, u"Artikelfilter"_s, central);
    m_filttyp->setMinimumWidth(130);
    m_lifilter = new QComboBox(central);
    m_lifilter->setObjectName(u"lifilter"_s);
    m_lifilter->setMinimumWidth(110);
    m_filtbez = new QLineEdit(central);
    m_filtbez->setObjectName(u"filtbez"_s);
    m_filtbez->setReadOnly(true);
    m_BUSuch = makeButton(u"BUSuch"_s, u"Suchen"_s, central);
    filterRow->addWidget(label);
    filterRow->addWidget(m_filttyp);
    filterRow->addWidget(m_lifilter);
    filterRow->addWidget(m_filtbez, 1);
    filterRow->addWidget(m_BUSuch);
    column->addLayout(filterRow);

    m_TDBGrid1 = new QTableView(central);
    m_TDBGrid1->setObjectName(u"TDBGrid1"_s);
    m_gridModel = new QtGridModel({u"Code"_s, u"Bezeichnung"_s}, m_TDBGrid1);
    m_TDBGrid1->setModel(m_gridModel);
    m_TDBGrid1->horizontalHeader()->setStretchLastSection(true);
    m_TDBGrid1->setColumnWidth(0, 110);
    m_TDBGrid1->setEnabled(false);
    column->addWidget(m_TDBGrid1, 1);

    auto* buttonRow = new QHBoxLayout;
    m_BULoe = makeButton(u"BULoe"_s, u"Position Löschen"_s, central);
    m_BUExport = makeButton(u"BUExport"_s, u"Export"_s, central);
    m_BUDruck = makeButton(u"BUDruck"_s, u"Drucken"_s, central);
    m_BuSpeich = makeButton(u"BuSpeich"_s, u"Speichern"_s, central);
    m_BUAusstieg = makeButton(u"BUAusstieg"_s, u"Ausstieg"_s, central);
    for (QPushButton* button : {m_BULoe, m_BUExport, m_BUDruck, m_BuSpeich, m_BUAusstieg})
        buttonRow->addWidget(button);
    column->addLayout(buttonRow);

    m_status = new QLineEdit(central);
    m_status->setObjectName(u"status"_s);
    m_status->setReadOnly(true);
    m_status->setFrame(false);
    m_status->setFocusPolicy(Qt::NoFocus);
    column->addWidget(m_status);

    setCentralWidget(central);
    resize(760, 520);

    m_Timer1 = new QTimer(this);
    m_Timer1->setObjectName(u"Timer1"_s);
    m_Timer1->setInterval(10);
    m_Timer1->setSingleShot(true);
}

void FMStartWindow::buildMenus()
{
    QMenu* datei = menuBar()->addMenu(u"&Datei"_s);
    datei->setObjectName(u"Datei"_s);
    QAction* login = datei->addAction(u"&Login"_s);
    login->setObjectName(u"mLogin"_s);
    datei->addSeparator();
    QAction* beenden = datei->addAction(u"&Beenden"_s);
    beenden->setObjectName(u"Beenden"_s);

    QMenu* hilfe = menuBar()->addMenu(u"&Hilfe"_s);
    hilfe->setObjectName(u"Hilfe"_s);
    QAction* ueber = hilfe->addAction(u"Hilfe &über ..."_s);
    ueber->setObjectName(u"HilfeUeber"_s);
    ueber->setShortcut(QKeySequence(Qt::Key_F1));

    connect(login, &QAction::triggered, this, [this] { guarded(u"FMStart.mLogin_Click"_s, [this] { m_logic->mLogin_Click(); }); });
    connect(beenden, &QAction::triggered, this, [this] { guarded(u"FMStart.Beenden_Click"_s, [this] { m_logic->Beenden_Click(); }); });
    connect(ueber, &QAction::triggered, this,
            [this] { guarded(u"FMStart.HilfeUeber_Click"_s, [this] { m_logic->HilfeUeber_Click(); }); });
}

void FMStartWindow::connectEvents()
{
    const auto forward = [this](QPushButton* button, void (FMStart::*handler)(), const QString& operation) {
        connect(button, &QPushButton::clicked, this,
                [this, handler, operation] { guarded(operation, [this, handler] { (m_logic.get()->*handler)(); }); });
    };
    forward(m_filttyp, &FMStart::filttyp_Click, u"FMStart.filttyp_Click"_s);
    forward(m_BUSuch, &FMStart::BUSuch_Click, u"FMStart.BUSuch_Click"_s);
    forward(m_BUAusstieg, &FMStart::BUAusstieg_Click, u"FMStart.BUAusstieg_Click"_s);
    forward(m_BULoe, &FMStart::BULoe_Click, u"FMStart.BULoe_Click"_s);
    forward(m_BuSpeich, &FMStart::BuSpeich_Click, u"FMStart.BuSpeich_Click"_s);
    forward(m_BUExport, &FMStart::BUExport_Click, u"FMStart.BUExport_Click"_s);
    forward(m_BUDruck, &FMStart::BUDruck_Click, u"FMStart.BUDruck_Click"_s);
    QtGrid& grid = m_adapters->TDBGrid1;
    connect(&grid, &QtGrid::deleteRequested, this,
            [this] { guarded(u"FMStart.BULoe_Click"_s, [this] { m_logic->BULoe_Click(); }); });
    connect(&grid, &QtGrid::pasteRequested, this, [this](const QStringList& lines) {
        guarded(u"FMStart.pasteCodes"_s, [this, &lines] { m_logic->pasteCodes(lines); });
    });
    connect(m_gridModel, &QtGridModel::readProgress, this, [this](qint32 rows, bool done) {
        if (!done)
            m_status->setText(u"%1 Einträge gelesen …"_s.arg(rows));
        else if (m_status->text().endsWith(u"gelesen …"_s))
            m_status->clear();
    });
    // A pick from the list (or Enter on a listed number) is the combo's selection;
    // a typed number is loaded with "Suchen".
    connect(m_lifilter, &QComboBox::activated, this,
            [this] { guarded(u"FMStart.lifilter_Click"_s, [this] { m_logic->lifilter_Click(); }); });
    connect(m_Timer1, &QTimer::timeout, this,
            [this] { guarded(u"FMStart.Timer1_Timer"_s, [this] { m_logic->Timer1_Timer(); }); });
}

void FMStartWindow::load()
{
    guarded(u"FMStart.Form_Load"_s, [this] { m_logic->Form_Load(); });
}

MainWindowPort& FMStartWindow::mainWindowPort()
{
    return m_adapters->port;
}

void FMStartWindow::closeEvent(QCloseEvent* event)
{
    bool cancel = false;
    guarded(u"FMStart.Form_QueryUnload"_s, [this, &cancel] { m_logic->Form_QueryUnload(cancel); });
    if (cancel) {
        event->ignore();
        return;
    }
    event->accept();
    guarded(u"FMStart.Form_Unload"_s, [this] { m_logic->Form_Unload(); });
}

void FMStartWindow::guarded(const QString& operation, const std::function<void()>& handler)
{
    if (m_destroying)
        return;
    EventGuard(m_api).run(operation, handler);
}

} // namespace korvex
