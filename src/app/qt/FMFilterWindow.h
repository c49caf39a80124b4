#pragma once

#include "app/FMFilter.h"
#include "app/FilterService.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace korvex {

class cacheapi;

// The filter dialog ("Neuer Filter", "Filter umbenennen", "Filter kopieren") as a Qt
// window, modal. Controls carry their names as objectName ("LText", "FTYP", "FNR", "FBEZ",
// "BUOk", "BUAbbruch"); Enter confirms, Escape cancels.
//
//     std::optional<FilterData> made = FMFilterWindow::run(api, {FilterDialogMode::New, {u"A"_s}}, this);
class FMFilterWindow final : public QDialog {
    Q_OBJECT
public:
    FMFilterWindow(cacheapi& api, const FilterDialogRequest& request, QWidget* parent = nullptr);
    ~FMFilterWindow() override;

    // Shows the dialog modally; the filter as the server now has it, or nothing.
    static std::optional<FilterData> run(cacheapi& api, const FilterDialogRequest& request, QWidget* parent);

    FMFilter& logic() { return *m_logic; }

private:
    void guarded(const QString& handler, const std::function<void()>& run);

    struct Adapters;
    cacheapi& m_api;
    FilterService m_service;
    std::unique_ptr<Adapters> m_adapters;
    std::unique_ptr<FMFilter> m_logic;
};

} // namespace korvex
