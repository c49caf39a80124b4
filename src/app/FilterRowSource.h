#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace korvex {

class dbgrid;

// The rows of the shown filter as print and export read them: "Code" and "Bezeichnung"
// of rows 1..rowCount in grid order.
class FilterRowSource {
public:
    // Called as rows come from the server (after each row or each few hundred) with the
    // number of rows known so far; returning false stops the reading.
    using Progress = std::function<bool(int rowsKnown)>;

    virtual ~FilterRowSource() = default;
    // Reads every row the server has not sent yet. False when progress stopped it, when
    // the rows were replaced meanwhile (another filter shown while progress let events
    // run), or when the reading failed and has shown its error itself: nothing is printed
    // or written then. A failed server call may also throw korvex::KorvexError, which print and
    // export show in the error box. The rows read stay in the table either way.
    virtual bool readAll(const Progress& progress) = 0;
    virtual int rowCount() const = 0;
    virtual QString code(int row) const = 0;
    virtual QString description(int row) const = 0;
    // The row's values as the export writes them: code and description, unless the rows
    // have more columns (the history).
    virtual QStringList fields(int row) const { return {code(row), description(row)}; }
};

// The rows held in the main window's filter table (columns 0 and 1); `readRemaining`
// is the grid's reader that fetches the rows not read yet into that table.
class TableRowSource final : public FilterRowSource {
public:
    using Reader = std::function<bool(const Progress& progress)>;

    TableRowSource(const dbgrid& table, Reader readRemaining);

    bool readAll(const Progress& progress) override;
    int rowCount() const override;
    QString code(int row) const override;
    QString description(int row) const override;

private:
    const dbgrid& m_table;
    Reader m_readRemaining;
};

} // namespace korvex
