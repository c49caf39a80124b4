/*
 * Builds the main window of the filter maintenance program and connects it to the FMStart logic.
 * The constructor creates the widgets and menus, and, where the caller gave none, fills in
 * callbacks that open the filter and history dialogs over this window. It then wraps widgets and
 * menu items in adapters, hands them to FMStart, and only after that connects the buttons, menu
 * actions, grid, combo and timer. Each event reaches the logic through guarded(), which names the
 * operation 'FMStart.<handler>' for EventGuard and drops it once destruction has begun. A close
 * first asks the logic whether it may happen, and then unloads it.
 */
#include "FMStartWindow.h"

#include "FMFilterWindow.h"
#include "FMVerlaufWindow.h"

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
#include "ui/qt/QtMenuItem.h"
#include "ui/qt/QtPrintPreview.h"
#include "ui/qt/QtProgressDialog.h"
#include "ui/qt/QtTextBox.h"
#include "ui/qt/QtTimer.h"

#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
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
    // Keeps only a reference to the form; it is built inside Adapters from the adapter's own form
    // member, so both live and die together.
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

// Auto-default is switched off, so a button that takes the focus is not made the default push
// button. The parent owns the button.
QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The menu items the logic drives and those it only hears from.
struct FMStartWindow::MenuActions {
    // Null until buildMenus fills them. buildMenus runs before the Adapters are built, because
    // seven menu adapters wrap these actions.
    QAction* login = nullptr;
    QAction* importieren = nullptr;
    QAction* speichern = nullptr;
    QAction* drucken = nullptr;
    QAction* beenden = nullptr;
    QAction* rueckgaengig = nullptr;
    QAction* wiederholen = nullptr;
    QAction* neu = nullptr;
    QAction* umbenennen = nullptr;
    QAction* kopieren = nullptr;
    QAction* loeschen = nullptr;
    QAction* verlauf = nullptr;
    QAction* eintragVerlauf = nullptr;
    QAction* neuLaden = nullptr;
    QAction* ueber = nullptr;
};

// The constructor fills this by aggregate initialisation, so its values must follow the member
// order. port is not among them: it takes its default from form.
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
    QtMenuItem mRueckgaengig;
    QtMenuItem mWiederholen;
    QtMenuItem mImportieren;
    QtMenuItem mUmbenennen;
    QtMenuItem mKopieren;
    QtMenuItem mFilterLoeschen;
    QtMenuItem mVerlauf;
    // Refers to form, which is declared earlier and so is constructed first.
    MainWindowCaption port{form};
};

// The grid's requests, handed to the logic; what escapes goes to the error box.
struct FMStartWindow::GridEvents final : GridRows {
    // The window owns this object through m_gridEvents and clears the grid's handler pointer in
    // its destructor, so the reference is never used after the window.
    explicit GridEvents(FMStartWindow& window)
        : w(window)
    {
    }
    // Goes through the window's guarded, so a grid request is dropped once the window is being
    // destroyed.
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
            // If the logic throws, the assignment below is never reached and cancel stays true, so
            // the edit is refused; otherwise cancel takes the logic's answer, and refused = false
            // lets the code through.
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

// Order matters: buildWidgets and buildMenus create what the adapters wrap, the logic is made from
// the adapters, and only then are grid handlers and signals connected, so no event can reach an
// empty m_logic.
FMStartWindow::FMStartWindow(cacheapi& api, FMStartWindows windows, SearchLaunchers& launchers, QWidget* parent)
    : QMainWindow(parent)
    , m_api(api)
{
    setObjectName(u"FMStart"_s);
    setWindowTitle(u"KORVEX Listora"_s);
    buildWidgets();
    buildMenus();
    // The dialogs of the filter menu, over this window.
    if (!windows.editFilter)
        windows.editFilter = [this](const FilterDialogRequest& request) {
            // The callbacks capture this, so they can be called only while the window lives. A
            // callback that the caller supplied is kept as it is.
            return FMFilterWindow::run(m_api, request, this);
        };
    // Replaced only when empty, like editFilter; the history dialog gives nothing back to the
    // logic.
    if (!windows.showHistory)
        windows.showHistory = [this](const HistoryRequest& request) { FMVerlaufWindow::run(m_api, request, this); };
    MenuActions& m = *m_actions;
    // The two text boxes are made with new and held by reference, as their members note; the file
    // dialog gets no parent.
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
        QtMenuItem(m.rueckgaengig),
        QtMenuItem(m.wiederholen),
        QtMenuItem(m.importieren),
        QtMenuItem(m.umbenennen),
        QtMenuItem(m.kopieren),
        QtMenuItem(m.loeschen),
        QtMenuItem(m.verlauf),
    });
    Adapters& a = *m_adapters;
    m_logic = std::make_unique<FMStart>(api,
                                        FMStartControls{a.form, a.filttyp, a.lifilter, a.filtbez, a.TDBGrid1, a.BUSuch,
                                                        a.BULoe, a.BUExport, a.BUDruck, a.BuSpeich, a.Timer1, a.status},
                                        std::move(windows), launchers,
                                        FMStartOutput{a.CommonDialog1, a.progress, a.preview},
                                        FMStartMenus{a.mRueckgaengig, a.mWiederholen, a.mImportieren, a.mUmbenennen,
                                                     a.mKopieren, a.mFilterLoeschen, a.mVerlauf});
    // The grid gets its handlers only now, because every GridEvents method calls into m_logic.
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

// Stores each widget in a member pointer for the adapters and connectEvents. Each widget is a
// child of central or of the window, so Qt deletes them with it.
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
    // Read-only, so the description changes only when code sets it.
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
    // The two column titles fix the grid's columns, code first; column 0 gets 110 pixels and the
    // last one stretches to the width.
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
    // Without focus, Tab never stops in the status line.
    m_status->setFocusPolicy(Qt::NoFocus);
    column->addWidget(m_status);

    setCentralWidget(central);
    resize(760, 520);

    // Single-shot with 10 ms: each start gives one timeout through the event loop, never a
    // repeating series.
    m_Timer1 = new QTimer(this);
    m_Timer1->setObjectName(u"Timer1"_s);
    m_Timer1->setInterval(10);
    m_Timer1->setSingleShot(true);
}

// Must run before the Adapters are made in the constructor, since the menu adapters wrap the
// actions stored here.
void FMStartWindow::buildMenus()
{
    m_actions = std::make_unique<MenuActions>();
    MenuActions& m = *m_actions;
    // An empty key sequence leaves the action without a shortcut.
    const auto item = [this](QMenu* menu, const QString& name, const QString& text, const QKeySequence& keys = {}) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        action->setShortcut(keys);
        return action;
    };

    QMenu* datei = menuBar()->addMenu(u"&Datei"_s);
    datei->setObjectName(u"Datei"_s);
    m.login = item(datei, u"mLogin"_s, u"&Login"_s);
    datei->addSeparator();
    m.importieren = item(datei, u"mImportieren"_s, u"&Importieren…"_s);
    m.speichern = item(datei, u"mSpeichern"_s, u"&Speichern"_s, QKeySequence::Save);
    m.drucken = item(datei, u"mDrucken"_s, u"&Drucken…"_s, QKeySequence::Print);
    datei->addSeparator();
    m.beenden = item(datei, u"Beenden"_s, u"&Beenden"_s);

    QMenu* bearbeiten = menuBar()->addMenu(u"&Bearbeiten"_s);
    bearbeiten->setObjectName(u"Bearbeiten"_s);
    m.rueckgaengig = item(bearbeiten, u"mRueckgaengig"_s, u"&Rückgängig"_s, QKeySequence::Undo);
    m.wiederholen = item(bearbeiten, u"mWiederholen"_s, u"&Wiederholen"_s);
    // Ctrl+Y and Ctrl+Shift+Z both, whatever the desktop's own habit.
    m.wiederholen->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});

    QMenu* filter = menuBar()->addMenu(u"&Filter"_s);
    filter->setObjectName(u"Filter"_s);
    m.neu = item(filter, u"mNeu"_s, u"&Neu…"_s);
    m.umbenennen = item(filter, u"mUmbenennen"_s, u"&Umbenennen…"_s);
    m.kopieren = item(filter, u"mKopieren"_s, u"&Kopieren…"_s);
    m.loeschen = item(filter, u"mFilterLoeschen"_s, u"&Löschen…"_s);
    filter->addSeparator();
    m.verlauf = item(filter, u"mVerlauf"_s, u"&Verlauf…"_s);
    m.eintragVerlauf = item(filter, u"mEintragVerlauf"_s, u"Verlauf des &Eintrags…"_s, QKeySequence(Qt::CTRL | Qt::Key_H));
    filter->addSeparator();
    m.neuLaden = item(filter, u"mNeuLaden"_s, u"Neu l&aden"_s, QKeySequence(Qt::Key_F5));

    QMenu* hilfe = menuBar()->addMenu(u"&Hilfe"_s);
    hilfe->setObjectName(u"Hilfe"_s);
    m.ueber = item(hilfe, u"HilfeUeber"_s, u"Hilfe &über ..."_s, QKeySequence(Qt::Key_F1));

    // The lambda keeps the member-function pointer and the operation name by value, so they
    // outlive buildMenus. m_logic is still empty here, but it is only read when an action fires,
    // after the constructor.
    const auto forward = [this](QAction* action, void (FMStart::*handler)(), const QString& operation) {
        connect(action, &QAction::triggered, this,
                [this, handler, operation] { guarded(operation, [this, handler] { (m_logic.get()->*handler)(); }); });
    };
    forward(m.login, &FMStart::mLogin_Click, u"FMStart.mLogin_Click"_s);
    forward(m.importieren, &FMStart::mImportieren_Click, u"FMStart.mImportieren_Click"_s);
    forward(m.speichern, &FMStart::mSpeichern_Click, u"FMStart.mSpeichern_Click"_s);
    forward(m.drucken, &FMStart::mDrucken_Click, u"FMStart.mDrucken_Click"_s);
    forward(m.beenden, &FMStart::Beenden_Click, u"FMStart.Beenden_Click"_s);
    forward(m.rueckgaengig, &FMStart::mRueckgaengig_Click, u"FMStart.mRueckgaengig_Click"_s);
    forward(m.wiederholen, &FMStart::mWiederholen_Click, u"FMStart.mWiederholen_Click"_s);
    forward(m.neu, &FMStart::mNeu_Click, u"FMStart.mNeu_Click"_s);
    forward(m.umbenennen, &FMStart::mUmbenennen_Click, u"FMStart.mUmbenennen_Click"_s);
    forward(m.kopieren, &FMStart::mKopieren_Click, u"FMStart.mKopieren_Click"_s);
    forward(m.loeschen, &FMStart::mFilterLoeschen_Click, u"FMStart.mFilterLoeschen_Click"_s);
    forward(m.verlauf, &FMStart::mVerlauf_Click, u"FMStart.mVerlauf_Click"_s);
    forward(m.eintragVerlauf, &FMStart::TDBGrid1_History, u"FMStart.TDBGrid1_History"_s);
    forward(m.neuLaden, &FMStart::mNeuLaden_Click, u"FMStart.mNeuLaden_Click"_s);
    forward(m.ueber, &FMStart::HilfeUeber_Click, u"FMStart.HilfeUeber_Click"_s);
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
    // The grid's delete key runs the same handler, under the same operation name, as the delete
    // button.
    QtGrid& grid = m_adapters->TDBGrid1;
    connect(&grid, &QtGrid::deleteRequested, this,
            [this] { guarded(u"FMStart.BULoe_Click"_s, [this] { m_logic->BULoe_Click(); }); });
    // lines is captured by reference, which holds because guarded calls the lambda at once, while
    // the signal's argument still exists.
    connect(&grid, &QtGrid::pasteRequested, this, [this](const QStringList& lines) {
        guarded(u"FMStart.pasteCodes"_s, [this, &lines] { m_logic->pasteCodes(lines); });
    });
    // While rows are read, the status line counts them, e.g. '250 Einträge gelesen …'. When
    // reading is done, it is cleared only if it still shows that count, so a message written by
    // the logic in between stays.
    connect(m_gridModel, &QtGridModel::readProgress, this, [this](qint32 rows, bool done) {
        if (!done)
            m_status->setText(u"%1 Einträge gelesen …"_s.arg(rows));
        else if (m_status->text().endsWith(u"gelesen …"_s))
            m_status->clear();
    });
    // A pick from the list is the combo's selection; so is Enter on a typed number, listed
    // or not (see eventFilter).
    connect(m_lifilter, &QComboBox::activated, this,
            [this] { guarded(u"FMStart.lifilter_Click"_s, [this] { m_logic->lifilter_Click(); }); });
    // Set on the line edit, which receives the typed key presses, so eventFilter sees Enter there.
    m_lifilter->lineEdit()->installEventFilter(this);
    connect(m_Timer1, &QTimer::timeout, this,
            [this] { guarded(u"FMStart.Timer1_Timer"_s, [this] { m_logic->Timer1_Timer(); }); });
}

// The constructor does not run Form_Load; the owner calls load once the window has been built.
void FMStartWindow::load()
{
    guarded(u"FMStart.Form_Load"_s, [this] { m_logic->Form_Load(); });
}

// The port lives in Adapters, so it stays valid as long as the window.
MainWindowPort& FMStartWindow::mainWindowPort()
{
    return m_adapters->port;
}

// cancel starts false, so the window closes unless Form_QueryUnload sets it; Form_Unload runs only
// after the close has been accepted.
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

bool FMStartWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The combo itself emits its selection for Enter only on a listed number.
    if (watched == m_lifilter->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // With the popup open, Enter goes on to the combo, whose own activated signal reports the
        // pick. Returning true below keeps the combo from handling the Enter a second time.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !m_lifilter->view()->isVisible()) {
            guarded(u"FMStart.lifilter_Click"_s, [this] { m_logic->lifilter_Click(); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Once m_destroying is set, every event is dropped before it reaches EventGuard, even one that was
// already queued.
void FMStartWindow::guarded(const QString& operation, const std::function<void()>& handler)
{
    if (m_destroying)
        return;
    EventGuard(m_api).run(operation, handler);
}

} // namespace korvex
