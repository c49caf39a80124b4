#pragma once

#include "app/FMVerlauf.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace korvex {

class cacheapi;

// The history window "Verlauf" as a Qt window, modal. Controls carry their names as
// objectName ("SNR", "BUAnzeigen", "LIVERLAUF", "Hinweis", "BUExport", "BUSchliessen");
// Enter in the number box shows that number's history, Escape closes.
//
//     FMVerlaufWindow::run(api, {u"A"_s, u"12"_s, u"Kasse"_s, u"4711"_s}, this);
class FMVerlaufWindow final : public QDialog {
    Q_OBJECT
public:
    FMVerlaufWindow(cacheapi& api, const HistoryRequest& request, QWidget* parent = nullptr);
    ~FMVerlaufWindow() override;

    static void run(cacheapi& api, const HistoryRequest& request, QWidget* parent);

    FMVerlauf& logic() { return *m_logic; }

protected:
    void done(int result) override;

private:
    void guarded(const QString& handler, const std::function<void()>& run);

    struct Adapters;
    cacheapi& m_api;
    std::unique_ptr<Adapters> m_adapters;
    std::unique_ptr<FMVerlauf> m_logic;
};

} // namespace korvex
