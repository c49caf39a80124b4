#pragma once

#include "app/FMStart.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;

class QTableView;
class QTimer;

namespace korvex {

class cacheapi;
class MainWindowPort;
class QtGridModel;
class SearchLaunchers;

// The main window's widgets. Every event goes to the FMStart logic; an error that
// escapes a handler is shown in the database layer's error box, never as a crash.
class FMStartWindow final : public QMainWindow {
    Q_OBJECT

public:
    FMStartWindow(cacheapi& api, FMStartWindows windows, SearchLaunchers& launchers, QWidget* parent = nullptr);
    ~FMStartWindow() override;
    Q_DISABLE_COPY_MOVE(FMStartWindow)

    // Runs the start-up (the sign-on loop); call before showing the window.
    void load();

    FMStart& logic() { return *m_logic; }
    // The window as the sign-in dialog reaches it from the login menu.
    MainWindowPort& mainWindowPort();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgets();
    void buildMenus();
    void connectEvents();
    // Runs one handler; what escapes it goes to the error box under `operation`.
    void guarded(const QString& operation, const std::function<void()>& handler);

    cacheapi& m_api;
    bool m_destroying = false;

    QPushButton* m_filttyp = nullptr;
    QComboBox* m_lifilter = nullptr;
    QLineEdit* m_filtbez = nullptr;
    QPushButton* m_BUSuch = nullptr;
    QTableView* m_TDBGrid1 = nullptr;
    QtGridModel* m_gridModel = nullptr;
    QLineEdit* m_status = nullptr;
    QPushButton* m_BULoe = nullptr;
    QPushButton* m_BUExport = nullptr;
    QPushButton* m_BUDruck = nullptr;
    QPushButton* m_BuSpeich = nullptr;
    QPushButton* m_BUAusstieg = nullptr;
    QTimer* m_Timer1 = nullptr;
    struct MenuActions;
    std::unique_ptr<MenuActions> m_actions;

    struct Adapters;
    struct GridEvents;
    std::unique_ptr<Adapters> m_adapters;
    std::unique_ptr<FMStart> m_logic;
    std::unique_ptr<GridEvents> m_gridEvents;
};

} // namespace korvex
