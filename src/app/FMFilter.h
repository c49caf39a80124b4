#pragma once

#include "FilterService.h"

#include <QString>

#include <optional>

namespace korvex {

class Button;
class Combo;
class Form;
class Label;
class TextBox;
class cacheapi;

enum class FilterDialogMode { New, Rename, Copy };

// A filter as the dialog makes or changes it.
struct FilterData {
    QString typ; // "A", "K", "L"
    QString number;
    QString description;
    FilterStand stand; // the filter's Stand after the dialog's work
};

// What the dialog is opened for: a new filter (of the type proposed), a new description
// for `filter`, or a copy of it.
struct FilterDialogRequest {
    FilterDialogMode mode = FilterDialogMode::New;
    FilterData filter;
};

// The controls of the filter dialog.
struct FMFilterControls {
    Form& form;
    Label& LText;    // what the dialog does, one line
    Combo& FTYP;     // drop-down: "Artikelfilter", "Kundenfilter", "Lieferantenfilter" (new filters only)
    TextBox& FNR;    // the number
    TextBox& FBEZ;   // the description
    Button& BUOk;    // "Anlegen", "Umbenennen", "Kopieren"
    Button& BUAbbruch;
};

// The dialog of "Filter" → "Neu…", "Umbenennen…" and "Kopieren…": a new filter with a type,
// a number (proposed as the type's next free one) and a description; a new description;
// a copy under a new number and description with all entries. The server does the work in
// one step when the user confirms; a number that is taken, or a filter that is gone, is
// said in the dialog, which stays open. The Qt window forwards its events to the handlers.
class FMFilter final {
public:
    static constexpr int MaxDescription = 100;
    static constexpr int MaxNumber = 18;

    FMFilter(cacheapi& api, FilterService& service, FMFilterControls controls, FilterDialogRequest request);
    FMFilter(const FMFilter&) = delete;
    FMFilter& operator=(const FMFilter&) = delete;

    void Form_Load();
    void FTYP_Click();
    void BUOk_Click();
    void BUAbbruch_Click();

    // The filter as the server now has it; nothing until the server did the work.
    const std::optional<FilterData>& result() const { return m_result; }

    static QString typeOf(const QString& caption);

private:
    void inform(const QString& text);
    void proposeNumber();
    // The number and description as typed, checked; nothing (and said why) when unfit.
    std::optional<FilterData> typed();

    cacheapi& m_api;
    FilterService& m_service;
    FMFilterControls m_c;
    FilterDialogRequest m_request;
    std::optional<FilterData> m_result;
};

} // namespace korvex
