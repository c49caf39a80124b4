#pragma once

#include "FMStart.h"
#include "FilterRowSource.h"

#include <QStringList>
#include <QVector>

#include <memory>

namespace korvex {

class Button;
class DbResultSet;
class FileDialog;
class Form;
class Label;
class ProgressDialog;
class ScopedDbAccess;
class TextBox;
class Timer;
class VirtualList;
struct VirtualListRow;

// The controls of the history window.
struct FMVerlaufControls {
    Form& form;
    TextBox& SNR;         // the entry number the list is narrowed to ("" for all)
    VirtualList& LIVERLAUF;
    Label& note;          // one quiet line under the list: how many rows, or that more come
    Timer& pageTimer;     // reads further rows once the list has painted
    Button& BUExport;
    FileDialog& CommonDialog1;
    ProgressDialog& progress;
};

// "Verlauf": who added or removed which entry of a filter and when, and who created,
// renamed, copied or deleted it, newest first. The rows come from the server as the list
// scrolls to them, a page at a time, as the main window's grid reads its entries; the list
// can be narrowed to one entry number and exported like the grid. While the window is open
// it holds its database access, so that the idle release does not end the reading.
class FMVerlauf final {
public:
    static constexpr int PageRows = 100;
    static const QStringList Columns;

    FMVerlauf(cacheapi& api, FMVerlaufControls controls, HistoryRequest request);
    ~FMVerlauf();
    FMVerlauf(const FMVerlauf&) = delete;
    FMVerlauf& operator=(const FMVerlauf&) = delete;

    void Form_Load();
    void Form_Unload();
    // "Anzeigen" and Enter in the number box: the history of that number (all when empty).
    void BUAnzeigen_Click();
    void LIVERLAUF_GetData(int row, VirtualListRow& out);
    void pageTimer_Timer();
    void BUExport_Click();

    int rowsRead() const { return int(m_rows.size()); }
    bool allRead() const { return m_ended; }
    // Row n (from 1) as shown: time, user code, user name, action, number, description,
    // copied from.
    QStringList row(int n) const;
    // The server's UTC time as the list shows it, in local time.
    static QString shownTime(const QString& utc);

private:
    class Rows;
    void start(const QString& number);
    // Reads until `wanted` rows are there or the history ends; false when the server failed
    // (its error has been shown; the rows read stay, nothing more is read).
    bool readUpTo(int wanted, const FilterRowSource::Progress& progress = {});
    void announce();

    cacheapi& m_api;
    FMVerlaufControls m_c;
    HistoryRequest m_request;
    std::unique_ptr<ScopedDbAccess> m_access;
    std::unique_ptr<DbResultSet> m_query;
    QVector<QStringList> m_rows;
    bool m_ended = true;
    int m_wanted = 0; // the furthest row the list asked for
};

} // namespace korvex
